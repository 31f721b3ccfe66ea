#pragma once
// The messages a player's message slots show (PLAYER::SetMessage), by the
// event that shows them.
enum HUD_MESSAGE_ID : int {
    MESSAGE_CASH = 0,            // a cash pickup
    MESSAGE_TIME_BONUS = 1,      // a time pickup
    MESSAGE_SPECIAL = 2,         // a career special
    MESSAGE_SPECIALS_LEFT = 3,   // the specials still to find, under it
    MESSAGE_POWER = 4,           // a power pickup
    MESSAGE_SPEED_BOOST = 5,     // a speed pickup
    MESSAGE_ANCHORS = 6,         // a physics pickup that gave anchors
    MESSAGE_AIR_BRAKE = 7,       // a physics pickup that gave air-brake time
    MESSAGE_GATE = 8,            // a gate switched off by the ball
    MESSAGE_TIME_OUT = 9,        // the level's time ran out
    MESSAGE_HEALTH_GONE = 10,    // the ball's health ran out
    MESSAGE_OUT_OF_BOUNDS = 12,  // the ball went out of the level
    MESSAGE_BLANK_13 = 13,       // 13 and 14 show nothing
    MESSAGE_BLANK_14 = 14,
    MESSAGE_PROFILE_NAME = 16,   // the profile's name (time attack)
    MESSAGE_PLAYER_NUMBER = 17,  // "Player n" (time attack)
    MESSAGE_BOWLER_NUMBER = 18,  // "Player n" of the bowling game
    MESSAGE_SPARE = 31,
    MESSAGE_STRIKE = 32,
    MESSAGE_PINS = 33,           // the pins of any other ball
    MESSAGE_BALL_START = 34,     // the start of each bowling ball
    MESSAGE_GOAL = 35,           // a goal of the ball-and-goals game
    MESSAGE_WEAPON_EXTRA = 30,   // under the ninth weapon's message
    MESSAGE_MATCH_NUMBER = 36,   // the match of a split-screen tournament
    MESSAGE_SPECIAL_SHARE = 37,  // another ninth of all the specials found
    HUD_MESSAGES = 38,           // from here on nothing is shown
};

// The message slots: 0 the upper line, 1 to 3 the lower ones.
constexpr int MESSAGE_SLOT_TOP = 0;
constexpr int MESSAGE_SLOT_UNDER = 3;
constexpr int MESSAGE_SLOT_THIRD = 2;
