#pragma once
// What the arcade reward and the career theme screens share: the player's
// XOrb spinning in front of a lit cloud backdrop, a huge caption scrolling
// behind it and the continue prompt.
#include "core/Colour.h"
#include "game/player/XorbPieces.h"
#include "render/Instance.h"
#include "render/sprites/SpriteBank.h"

#include <cstdint>

class ENTITY_BANK;

// The ball's place in front of the camera.
constexpr float REWARD_BALL_DEPTH = 5.75f;

struct REWARD_VIEW {
    // The cloud bank loaded ("Menus\\Cloud.spr").
    REWARD_VIEW();
    ~REWARD_VIEW();
    REWARD_VIEW(const REWARD_VIEW&) = delete;
    REWARD_VIEW& operator=(const REWARD_VIEW&) = delete;

    // The ball from the first entity of the menus' XOrb bank of the model
    // (nothing when that bank is empty) with its pieces, and a directional
    // light beside the camera; spin 0.
    void Build(int ballModel);
    // The ball's pieces and both instances cleared and the light's entity
    // slot given back.
    void Clear();
    // The spin turns on by dt; the ball stands upright turning about its
    // axis at (x, y, z).
    void Spin(float dt, float x, float y, float z);

    // The clouds over the whole screen, white with alpha.
    void DrawBackdrop(float alpha);
    // Text then four spaces, twice, at size times the font, scrolling left
    // at 300 units a second and repeating seamlessly, in white with alpha.
    void DrawCaption(int font, float size, int textId, float y, float alpha);
    // The light, then the ball in colour.
    void DrawBall(COLOUR_ARGB colour);
    // The continue prompt at the bottom right, dropping in while the screen
    // fades in.
    static void DrawPrompt(float fadeAlpha);

    INSTANCE ball;
    XORB_PIECES pieces; // over ball
    INSTANCE light;
    int32_t lightEntity = -1;
    float spin = 0.0f;
    SPRITE_BANK cloud;
    ENTITY_BANK* ballBank = nullptr;
};

// The XOrb bank the menus show for a shell number (clamped to the banks).
ENTITY_BANK& MenuXorbBank(int ballModel);
