// Stands in for the player's own code (Player.cpp and the files beside it)
// until it is built, and goes when it lands: the ball takes its model and
// the collision kind that routes its contacts and sits at the level's
// start; it is not steered, drawn or scored.
#include "game/Game.h"
#include "game/player/Player.h"
#include "physics/PhysicsContact.h"

bool PlayerDriving = false;

CHASE_CAMERA::CHASE_CAMERA() = default;

PLAYER::PLAYER()
{
    Reset();
}

PLAYER::~PLAYER()
{
    Release();
}

void PLAYER::Reset()
{
    profile = 0;
    number = -1;
    weaponChannel = secondChannel = rollingChannel = airBrakeChannel = -1;
}

void PLAYER::Release()
{
    ball.Clear();
    ring.Clear();
}

void PLAYER::InitLevel(PLAYER_HOST* game)
{
    (void)game;
    if (ballBank && ballBank->entityCount > 0) ball.AddLOD(ballBank->firstEntity, 0.0f);
    ball.collisionKind = KIND_PLAYER_BALL;
}

void PLAYER::PlaceAtStart(PLAYER_HOST* game)
{
    VECTOR position, rotation;
    if (ball.nodes.count == 0 || !game->StartPosition(number, position, rotation)) return;
    ball.SetPos(position, 0);
}

void PLAYER::SetDefaultBindings(CONTROLLER* controller, int gameType)
{
    (void)controller;
    (void)gameType;
}

void PLAYER::SetAnimState(PLAYER_HOST* game, int newState)
{
    (void)game;
    state = newState;
}

void PLAYER::SetMessage(int message, int slot)
{
    if (slot >= 0 && slot < PLAYER_MESSAGE_SLOTS) messages[slot].message = message;
}

void PLAYER::ImpactHandler(PLAYER_HOST* game, PHYSICS_CONTACT* contact)
{
    (void)game;
    (void)contact;
}
