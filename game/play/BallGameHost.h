#pragma once
// The ball game's view of players kept as PLAYER objects: the game object's
// host and the tests' stand-ins share it.
#include "game/rules/BallGame.h"

class PLAYER;

class PLAYERS_BALL_GAME_HOST : public BALL_GAME_HOST {
public:
    // Player i; null outside the players or for none.
    virtual PLAYER* Player(int i) = 0;

    bool GetPlayer(int i, BALL_GAME_PLAYER& out) override;
    void AddGoal(int i) override;
    void FinishPlayer(int i) override;
};

// Makes the game object the ball game's host.
void InstallGameBallHost();
