#pragma once
// The game sample bank by number, named after the files the game loader
// reads into each place. The places from 18 on hold other files in
// split-screen play and in bowling; these names are the single-view ones,
// the others are named where they are played.
enum GAME_SOUND : int {
    SOUND_HIT_BALL = 4,        // "HitBall": the ball hit another ball
    SOUND_ORB_COLLIDE = 5,     // "OrbColid": a crash
    SOUND_ORB_FALL = 6,        // "OrbFall"
    SOUND_ORB_LAND = 7,        // "OrbLand": any other hard contact
    SOUND_ORB_ROLL = 8,        // "OrbRoll": the rolling loop
    SOUND_CASH = 9,            // "PCash"
    SOUND_ENERGY_CRITICAL = 10, // "Sp_NrgC": health fell under a quarter
    SOUND_ENERGY_LOW = 11,     // "Sp_NrgL": health fell under a half
    SOUND_TIME_OUT = 12,       // "Sp_TOut": the countdown's warnings
    SOUND_GAME_OVER = 13,      // "Sp_GOver"
    SOUND_LEVEL_COMPLETE = 14, // "Sp_LevC"
    SOUND_ENERGY_BOOST = 15,   // "NrgBoost"
    SOUND_OUT_OF_ENERGY = 16,  // "OutNrg"
    SOUND_EXPLODE = 17,        // "Explode"
    SOUND_TELEPORT = 18,       // "Teleport"
    SOUND_GATE = 19,           // "Gate"
    SOUND_TIMER = 20,          // "Timer": the countdown's ticks
    SOUND_AIR_BRAKE = 29,      // "AirBrake": the air-brake loop
    SOUND_BONUS = 30,          // "BonusMan"
    SOUND_BUMPERS = 31,        // "Bumpers"
    SOUND_SUCTION = 32,        // "Suction"
    SOUND_BALL_GAME_START = 38, // "X_Start", split screen: the ball game's kick-off
};
