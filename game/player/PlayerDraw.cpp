// What a player queues into a view besides the scene: the ball with its
// ring and its flying pieces in every view; in its own view the teleport's
// blackout, the game-over sign, the stunt panels (in split screen), the
// message slots, the halo of speed or of the air brake and the blast's
// orange flash; and in every view the notice that its pickups are off.
#include "game/player/Player.h"

#include "game/player/PlayerHost.h"
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/View.h"
#include "render/sprites/Language.h"
#include "render/sprites/SpriteBank.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/UserInterface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int NOTICE_LAYER = 13;
constexpr int FONT_SIZE_30 = 1;
constexpr int FONT_SIZE_60 = 2;
constexpr int32_t CENTRED = FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE;
constexpr float LAYOUT_WIDTH = 800, LAYOUT_HEIGHT = 600;
constexpr float LAYOUT_CENTRE_X = 400, LAYOUT_CENTRE_Y = 300;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
// Full-screen rectangles: every primitive flag of the 2D layer.
constexpr int FULL_SCREEN_FLAGS = 15;
// The game-over sign: a picture in English, the text elsewhere.
constexpr int GAME_OVER_LAYER = 15;
constexpr int GAME_OVER_SPRITE = 48;
constexpr int GAME_OVER_TEXT = 15;
constexpr float GAME_OVER_TEXT_SCALE = 1.5f;
// The halo round the ball: the speed glow from 100 km/h, full at 150, and
// the air brake's glow; both pulse a little.
constexpr int SPEED_HALO_SPRITE = 0, AIR_BRAKE_HALO_SPRITE = 2;
constexpr float SPEED_HALO_SIZE = 1.8f, AIR_BRAKE_HALO_SIZE = 1.75f;
constexpr float SPEED_HALO_FROM = 27.777779f, SPEED_HALO_SPAN = 13.888889f;
constexpr float AIR_BRAKE_HALO_FROM = 1.388889f, AIR_BRAKE_HALO_SPAN = 5.555556f, AIR_BRAKE_HALO_RATE = 4.0f;
constexpr float HALO_MAX = 0.9f, HALO_PULSE = 0.1f, PULSE_RATE = 5.0f;
constexpr float HALO_RAISE = 0.25f, HALO_TOWARDS_CAMERA = 1.5f;
// The blast's flash: nearly opaque orange, pulsing.
constexpr float FLASH_PULSE = 0.1f;
constexpr float FLASH_ALPHA = 0.9f, FLASH_RED = 0.99f, FLASH_GREEN = 0.69f, FLASH_BLUE = 0.08f;

uint32_t Byte(float unit) { return uint32_t(std::clamp(unit, 0.0f, 1.0f) * 255.0f); }

RECTANGLE WholeLayout()
{
    RECTANGLE r;
    r.Set(0, 0, LAYOUT_WIDTH, LAYOUT_HEIGHT);
    return r;
}

// Black while the ball is carried away, deepest half way through.
void DrawTeleportDark(float t)
{
    float k = std::clamp(std::fabs(2 * (t - 0.5f)), 0.0f, 1.0f);
    USER_INTERFACE::DrawRect(WholeLayout(), FULL_SCREEN_FLAGS, COLOUR_ARGB(Byte(1 - k * k) << 24));
}

void DrawGameOver()
{
    if (StringTable.current == LanguageTableFor(LANGUAGE_ENGLISH).slot) {
        MenuController.menuSprites.DrawRotated(GAME_OVER_SPRITE, VECTOR2(LAYOUT_CENTRE_X, LAYOUT_CENTRE_Y),
                                               GAME_OVER_LAYER, COLOUR_ARGB(WHITE), VECTOR2(1, 1), 0.0f);
        return;
    }
    GAME_FONT& font = MenuController.fonts[FONT_60];
    if (font.spriteCount == 0) return;
    CurrentFontSize = FONT_SIZE_60;
    font.PrintId(VECTOR2(LAYOUT_CENTRE_X, LAYOUT_CENTRE_Y), GAME_OVER_TEXT, GAME_OVER_LAYER, CENTRED,
                 COLOUR_ARGB(WHITE), VECTOR2(GAME_OVER_TEXT_SCALE, GAME_OVER_TEXT_SCALE), 0.0f, FONT_NO_CLIP,
                 FONT_NO_CLIP);
}

// A square of the sprite's picture facing the camera, in camera space.
void DrawCameraQuad(const SPRITE_BANK& bank, int index, const VECTOR& centre, float halfSize, uint32_t argb)
{
    const SPRITE* sprite = bank.GetSprite(index);
    if (!sprite || sprite->IsEmpty()) return;
    const VECTOR corners[4] = {{centre.x - halfSize, centre.y + halfSize, centre.z},
                               {centre.x + halfSize, centre.y + halfSize, centre.z},
                               {centre.x + halfSize, centre.y - halfSize, centre.z},
                               {centre.x - halfSize, centre.y - halfSize, centre.z}};
    const VECTOR2 uv[4] = {{sprite->uL, sprite->vT}, {sprite->uR, sprite->vT}, {sprite->uR, sprite->vB},
                           {sprite->uL, sprite->vB}};
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    PRIM* prim = PRIM::SetVertex(PRIM_CAMERA_TEXTURED, 2);
    prim->SetTexture(sprite->texture, 0, bank.image, bank.additive ? 1 : 0);
    for (int v = 0; v < 6; ++v) prim->SetVertex3DTex(v, corners[order[v]], COLOUR_ARGB(argb), uv[order[v]]);
    PRIM::Submit(prim);
}

} // namespace

