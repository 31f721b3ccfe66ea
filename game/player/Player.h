#pragma once
// One player: the ball and everything the game keeps about that player
// during a level. This declares only what the game object and the level
// loading use; the player's own code gives the bodies.
#include "game/hud/Hud.h"
#include "render/Instance.h"
#include "render/model/EntityBank.h"
#include "render/sprites/SpriteBank.h"

#include <cstdint>

class CONTROLLER;
class GAME;
struct PHYSICS_CONTACT;

constexpr int PLAYER_SKIN_BANKS = 5;

class PLAYER {
public:
    PLAYER();
    ~PLAYER();
    PLAYER(const PLAYER&) = delete;
    PLAYER& operator=(const PLAYER&) = delete;

    void Reset();
    void Release();
    void InitLevel();
    void PlaceAtStart(GAME* game);
    void SetDefaultBindings(CONTROLLER* controller);
    void SetAnimState(int animState);
    void ImpactHandler(PHYSICS_CONTACT* contact);
    int GetProfile() const { return profile; }

    int32_t profile = 0;
    int32_t number = -1;
    uint8_t active = 0;
    ENTITY_BANK model;    // the ball
    ENTITY_BANK ringBank; // holds "XorbRing"
    SPRITE_BANK skins[PLAYER_SKIN_BANKS];
    INSTANCE ball;
    INSTANCE ring;
    HUD hud;
    // Looping channels, -1 none.
    int32_t weaponChannel = -1;
    int32_t secondChannel = -1;
    int32_t rollingChannel = -1;
    int32_t airBrakeChannel = -1;
};
