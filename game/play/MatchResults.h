#pragma once
// The results overlay shown at the end of every level, split-screen match
// and bowling game: a level's outcome (completed or the gates missed, the
// time and the best time), the bowling score sheet, and for matches and
// tournaments the tally of the match, the standings and the winner. A
// member of the game object: the game update opens it with a kind and
// closes it on accept; the game draw draws it (in split screen over every
// player's view).
#include "game/rules/Bowling.h"
#include "game/play/ResultsOverlay.h"
#include "render/Instance.h"

#include <cstdint>

// Why the overlay opened.
enum : int32_t {
    MATCH_RESULTS_LEVEL = 0,        // a level, a tournament match or a bowling ball
    MATCH_RESULTS_BOWLING_GAME = 1, // one game of a bowling tournament
    MATCH_RESULTS_FINAL = 2,        // a tournament, a match or a time-attack contest ended
    MATCH_RESULTS_BOWLING_END = 3,  // a bowling game of several players ended
};

// The winner of values walked in order: the first player with the top
// value, or -1 when all n are the same (a draw, also for n = 0).
int32_t MatchWinner(const int32_t* values, int n);
// A tournament's winner: by wins, and when every player has as many, by
// the tie-break values; -1 when those are all the same too.
int32_t FinalWinner(const int32_t* wins, const int32_t* tieBreak, int n);
// A bowler's score: the last filled cell of 9, 10 and 11 of the running
// totals (the sheet's third row); BOWLING_SHEET_EMPTY when none is.
int32_t BowlingScore(const int32_t totals[BOWLING_SHEET_CELLS]);

class MATCH_RESULTS : public RESULTS_OVERLAY {
public:
    void Open(int32_t openKind);
    // The music is left as it is.
    void Close() { BeginClose(); }
    void Free() { model.Clear(); }
    void Update(float dt);
    // The same picture for every view.
    void Draw(int viewIndex);

    int32_t kind = MATCH_RESULTS_LEVEL;
    int32_t winner = -1;
    INSTANCE model; // advanced while shown; nothing is ever put in it
    int32_t totalGates = 0;
    int32_t gatesPassed = 0;

private:
    void Tally(int n);
    void Final(int n);
    void DrawBowlingSheet(float a, float s) const;
    void DrawLevelPanel(float a, float s) const;
    void DrawBestTime(float x, float y) const;
    void DrawBowlingHeading(float a, float s) const;
    void DrawWinnerLine(COLOUR_ARGB colour) const;
    void DrawStandings(float a, float s) const;
    void DrawWinnerBanner(float a) const;
    bool ShowsStandings() const;
};
