/*
 * Clamps the choice before the lookup: -1 gives 3, 9 gives 11.
 */
#include "frontend/Tournament.h"

#include <algorithm>

const int32_t TournamentMatches[TOURNAMENT_LENGTHS] = {3, 5, 7, 9, 11};

int TournamentLength(int choice)
{
    return TournamentMatches[std::clamp(choice, 0, TOURNAMENT_LENGTHS - 1)];
}
