#pragma once
// The XOrb bowling set-up: MENU_XORB_BOWLING chooses the number of bowlers
// and the lane among those the profile has opened, and starts a game or
// opens MENU_BOWLING_TOURNAMENT, which chooses the number of matches and
// the lane rule (one lane, a random lane for each match, the lanes in
// order) and starts the first match.
#include "frontend/Tournament.h"
#include "ui/Menu.h"
#include "ui/MenuArrow.h"

#include <cstdint>

constexpr int BOWLING_MENU_ITEM_ROOM = 20;

// The items' text ids.
enum : int32_t {
    BOWLING_ITEM_BOWLERS = 110,
    BOWLING_ITEM_LANE = 92,
    BOWLING_ITEM_START = 88,
    BOWLING_ITEM_TOURNAMENT = 90,
    TOURNAMENT_ITEM_MATCHES = 96,
    TOURNAMENT_ITEM_LANE = 92,
    TOURNAMENT_ITEM_START = 102,
};


// Fills BowlingLanes and BowlingLaneCount: lanes 0 to 3, then two more for
// each of the arcade's bonus cells (7, 2) to (7, 5) the current profile has
// completed.
void OfferBowlingLanes();

class MENU_XORB_BOWLING : public MENU {
public:
    MENU_XORB_BOWLING();

    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    MENU_ARROW leftArrow, rightArrow, upArrow, downArrow;
    int32_t itemCount = 0;
    int32_t items[BOWLING_MENU_ITEM_ROOM] = {};
    int32_t selection = 0;
    int32_t players = 1;
    int32_t laneIndex = 0;
    uint8_t acceptable = 0;
    uint8_t tournamentHint = 0;

private:
    void StartGame();
};

class MENU_BOWLING_TOURNAMENT : public MENU {
public:
    explicit MENU_BOWLING_TOURNAMENT(int bowlers);

    void Activate() override;
    void Deactivate() override {}
    void Update(bool isActive, float dt) override;
    void Draw() override;

    int32_t itemCount = 0;
    int32_t selection = 0;
    int32_t lengthChoice = 0;
    // Below BowlingLaneCount an offered lane; BowlingLaneCount a random lane
    // for each match; BowlingLaneCount + 1 the lanes in order.
    int32_t laneChoice = 0;
    int32_t players = 2;
    int32_t items[BOWLING_MENU_ITEM_ROOM] = {};
    uint8_t startSelected = 0;
    MENU_ARROW upArrow, downArrow, leftArrow, rightArrow;

private:
    void StartTournament();
};

// What starting a bowling game or tournament sets up: the lane (0..11),
// the bowlers (1..4) from their first frame, and the game loader pushed.
void StartBowling(int lane, int bowlers);
