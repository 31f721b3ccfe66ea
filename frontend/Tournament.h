#pragma once
// The tournament lengths the bowling and the multiplayer tournaments offer:
// 3, 5, 7, 9 or 11 matches.
#include <cstdint>

constexpr int TOURNAMENT_LENGTHS = 5;
extern const int32_t TournamentMatches[TOURNAMENT_LENGTHS];

// The matches of a length choice; a choice outside the table takes the
// nearest length.
int TournamentLength(int choice);
