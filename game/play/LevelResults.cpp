/*
 * Rates a finished run against the level's objective times, pays the profile for any improvement
 * in medal, and slides the outcome in over the game. Opening does all the deciding: it compares
 * the medal earned with the one held, stores medal and credits in the panel and adds the credits
 * to the profile. Drawing only reads those stored values and the animation's progress, so it can
 * run every frame without paying again.
 */
#include "game/play/LevelResults.h"

#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "ui/MenuController.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// The music entry the results ask for; a level's music bank never holds
// it, so they play in silence.
constexpr int RESULTS_TUNE = 1;
// Medal values are added to this id, so 330 to 332 must stay the bronze, silver and gold names in
// that order. The medal sprites are indexed the same way.
constexpr int TEXT_NO_MEDAL = 329; // + medal: its name
constexpr int TEXT_CREDITS_EARNED = 333;
constexpr float MEDAL_TEXT_SIZE = 1.2f;
// The heading stands below the theme's name in the large font, clear of its
// descenders.
constexpr float HEADING_Y = 70.0f;
constexpr uint32_t CREDITS_COLOUR = 0xFFC80E;
constexpr uint32_t SHADE_ALPHA = 92;

PLAYER* FirstPlayer() { return Game.players.count > 0 ? Game.players[0] : nullptr; }

// A medal of none is worth 0, so a first medal pays its full amount in MedalCredits.
int32_t MedalCreditsOf(int medal, const GAME_SETTINGS& settings)
{
    switch (medal) {
    case MEDAL_BRONZE:
        return settings.medalBronze;
    case MEDAL_SILVER:
        return settings.medalSilver;
    case MEDAL_GOLD:
        return settings.medalGold;
    default:
        return 0;
    }
}

// Credits come from a save file: a sum past the largest int stops there.
int32_t AddCredits(int32_t have, int32_t more)
{
    // Added in 64 bits, since a 32-bit sum could overflow before the clamp sees it.
    int64_t sum = int64_t(have) + int64_t(more);
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

} // namespace

// Counting the beaten times gives the medal only because the constants run from 0 to 3 and the
// times tighten from bronze to gold. With 60, 75 and 90 seconds, a run of 70 beats two and earns
// silver; exactly 75 beats only bronze's.
int MedalEarned(float time, int ballClass, int theme, int level)
{
    if (!LevelConfig || ballClass < 0 || ballClass >= OBJECTIVE_CLASSES) return MEDAL_NONE;
    const LEVEL_RECORD* record = LevelConfig->GetLevel(theme, level);
    if (!record) return MEDAL_NONE;
    const float* t = record->objectiveTimes[ballClass]; // gold, silver, bronze
    return int(time < t[2]) + int(time < t[1]) + int(time < t[0]);
}

// Asked from gold down, so the highest medal that holds is the answer. The class is the profile's
// current one.
int MedalHeld(const PROFILE& profile, int theme, int level)
{
    if (SaveData.IsGold(profile, profile.ballClass, theme, level)) return MEDAL_GOLD;
    if (SaveData.IsSilver(profile, profile.ballClass, theme, level)) return MEDAL_SILVER;
    if (SaveData.IsBronze(profile, profile.ballClass, theme, level)) return MEDAL_BRONZE;
    return MEDAL_NONE;
}

// If bronze pays 100 and gold 500, a gold run over a held bronze pays 400, and repeating gold pays
// nothing.
int MedalCredits(int earned, int held, const GAME_SETTINGS& settings)
{
    if (earned <= held) return 0;
    return MedalCreditsOf(earned, settings) - MedalCreditsOf(held, settings);
}

bool LEVEL_RESULTS_PANEL::OpenPanel()
{
    // A refused opening leaves the music alone and returns false, which also keeps Open from
    // paying.
    if (!BeginOpen()) return false;
    MenuController.StopMusic();
    MenuController.PlayMusic(RESULTS_TUNE, true);
    return true;
}

void LEVEL_RESULTS_PANEL::Close()
{
    if (!BeginClose()) return;
    MenuController.StopMusic();
}

void LEVEL_RESULTS_PANEL::Update(float dt)
{
    if (!Animate(dt, 0.0f)) return;
    // Progress serves as both alpha factor and slide position when drawing, so it must stay within
    // 0 and 1.
    progress = std::clamp(progress, 0.0f, 1.0f);
    FadeOutFinishedBall(FirstPlayer());
}

