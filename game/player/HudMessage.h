#pragma once
// One of a player's four message slots: a line of large text, or one menu
// sprite, that sweeps in from the side to the middle of the screen, holds,
// then swells and fades, trailed by two faint echoes.
#include "core/Colour.h"
#include "core/Vector.h"

#include <cstdint>

constexpr int HUD_MESSAGE_COPIES = 3;
// The longest text a slot keeps (longer texts are cut, never overrun).
constexpr int HUD_MESSAGE_TEXT_BYTES = 128;

// Sweep styles: in from the left or from the right.
constexpr int HUD_MESSAGE_FROM_LEFT = 10;
constexpr int HUD_MESSAGE_FROM_RIGHT = 11;

// Phases.
constexpr int HUD_MESSAGE_SETUP = 0;
constexpr int HUD_MESSAGE_RUNNING = 1;
constexpr int HUD_MESSAGE_FINISHED = 3;

// The sweep's timing, in seconds of a copy's own clock. Each echo runs a
// fifth of a second behind the copy before it, a third fainter: the text
// arrives as a stepped trail of three.
constexpr float HUD_MESSAGE_ECHO_DELAY = 0.2f;
constexpr float HUD_MESSAGE_COPY_ALPHA[HUD_MESSAGE_COPIES] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f};
constexpr float HUD_MESSAGE_SLIDE = 0.5f;
constexpr float HUD_MESSAGE_HOLD_UNTIL = 2.0f;
constexpr float HUD_MESSAGE_SWELL = 4.0f; // scale gained per second of fading

constexpr int HUD_MESSAGE_NO_SPRITE = -1;
// The widest a text message is drawn, as a share of the screen's width: the
// middle of the screen between the time and the speed read-outs.
constexpr float HUD_MESSAGE_ROOM = 0.38f;

class HUD_MESSAGE {
public:
    // Takes the text (cut to HUD_MESSAGE_TEXT_BYTES - 1 characters; null
    // reads as empty) and starts the sweep; sprite is a menu sprite shown
    // instead of the text, or HUD_MESSAGE_NO_SPRITE.
    void Start(const char* newText, int newStyle, float newLineY, COLOUR_ARGB newColour, int newSprite);
    // Advances the sweep across a screen of width ScreenWidth; frees the
    // slot once the last echo has faded.
    void Update(float dt);
    // The message over its two echoes; nothing when the slot is free.
    void Draw() const;

    float lineY = 0;
    uint8_t active = 0;
    char text[HUD_MESSAGE_TEXT_BYTES] = "";
    int32_t style = HUD_MESSAGE_FROM_LEFT;
    float timer = 0;
    int32_t phase = HUD_MESSAGE_FINISHED;
    VECTOR2 position[HUD_MESSAGE_COPIES] = {};
    float scale[HUD_MESSAGE_COPIES] = {1, 1, 1};
    float alpha[HUD_MESSAGE_COPIES] = {};
    COLOUR_ARGB colour{0xFFFFFFFFu};
    int32_t sprite = HUD_MESSAGE_NO_SPRITE;
    // The event number the player's SetMessage showed last (-1 none); kept
    // for the read-outs and tests that ask what a slot announces.
    int32_t message = -1;
};
