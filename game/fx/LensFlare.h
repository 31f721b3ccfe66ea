#pragma once
// The sun's lens flare: seven sprites strung along the line from the sun's
// point on the screen through the screen's centre. It fades in while the sun
// is near the middle of the view with nothing in the way, and out otherwise.
#include "render/sprites/SpriteBank.h"

class CAMERA;

// One flare element: a sprite, its place along the line (0 the sun, 1 the
// screen's centre, 2 the point opposite the sun) and its scale.
struct FLARE_ELEMENT {
    int sprite;
    float place;
    float scale;
};
constexpr int FLARE_ELEMENTS = 7;
extern const FLARE_ELEMENT FlareElements[FLARE_ELEMENTS];

// How fast the flare fades, in alpha per second; how far the sight line to
// the sun is tested for obstacles.
constexpr float FLARE_FADE_RATE = 2.0f;
constexpr float FLARE_SIGHT_DISTANCE = 200.0f;
constexpr int FLARE_LAYER = 15;

class LENS_FLARE : public SPRITE_BANK {
public:
    using SPRITE_BANK::Draw;
    using SPRITE_BANK::Load;

    // "Game\\Flare<theme + 1>.spr", its textures, no fade. A bank without
    // the three sprites the elements use is said once and left empty.
    void Load(int theme);
    void Free() { Release(); loaded = false; target = fade = 0.0f; }
    // The fade moves towards the target by at most FLARE_FADE_RATE · dt.
    void Update(float dt);
    // Aims the target from the sun and the current view's camera, then draws
    // the elements with the current fade. Nothing without a loaded bank, a
    // sprite, a camera or a sun.
    void Draw();

    // The visibility the flare heads for: 0 when anything lies on the sight
    // line to the sun within FLARE_SIGHT_DISTANCE, else rising from 0 at 60
    // degrees off the view axis to 1 dead ahead.
    static float Target(const VECTOR& viewDirection, const VECTOR& toSun, bool blocked);

    bool loaded = false;
    float target = 0.0f;
    float fade = 0.0f;
};