void LEVEL_RESULTS_PANEL::DrawFrame(float a, int themeFont, int headingFont, float headingY) const
{
    // The slide offset runs from a full layout width at progress 0 to nothing at 1. Subtracting it
    // brings an item in from the left, adding it from the right.
    const float s = (1.0f - a) * LAYOUT_WIDTH;
    // The scaled alpha moves into the top byte over black: at half progress 92 becomes 46.
    DrawScreenShade(COLOUR_ARGB(uint32_t(float(SHADE_ALPHA) * a) << 24));
    PrintOverlayTextId(themeFont, 620.0f - s, 0.0f, TEXT_THEME_NAMES + Game.theme, FONT_ALIGN_RIGHT, OpaqueWhite());
    PrintOverlayTextId(headingFont, 620.0f + s, headingY, TEXT_LEVEL_COMPLETE, FONT_ALIGN_RIGHT, OpaqueWhite());
    DrawOverlayBand(OVERLAY_BAND, 132.0f, a);
}

void LEVEL_RESULTS::Open()
{
    if (!OpenPanel()) return;
    PLAYER* player = FirstPlayer();
    if (!player) {
        // Cleared so that Draw does not show the values of an earlier opening.
        medals = MEDAL_NONE;
        credits = 0;
        return;
    }
    PROFILE& profile = *player->Profile();
    medals = MedalEarned(player->levelClock, profile.ballClass, Game.theme, Game.level);
    // The stored best does not hold this run yet: the game update stores
    // it when these results close.
    int held = MedalHeld(profile, Game.theme, Game.level);
    // Without settings the medal still shows, but it pays 0.
    credits = GameConfig ? MedalCredits(medals, held, *GameConfig) : 0;
    if (medals > MEDAL_NONE) profile.credits = AddCredits(profile.credits, credits);
}

void LEVEL_RESULTS::DrawNumber(const VECTOR2& position, int32_t value, int32_t labelId, COLOUR_ARGB colour)
{
    if (labelId != -1) {
        DrawOverlaySprite(OVERLAY_LABEL, position.x - 248.0f, position.y - 12.0f, OpaqueWhite());
        PrintOverlayTextId(FONT_15, position.x - 215.0f, position.y, labelId, 0, OpaqueWhite());
    }
    char text[32];
    // The remainder is padded to three digits, so 12005 prints as 12,005 and not 12,5.
    if (value < 1000)
        std::snprintf(text, sizeof text, "%d", value);
    else
        std::snprintf(text, sizeof text, "%d,%03d", value / 1000, value % 1000);
    PrintOverlayText(FONT_60, position.x, position.y, text, 0, colour);
}

void LEVEL_RESULTS::Draw()
{
    if (!IsVisible()) return;
    const float a = progress;
    const float s = (1.0f - a) * LAYOUT_WIDTH;
    DrawFrame(a, FONT_60, FONT_30, HEADING_Y);
    // The range check keeps the sprite and text indexes within the three medals; anything else
    // draws the no-medal text alone.
    if (medals > MEDAL_NONE && medals <= MEDAL_GOLD) {
        DrawOverlaySprite(OVERLAY_NO_MEDAL + medals, 36.0f - s, 78.0f, OpaqueWhite());
        PrintOverlayTextId(FONT_30B, 360.0f + s, 132.0f, TEXT_NO_MEDAL + medals, FONT_ALIGN_CENTRE, OpaqueWhite(),
                           MEDAL_TEXT_SIZE);
        DrawOverlayBand(OVERLAY_BAND_LOW, 272.0f, a);
        PrintOverlayTextId(FONT_30B, 320.0f - s, 272.0f, TEXT_CREDITS_EARNED, FONT_ALIGN_CENTRE, OpaqueWhite(),
                           MEDAL_TEXT_SIZE);
        DrawNumber(VECTOR2(320.0f - s, 344.0f), credits, -1, WithAlpha(0xFF000000u | CREDITS_COLOUR, a));
    } else {
        PrintOverlayTextId(FONT_30B, 320.0f + s, 132.0f, TEXT_NO_MEDAL, FONT_ALIGN_CENTRE, OpaqueWhite(), MEDAL_TEXT_SIZE);
    }
    DrawPrompt(TEXT_CONTINUE_PROMPT, a);
}
