#include "frontend/ArcadeReward.h"

#include "core/Maths.h"
#include "frontend/Credits.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/TextFormat.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int HEADING_TEXT = 150;
constexpr int LETTER_TEXT = 351;
constexpr int REWARD_TEXTS = 340;
constexpr int CAPTION_TEXT = 352;
constexpr int FINAL_TEXT = 338;
constexpr int FINAL_CAPTION_TEXT = 348;
constexpr uint32_t LETTER_GREY = 0xFF808080;
constexpr uint32_t FINAL_GREY = 0x808080;
constexpr float BACKDROP_FADE = 2.0f; // per second once the credits roll
constexpr float CAPTION_Y = 270.0f;
constexpr float NORMAL_CAPTION_SIZE = 8.0f, FINAL_CAPTION_SIZE = 6.0f;
constexpr float FINAL_TEXT_SIZE = 0.9f;
constexpr int TEXT_LAYER = 13;
const float FINAL_BALL[3] = {1.8f, -0.85f, REWARD_BALL_DEPTH};
const float NORMAL_BALL[3] = {0.0f, 0.0f, REWARD_BALL_DEPTH};

// Entries 0 and 1 cycle the ball's colours through these skins.
struct SKIN_CYCLE {
    int bodywork, others;
};
constexpr SKIN_CYCLE SKIN_CYCLES[2] = {{13, 7}, {19, 13}};

constexpr int PART_BODYWORK = 1, PART_LIGHT = 4;

COLOUR_ARGB Grey(uint32_t rgb, float alpha)
{
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    return COLOUR_ARGB(uint32_t(a * 255.0f) << 24 | rgb);
}

} // namespace

int MENU_ARCADE_COMPLETE::BallModel(int entry, int shell)
{
    return entry == ARCADE_REWARD_FIXED_BALL_ENTRY ? ARCADE_REWARD_FIXED_BALL : shell;
}

void MENU_ARCADE_COMPLETE::Activate()
{
    const PROFILE& profile = SaveData.GetCurrentProfile();
    ballModel = BallModel(entry, profile.parts[0]);
    view.Build(ballModel);
    for (int part = PART_BODYWORK; part <= PART_LIGHT; ++part)
        if (MenuController.GetSkinCount(*view.ballBank, part) > 0)
            MenuController.SetPartSkin(*view.ballBank, part, profile.parts[part]);
    colourTimer = ARCADE_REWARD_SKIN_TIME;
    colourStep = 0;
}

void MENU_ARCADE_COMPLETE::Deactivate()
{
    view.Clear();
}

void MENU_ARCADE_COMPLETE::SetSkins(int bodySkin, int otherSkin)
{
    for (int part = PART_BODYWORK; part <= PART_LIGHT; ++part)
        if (MenuController.GetSkinCount(*view.ballBank, part) > 0)
            MenuController.SetPartSkin(*view.ballBank, part, part == PART_BODYWORK ? bodySkin : otherSkin);
}

void MENU_ARCADE_COMPLETE::Update(bool isActive, float dt)
{
    fadeAlpha = MenuController.GetFadeAlpha();
    backdropAlpha = creditsRunning ? std::max(backdropAlpha - BACKDROP_FADE * dt, 0.0f) : fadeAlpha;
    if (isActive) {
        if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
            MenuController.PlaySound(MENU_SOUND_ACCEPT);
            if (allRewards && !creditsRunning) {
                creditsRunning = true;
                creditsX = LAYOUT_WIDTH / 2;
                creditsY = LAYOUT_HEIGHT + 8.0f;
            } else {
                MenuController.Pop(1, FADE_BLACK);
            }
        }
        if (creditsRunning) creditsY -= CREDITS_SPEED * dt;
        colourTimer -= dt;
        if (colourTimer < 0.0f) {
            colourTimer += ARCADE_REWARD_SKIN_TIME;
            colourStep = (colourStep + 1) % ARCADE_REWARD_SKIN_STEPS;
            if (view.ballBank && (entry == 0 || entry == 1))
                SetSkins(colourStep + SKIN_CYCLES[entry].bodywork, colourStep + SKIN_CYCLES[entry].others);
        }
    }
    const float* at = allRewards ? FINAL_BALL : NORMAL_BALL;
    view.Spin(dt, at[0], at[1], at[2]);
}

void MENU_ARCADE_COMPLETE::Draw()
{
    view.DrawBackdrop(backdropAlpha);
    const float slide = (1.0f - fadeAlpha) * LAYOUT_WIDTH;
    if (!allRewards) {
        PrintTextId(FONT_60, 7.0f, 46.0f, HEADING_TEXT, TEXT_LAYER, 0, FadedWhite(fadeAlpha));
        char letter[2] = {char('A' + entry), 0};
        char line[128];
        FormatWithText(line, int(sizeof line), StringTable.GetString(LETTER_TEXT), letter);
        PrintText(FONT_60, LAYOUT_WIDTH / 2 + slide, 395.0f, line, TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE,
                  COLOUR_ARGB(LETTER_GREY));
        PrintTextId(FONT_30, 240.0f, 440.0f, REWARD_TEXTS + entry, TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE,
                    OpaqueWhite());
        view.DrawCaption(FONT_30, NORMAL_CAPTION_SIZE, CAPTION_TEXT, CAPTION_Y, fadeAlpha / 2.0f);
        view.DrawBall(FadedWhite(fadeAlpha));
    } else {
        DrawCreditsHeader(fadeAlpha);
        PrintTextId(FONT_60, LAYOUT_WIDTH / 2 + slide, 350.0f, FINAL_TEXT, TEXT_LAYER,
                    FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, Grey(FINAL_GREY, backdropAlpha), FINAL_TEXT_SIZE);
        view.DrawCaption(FONT_30, FINAL_CAPTION_SIZE, FINAL_CAPTION_TEXT, CAPTION_Y, backdropAlpha / 4.0f);
        view.DrawBall(FadedWhite(backdropAlpha));
        if (creditsRunning) {
            if (DrawCreditsRoll(creditsX, creditsY, fadeAlpha) < CREDITS_BAR_BOTTOM) creditsY = LAYOUT_HEIGHT;
            DrawCreditsFooter(fadeAlpha);
        }
    }
    REWARD_VIEW::DrawPrompt(fadeAlpha);
}
