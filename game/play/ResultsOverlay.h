#pragma once
// What the results overlays share: the progress, shown and closing flags
// and their animation, the fading of the finished ball, and the parts every
// one of them draws in the 640 × 480 layout space (the darkened screen, the
// bands of the overlay sprite bank, the prompt at the bottom right).
#include "core/Colour.h"
#include "core/Vector.h"
#include "ui/MenuLayout.h"

#include <cstdint>

class PLAYER;

// How fast an overlay slides in and out: its progress per second.
constexpr float OVERLAY_SPEED = 3.0f;

// Drawing layers: a larger number lies further back, and layers past 15
// lie behind the scene, so an overlay keeps to 13..15.
constexpr int OVERLAY_BACKGROUND_LAYER = 15;
constexpr int OVERLAY_BAND_LAYER = 14;
constexpr int OVERLAY_SPRITE_LAYER = 14;
constexpr int OVERLAY_TEXT_LAYER = 13;

// The overlay sprite bank's pictures the overlays draw.
enum : int {
    OVERLAY_LABEL = 8,
    OVERLAY_BAND = 9,
    OVERLAY_BAND_LOW = 10,
    OVERLAY_NO_MEDAL = 16, // 17 bronze, 18 silver, 19 gold
    OVERLAY_SCORE_SHEET = 21,
};

// The texts they print.
enum : int {
    TEXT_THEME_NAMES = 64, // + theme
    TEXT_LEVEL_COMPLETE = 314,
    TEXT_LEVEL_OVER = 315,
    TEXT_CONTINUE_PROMPT = 325,
    TEXT_TRY_AGAIN_PROMPT = 326,
};

class RESULTS_OVERLAY {
public:
    // Open or still sliding out: the game update waits while it is.
    bool IsVisible() const { return shown || closing; }
    void Reset();

    float progress = 0.0f;
    bool shown = false;
    bool closing = false;

protected:
    // Shown from nothing; false (and nothing changes) while it is already
    // shown or closing.
    bool BeginOpen();
    // Shown and not closing: starts sliding out from the full picture.
    bool BeginClose();
    // Nothing while closed or while the game is paused. The progress moves
    // at OVERLAY_SPEED; sliding out ends at or below closedAt. True when
    // it moved.
    bool Animate(float dt, float closedAt);
};

// The ball of a finished player fades out in the first half second of the
// results state (5).
void FadeOutFinishedBall(PLAYER* player);

// A menu font's text at a layout point (the menus' 640 × 480 space), on the
// overlays' text layer.
void PrintOverlayText(int font, float x, float y, const char* text, int flags, COLOUR_ARGB colour, float size = 1.0f);
void PrintOverlayTextId(int font, float x, float y, int id, int flags, COLOUR_ARGB colour, float size = 1.0f);

// Parts in layout units; a is the overlay's progress (0..1).
// A rectangle over the whole screen.
void DrawScreenShade(COLOUR_ARGB colour);
// An overlay sprite stretched across the screen from (-50, y).
void DrawOverlayBand(int sprite, float y, float a);
void DrawOverlaySprite(int sprite, float x, float y, COLOUR_ARGB colour);
// The prompt in the small font at the bottom right, rising into place.
void DrawPrompt(int textId, float a);
// A time in the big font's fixed digit cells, each centred on its cell,
// starting at a layout point.
void DrawOverlayTime(float seconds, float x, float y, COLOUR_ARGB colour);
// The colour with its alpha times a (0..1).
COLOUR_ARGB WithAlpha(uint32_t argb, float a);
