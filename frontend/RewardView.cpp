/*
 * Keeps the ball, its light and the cloud sprites for a reward screen and draws them. Build sets
 * up the ball and the light, Spin then gives the ball its matrix, and DrawBall draws both; Build
 * itself does not place the ball, so Spin has to run before the first DrawBall. Clear undoes
 * Build, while the clouds last as long as the object.
 */
#include "frontend/RewardView.h"

#include "core/Maths.h"
#include "core/Matrix.h"
#include "ui/Loading.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "render/Entity.h"
#include "render/Light.h"
#include "render/Texture.h"
#include "render/model/EntityBank.h"
#include "render/sprites/Language.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int CLOUD_SPRITE = 0;
constexpr int CLOUD_LAYER = 23;
constexpr int CAPTION_LAYER = 22;
constexpr float CAPTION_SPEED = 300.0f; // layout units a second
constexpr int PROMPT_TEXT = 325;
constexpr float PROMPT_X = 624.0f, PROMPT_Y = 450.0f, PROMPT_DROP = 80.0f;
constexpr int PROMPT_LAYER = 12;
const VECTOR LIGHT_PLACE(0.0f, 0.0f, 5.0f);
const VECTOR LIGHT_TURN(PI / 4.0f, PI / 4.0f, 0.0f);

} // namespace

ENTITY_BANK& MenuXorbBank(int ballModel)
{
    int bank = ballModel < 0 ? 0 : (ballModel >= XORB_MODEL_BANKS ? XORB_MODEL_BANKS - 1 : ballModel);
    return MenuController.xorbs[bank];
}

REWARD_VIEW::REWARD_VIEW()
{
    LoadSpriteBank(cloud, "Menus\\Cloud.spr");
}

REWARD_VIEW::~REWARD_VIEW()
{
    Clear();
    cloud.Release();
}

void REWARD_VIEW::Build(int ballModel)
{
    // Clearing first lets Build run again for another model; otherwise the old light's slot number
    // would be overwritten and never given back.
    Clear();
    spin = 0.0f;
    ballBank = &MenuXorbBank(ballModel);
    // An empty bank leaves the ball without nodes, which Spin and DrawBall test for; the light is
    // still made.
    if (ballBank->entityCount > 0) {
        ball.AddLOD(ballBank->firstEntity, 0.0f);
        pieces.Build(&ball);
    }
    auto* sun = new LIGHT();
    sun->light.Type = D3DLIGHT_DIRECTIONAL;
    lightEntity = EntityArray.Add(1);
    EntityArray[lightEntity] = sun;
    light.AddLOD(lightEntity, 0.0f);
    light.SetPos(LIGHT_PLACE, 0);
    light.SetRot(LIGHT_TURN, 0);
    light.flags |= INSTANCE_LIGHTS;
}

void REWARD_VIEW::Clear()
{
    pieces.Clear();
    ball.Clear();
    light.Clear();
    // -1 means no slot is held, so a second Clear deletes nothing. The light instance is cleared
    // before the entity it refers to goes.
    if (lightEntity != -1) {
        EntityArray.DeleteRange(lightEntity, 1);
        lightEntity = -1;
    }
}

void REWARD_VIEW::Spin(float dt, float x, float y, float z)
{
    spin -= dt;
    if (ball.nodes.count == 0) return;
    MATRIX upright, turn, place;
    upright.RotationX(PI / 2.0f);
    turn.RotationY(spin);
    place.Translation(VECTOR(x, y, z));
    // The order matters: tilt upright, turn, then move. With the move earlier, the ball would
    // circle the origin instead of turning in place.
    ball.SetMatrix(upright * turn * place, 0);
}

void REWARD_VIEW::DrawBackdrop(float alpha)
{
    RECTANGLE whole;
    whole.Set(0.0f, 0.0f, ScreenWidth - 1.0f, ScreenHeight - 1.0f);
    if (cloud.spriteCount > 0) cloud.Draw(CLOUD_SPRITE, whole, CLOUD_LAYER, FadedWhite(alpha));
}

void REWARD_VIEW::DrawCaption(int font, float size, int textId, float y, float alpha)
{
    GAME_FONT& f = MenuController.fonts[font];
    if (f.spriteCount == 0) return;
    const char* word = StringTable.GetString(textId);
    char caption[256];
    std::snprintf(caption, sizeof caption, "%s    %s    ", word, word);
    CurrentFontSize = FontSizeClass(font);
    VECTOR2 measured;
    f.MeasureText(measured, caption);
    // The text holds two equal copies, so half its width is one period. With a period of 600 and
    // the clock at 2.5, 750 units leave a remainder of 150 and x is -150; at 600 the second copy
    // stands where the first began. A zero width skips fmod, which would give no number.
    const float period = measured.x * size / 2.0f;
    const float x = period > 0.0f ? -std::fmod(MenuController.clockB * CAPTION_SPEED, period) : 0.0f;
    PrintText(font, x, y, caption, CAPTION_LAYER, FONT_ALIGN_MIDDLE, FadedWhite(alpha), size);
}

void REWARD_VIEW::DrawBall(COLOUR_ARGB colour)
{
    light.Draw();
    if (ball.nodes.count == 0) return;
    ball.SetColour(colour.argb);
    ball.Draw();
}

void REWARD_VIEW::DrawPrompt(float fadeAlpha)
{
    // The prompt moves from y 530 at fade 0 through 490 to 450, at full opacity throughout.
    PrintTextId(FONT_15, PROMPT_X, PROMPT_Y + (1.0f - fadeAlpha) * PROMPT_DROP, PROMPT_TEXT, PROMPT_LAYER,
                FONT_ALIGN_RIGHT, OpaqueWhite());
}
