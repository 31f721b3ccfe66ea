// The player's operations as the game object calls them, before the
// player's own code exists: the ball takes its model and the collision kind
// that routes its contacts, and sits at the level's start; it is not
// steered, drawn or scored.
#include "game/Game.h"
#include "game/player/Player.h"
#include "render/Entity.h"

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
    hud.Unload();
    model.Free();
    for (SPRITE_BANK& bank : skins) bank.Release();
}

void PLAYER::InitLevel()
{
    if (model.entityCount > 0) ball.AddLOD(model.firstEntity, 0.0f);
    ball.collisionKind = KIND_PLAYER_BALL;
}

void PLAYER::PlaceAtStart(GAME* game)
{
    int slot = game->multiplayer ? number : 0;
    if (slot < 0 || slot >= LEVEL_STARTS || ball.nodes.count == 0) return;
    ball.SetPos(game->currentLevel.startPositions[slot], 0);
}

void PLAYER::SetDefaultBindings(CONTROLLER* controller)
{
    (void)controller;
}

void PLAYER::SetAnimState(int animState)
{
    (void)animState;
}

void PLAYER::ImpactHandler(PHYSICS_CONTACT* contact)
{
    (void)contact;
}