float PLAYER::HaloIntensity(float speed, int& sprite, float& halfSize) const
{
    float intensity = 0;
    if (airBrakeSound) {
        sprite = AIR_BRAKE_HALO_SPRITE;
        halfSize = AIR_BRAKE_HALO_SIZE;
        intensity = (speed - AIR_BRAKE_HALO_FROM) / AIR_BRAKE_HALO_SPAN * airBrakeSoundTime * AIR_BRAKE_HALO_RATE;
    } else if (state == PLAYER_ROLLING) {
        sprite = SPEED_HALO_SPRITE;
        halfSize = SPEED_HALO_SIZE;
        intensity = (speed - SPEED_HALO_FROM) / SPEED_HALO_SPAN;
    }
    return std::clamp(intensity, 0.0f, HALO_MAX);
}

float PLAYER::BallAlpha(bool ownView) const
{
    float alpha = ownView ? ballFade : 1.0f;
    if (state == PLAYER_GOAL_CAPTURED || state == PLAYER_GOAL_HELD || state == PLAYER_FINISHED)
        return std::min(alpha, goalScale);
    if (state == PLAYER_LOST && !pieces.AnyAttached()) return 0.0f;
    return alpha;
}

void PLAYER::DrawBallAndRing(bool ownView)
{
    float alpha = BallAlpha(ownView);
    ball.SetColourVector(1, 1, 1, alpha);
    ring.SetColourVector(1, 1, 1, alpha);
    if (ball.nodes.count > 0) ball.Draw();
    if (ring.nodes.count == 0) return;
    MATRIX pose = GetHeading();
    if (Host()->GameState() != GAME_STATE_ATTRACT) {
        MATRIX tilt;
        tilt.RotationZXY(VECTOR(drive.throttle, 0, drive.steer));
        pose = tilt * pose;
    }
    VECTOR at = BallPosition();
    if (ball.nodes.count > 0) ball.GetWorldMatrix(0).GetTranslation(at);
    pose.m[12] = at.x;
    pose.m[13] = at.y;
    pose.m[14] = at.z;
    ring.SetMatrix(pose, 0);
    ring.PostUpdate();
    ring.Draw();
}

void PLAYER::DrawHalo()
{
    SPRITE_BANK* effects = Host()->EffectSprites();
    if (!effects || !CurrentView || !CurrentView->camera) return;
    int sprite = SPEED_HALO_SPRITE;
    float halfSize = SPEED_HALO_SIZE;
    float intensity = HaloIntensity(LinearVelocity().Length(), sprite, halfSize);
    if (intensity <= 0) return;
    VECTOR p = BallPosition();
    p.w = 1;
    CurrentView->camera->viewMatrix.Transform(p, p);
    float alpha = std::fabs(std::sin(PULSE_RATE * stateTimer)) * HALO_PULSE + intensity;
    DrawCameraQuad(*effects, sprite, VECTOR(p.x, p.y + HALO_RAISE, p.z - HALO_TOWARDS_CAMERA), halfSize,
                   Byte(alpha) << 24 | (WHITE & 0xFFFFFFu));
}

void PLAYER::DrawHud(int viewPlayer)
{
    bool own = viewPlayer == number;
    if (own && state == PLAYER_TELEPORTING) DrawTeleportDark(stateTimer);
    if (own && state == PLAYER_LOST && lives <= 0) DrawGameOver();
    if (zoom != 0 || cameraMode != CAMERA_CHASE) DrawBallAndRing(own);
    pieces.Draw();
    if (own) {
        if (Host()->Multiplayer()) stunts.Draw();
        // The pause menu's title stands where the messages sweep: they wait
        // behind it, hidden, until play goes on.
        if (!Host()->IsPaused())
            for (const HUD_MESSAGE& m : messages) m.Draw();
        DrawHalo();
        if (weaponTimer[2] > 0) {
            float a = FLASH_PULSE * std::fabs(std::sin(PULSE_RATE * stateTimer));
            uint32_t argb = Byte(FLASH_ALPHA + a) << 24 | Byte(FLASH_RED - a) << 16 | Byte(FLASH_GREEN - a) << 8 |
                            Byte(FLASH_BLUE + a);
            USER_INTERFACE::DrawRect(WholeLayout(), FULL_SCREEN_FLAGS, COLOUR_ARGB(argb));
        }
    }
    if (!pickupsEnabled && MenuController.fonts[FONT_30].spriteCount > 0) {
        CurrentFontSize = FONT_SIZE_30;
        MenuController.fonts[FONT_30].PrintString(VECTOR2(LAYOUT_CENTRE_X, LAYOUT_CENTRE_Y), "PICKUPS DISABLED",
                                                  NOTICE_LAYER, CENTRED, COLOUR_ARGB(WHITE), VECTOR2(1, 1), 0.0f,
                                                  FONT_NO_CLIP, FONT_NO_CLIP);
    }
}
