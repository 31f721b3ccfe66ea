#include "game/fx/LensFlare.h"

#include "core/Colour.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "physics/PhysicsWorld.h"
#include "render/Camera.h"
#include "render/Light.h"
#include "render/Primitive.h"
#include "render/View.h"
#include "ui/Loading.h"

#include <cstdio>

const FLARE_ELEMENT FlareElements[FLARE_ELEMENTS] = {
    {0, 0.0f, 3.0f}, {1, 0.4f, 1.0f}, {1, 0.6f, 1.0f}, {1, 0.9f, 1.0f},
    {2, 1.2f, 1.5f}, {2, 1.5f, 0.6f}, {2, 2.0f, 1.2f},
};

namespace {

// The elements' sprites, 0 to 2.
constexpr int FLARE_SPRITES_USED = 3;

// cos 60°: beyond this angle off the view axis the flare is gone.
constexpr float FLARE_CONE_COS = 0.5f;

} // namespace

void LENS_FLARE::Load(int theme)
{
    char file[64];
    std::snprintf(file, sizeof file, "Game\\Flare%d.spr", theme + 1);
    // The flare is decoration: a bank short of its sprites is said once and
    // left empty, and an empty bank draws nothing.
    LoadOptionalSpriteBank(*this, file, FLARE_SPRITES_USED);
    target = fade = 0.0f;
    loaded = true;
}

void LENS_FLARE::Update(float dt)
{
    fade = Approach(fade, target, FLARE_FADE_RATE * dt);
}

float LENS_FLARE::Target(const VECTOR& viewDirection, const VECTOR& toSun, bool blocked)
{
    if (blocked) return 0.0f;
    float d = viewDirection.Dot(toSun);
    if (d <= FLARE_CONE_COS) return 0.0f;
    return Clamp(2.0f * (d - FLARE_CONE_COS), 0, 1);
}

void LENS_FLARE::Draw()
{
    if (!loaded || spriteCount <= 0 || !SunLight || !CurrentView || !CurrentView->camera) return;
    const CAMERA& camera = *CurrentView->camera;
    VECTOR eye;
    camera.worldMatrix.GetTranslation(eye);
    const D3DVECTOR& p = SunLight->light.Position;
    VECTOR sun(p.x, p.y, p.z);
    VECTOR toSun = (sun - eye).GetNormalised();
    if (toSun.LengthSquared() == 0.0f) return; // the camera sits on the sun

    VECTOR2 s;
    CurrentView->WorldToScreen(s, sun);
    VECTOR2 delta(ScreenWidth * 0.5f - s.x, ScreenHeight * 0.5f - s.y);

    // Without a physics world nothing is in the way.
    ARRAY<PHYSICS_HIT*> hits;
    const bool blocked =
        PhysicsWorld.world && PhysicsWorld.RayQuery(eye, eye + toSun * FLARE_SIGHT_DISTANCE, hits, false);
    VECTOR forward = camera.forward;
    forward.w = 0.0f;
    target = Target(forward.GetNormalised(), toSun, blocked);

    COLOUR_ARGB colour(1.0f, 1.0f, 1.0f, fade); // the colour clamps it
    for (const FLARE_ELEMENT& e : FlareElements) {
        VECTOR2 at(s.x + e.place * delta.x, s.y + e.place * delta.y);
        DrawRotated(e.sprite, at, FLARE_LAYER, colour, VECTOR2(e.scale, e.scale), 0.0f);
    }
}
