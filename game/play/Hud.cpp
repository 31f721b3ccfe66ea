/*
 * Draws one player's read-out over the game: clocks, speed, gates, lives, scores, ammunition and
 * the health gauge. Init ties the HUD to a player and a screen rectangle and must come first,
 * since Update and Draw do nothing without an owner. Update works out the speed and the fade and
 * plays the countdown sounds; Draw then chooses the attract, single or split layout. The drawing
 * goes through a few shared helpers that pass colours through FadeColour, so the read-out fades in
 * as one.
 */
#include "game/play/Hud.h"

#include "core/Maths.h"
#include "game/play/Game.h"
#include "game/level/Gate.h"
#include "game/player/Player.h"
#include "game/rules/TimeAttack.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/UserInterface.h"
#include "render/Light.h"
#include "render/sprites/Language.h"
#include "render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t CENTRED = FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE;
constexpr float KMH = 0.2777778f; // metres per second in one km/h
// The largest finite float, passed to the time formatter when the save holds no record for the
// level.
constexpr float NO_TIME_SHOWN = 3.4028235e38f;
// The intro sweep's last eighth fades the read-out in.
constexpr float FADE_IN_SHARE = 8.0f;
constexpr float COUNTDOWN_BLINK_FROM = 10.0f;
// One full blink in seconds: a quarter of a second on, a quarter off.
constexpr float BLINK_PERIOD = 0.5f;
// The attract run's title stands clear above the top message's line.
constexpr float ATTRACT_TITLE_Y = 42.0f;
// The right edge of the kills box drawn in the clock's place.
constexpr float KILLS_BOX_RIGHT = 174.0f;

constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t CAPTION = 0xFFFFC800u;
constexpr uint32_t BLINK_ON = 0xFFFF0000u;
// The same red with zero alpha, so the off half of the blink hides the digits.
constexpr uint32_t BLINK_OFF = 0x00FF0000u;
constexpr uint32_t SPEED_COLOUR = 0x80FF8000u;
constexpr int BOX_LAYER = 14;
constexpr int NUMBER_LAYER = 12;
constexpr int FRONT_LAYER = 15;
constexpr int SPRITE_BACK_LAYER = 14;

// The boxes' gradients: left colour, where the middle colour sits, middle,
// right.
struct BOX_COLOURS {
    uint32_t left;
    float fraction;
    uint32_t middle, right;
};
// The top byte is alpha: the box runs from half opaque (0x80) at the left through 0x40 at 60
// percent of its width to clear at the right.
constexpr BOX_COLOURS RED_BOX = {0x80FF4040u, 0.6f, 0x40FFA0A0u, 0x00FFFFFFu};
constexpr BOX_COLOURS YELLOW_BOX = {0x80FFD300u, 0.6f, 0x40FFE980u, 0x00FFFFFFu};
constexpr BOX_COLOURS SMALL_RED_BOX = {0x80FF4040u, 0.8f, 0x60FF7070u, 0x40FFA0A0u};
// Mirrored against the red box: clear at the left and solid towards the right, because it sits on
// the right edge of the screen.
constexpr BOX_COLOURS SPEED_BOX = {0x00808080u, 0.4f, 0x80404040u, 0x80000000u};
constexpr BOX_COLOURS POINTS_BOX = {0x00FFFFFFu, 0.6f, 0x80FF4040u, 0x40FFA0A0u};

// Overlay sprites.
constexpr int SPRITE_CORNER = 2;
constexpr int SPRITE_LIFE = 3;
constexpr int SPRITE_GAUGE_BAR = 4;
constexpr int SPRITE_GAUGE_FRAME = 5;
constexpr int SPRITE_SYMBOL = 7;
constexpr int SPRITE_AIR_BRAKE = 16;

// Texts.
constexpr int TEXT_TIME = 271;
constexpr int TEXT_LAST = 272;
constexpr int TEXT_BEST = 273;
constexpr int TEXT_SPEED = 274;
constexpr int TEXT_GATES = 275;
constexpr int TEXT_LIVES = 276;
constexpr int TEXT_POINTS = 277;
constexpr int TEXT_GOALS = 278;
constexpr int TEXT_SCORE = 279;
constexpr int TEXT_PHYSICS = 281;
constexpr int TEXT_ATTRACT_HINT = 420;
constexpr int TEXT_ATTRACT_TITLE = 478;

// The font sizes the screen stack knows.
constexpr int SIZE_15 = 0;
constexpr int SIZE_30 = 1;
constexpr int SIZE_60 = 2;

GAME_FONT& Font(int size)
{
    // Choosing a font also sets the shared CurrentFontSize, so call this right before printing. A
    // size other than SIZE_15 or SIZE_30 gives the 60 font.
    CurrentFontSize = size;
    return MenuController.fonts[size == SIZE_15 ? FONT_15 : size == SIZE_30 ? FONT_30 : FONT_60];
}

float Width(const GAME_FONT& font, const char* text)
{
    VECTOR2 size;
    font.MeasureText(size, text);
    return size.x;
}

// The width of a time's character: every digit takes the cell of a "7".
float CellWidth(const GAME_FONT& font, char c)
{
    // Digits are measured as "7" and other characters as themselves. A clock changing from 1:11 to
    // 1:12 therefore keeps its characters in place.
    const char text[2] = {c >= '0' && c <= '9' ? '7' : c, '\0'};
    return Width(font, text);
}

// The limit of a run against the clock in the owner's level.
float TimeLimit(const PLAYER* owner)
{
    const LEVEL_RECORD* record = owner->Host()->LevelRecord();
    // Without a level record the limit is 0, so a countdown from it has run out from the start.
    return record ? record->TimeLimit() : 0.0f;
}

bool HasMatchClock()
{
    // A battle played to a kill target has no clock; DrawSplitScreen puts the kills in its place.
    return !Game.BattleToKills();
}

SPRITE_BANK& Overlays() { return Game.sprites[GAME_SPRITES_OVERLAYS]; }

} // namespace

// Finds the sounds due in this frame, where r is the seconds left now and r + dt those left a
// frame ago. It keeps no state, so it must be called once per frame with that frame's dt.
COUNTDOWN_SOUNDS CountdownSounds(float r, float dt)
{
    COUNTDOWN_SOUNDS sounds;
    // Ticks when the whole second changes. With r = 8.98 and dt = 0.03 the time went from 9.01 to
    // 8.98, so 9 became 8. A clock held at 0 gives 0 on both sides and stays silent.
    sounds.tick = r <= 10.0f && std::trunc(r + dt) != std::trunc(r);
    // A mark counts if it lies from r up to, but not including, r + dt. At r = 5.00 the 5 second
    // mark sounds; a frame later r + dt is 5.00 and it does not sound again.
    for (float mark : {15.0f, 10.0f, 5.0f})
        if (r <= mark && mark < r + dt) sounds.warning = true;
    return sounds;
}

HUD::HUD() = default;

HUD::~HUD() { Unload(); }

void HUD::Unload()
{
    // The instance lets go of the light before the entity behind it is deleted. Setting the index
    // to -1 makes a second call skip the deletion.
    lightInstance.Clear();
    if (lightEntity != -1) {
        EntityArray.DeleteRange(lightEntity, 1);
        lightEntity = -1;
    }
}

void HUD::Init(const RECTANGLE& screen, PLAYER* player)
{
    // A HUD may be set up again, so the light from an earlier Init is released before a new one is
    // made.
    Unload();
    owner = player;
    rect = screen;
    speed = 0;

    view.Init();
    view.SetRenderTarget(0, 0);
    view.SetCamera(&camera);
    view.clearColour = COLOUR_ARGB(0x808080u);
    // The view must not clear its target, or it would wipe the picture the read-out lies on.
    view.flags &= ~VIEW_CLEAR_TARGET;
    if (Game.multiplayer) SetUpSplitView();

    CreateLight();
    camera.SetPos(VECTOR(0, 0, 0));
    camera.SetRot(VECTOR(0, 0, 0));
    // The read-out starts invisible; the first Update sets the real value.
    fade = 0;
}

// The same part of the screen as the player's own view.
void HUD::SetUpSplitView()
{
    int p = owner ? owner->number : 0;
    // The split is worked out for at least two players, so a match with one still gets a two-way
    // layout. Without an owner the first player's part is used.
    int n = Game.playerCount > 2 ? Game.playerCount : 2;
    SPLIT_VIEW_RECTS rects = SplitViewRects(p, n, ScreenWidth, ScreenHeight);
    view.SetWindow(rects.window);
    view.SetScreenRect(rects.window);
    view.SetViewport(rects.viewport);
}

void HUD::CreateLight()
{
    auto* light = new LIGHT();
    light->light.Type = D3DLIGHT_DIRECTIONAL;
    // Add reserves a slot, and the index is kept so that Unload can delete the light from the
    // entity array.
    lightEntity = EntityArray.Add(1);
    EntityArray[lightEntity] = light;
    lightInstance.AddLOD(lightEntity, 0);
    lightInstance.flags |= INSTANCE_LIGHTS;
    lightInstance.SetPos(VECTOR(0, 0, 5), 0);
    // 0.7853982 is a quarter of pi, so the light is turned by 45 degrees about two axes.
    lightInstance.SetRot(VECTOR(0.7853982f, 0.7853982f, 0), 0);
}

void HUD::SetupView()
{
    view.Begin();
    // The light is submitted between Begin and Render, so it is part of the view when that is
    // rendered.
    lightInstance.Draw();
    view.Render(true);
}

COLOUR_ARGB HUD::FadeColour(COLOUR_ARGB c) const
{
    if (fade >= 1.0f) return c;
    // Only the alpha is scaled; red, green and blue stay. An alpha of 0x80 (128) at a fade of 0.5
    // comes out at about 64.
    float alpha = float(c.argb >> 24) / 255.0f * fade * 255.0f;
    // A zero, negative or not-a-number alpha becomes 0 before the conversion, which would be
    // undefined for values outside the unsigned range.
    uint32_t a = alpha > 0 ? uint32_t(alpha) : 0u;
    return COLOUR_ARGB((a << 24) | (c.argb & 0x00FFFFFFu));
}

void HUD::Update(float dt)
{
    if (!owner) return;
    // Metres per second to km/h: 10 / 0.2777778 is 36.
    speed = owner->LinearVelocity().Length() / KMH;
    if (owner->state != PLAYER_START) {
        fade = 1.0f;
    } else {
        // A sweep that starts at no distance has nothing to fade over.
        float d = std::max(owner->sweepDistance, 0.0f), start = owner->IntroStartDistance();
        // With a start distance of 40, the fade is 0 while 5 or more remain, since 8 * 5 / 40 is
        // 1. At 2.5 it is 0.5, and at 0 the read-out is fully shown.
        fade = start > 0 ? 1.0f - Clamp(FADE_IN_SHARE * d / start, 0.0f, 1.0f) : 1.0f;
    }
    // Speed and fade are kept up to date in a pause, but the countdown is not sounded.
    if (Game.IsPaused()) return;
    PlayCountdown(dt);
}

// The seconds left in the arcade's objective time or the match; only the
// countdowns that sound call it.
float HUD::Countdown() const
{
    // The arcade value may fall below 0 once the limit is passed, while the match value on the
    // next line stops at 0.
    if (Game.type == GAME_TYPE_ARCADE) return TimeLimit(owner) - owner->levelClock;
    return std::max(float(Game.matchMinutes) * 60.0f - owner->levelClock, 0.0f);
}

void HUD::PlayCountdown(float dt)
{
    // Silent unless a case below applies: an arcade run while the ball is rolling, a ball game, or
    // a multiplayer match in score mode 0 with a time limit.
    bool sounds = false;
    if (Game.type == GAME_TYPE_ARCADE) sounds = owner->state == PLAYER_ROLLING;
    else if (Game.type == GAME_TYPE_BALL_GAME) sounds = true;
    else if (Game.type == GAME_TYPE_MULTIPLAYER) sounds = Game.scoreMode == 0 && Game.matchMinutes != NO_MATCH_LIMIT;
    if (!sounds) return;
    COUNTDOWN_SOUNDS s = CountdownSounds(Countdown(), dt);
    if (s.tick) Game.PlaySound(HUD_TICK_SAMPLE, 1.0f, false);
    if (s.warning) Game.PlaySound(HUD_WARNING_SAMPLE, 1.0f, false);
}

// Prints a time one character at a time so that the digits do not shift as they change. The
// position is the centre of the first character, not the left edge of the text.
void HUD::DrawTime(float seconds, const VECTOR2& position, COLOUR_ARGB colour, GAME_FONT* font, bool shadow)
{
    char text[48];
    FormatTime(seconds, text, sizeof text);
    int style = shadow ? FONT_SHADOW | CENTRED : CENTRED;
    float x = position.x;
    for (const char* p = text; *p; ++p) {
        const char one[2] = {*p, '\0'};
        font->PrintString(VECTOR2(x, position.y), one, HUD_LAYER, style, colour, VECTOR2(1, 1), 0.0f, FONT_NO_CLIP,
                          FONT_NO_CLIP);
        float next = p[1] ? CellWidth(*font, p[1]) : 0.0f;
        // Moves from one centre to the next by half of both cells. A digit 10 wide followed by a
        // colon 4 wide gives 5 + 2 = 7.
        x += CellWidth(*font, *p) / 2 + next / 2;
    }
}

void HUD::CountGates(const GATE_LIST& gates, int& total, int& passed)
{
    total = 0;
    passed = 0;
    for (int i = 0; i < gates.gates.count; ++i) {
        const GATE* gate = gates.gates[i];
        // A gate set off by something other than a player does not count as passed.
        if (gate->activated && gate->activatedByPlayer) ++passed;
        // A number met before is the same gate again.
        bool repeat = false;
        // Looks back through the earlier gates for the same number. Gates numbered 1, 2, 2, 3 give
        // a total of 3.
        for (int j = 0; j < i && !repeat; ++j) repeat = gates.gates[j]->number == gate->number;
        if (!repeat) ++total;
    }
}

// ---- the read-out ----------------------------------------------------------------

void HUD::Draw()
{
    if (!owner) return;
    // The attract run replaces the whole read-out, corner emblem included.
    if (Game.state == GAME_STATE_ATTRACT) {
        DrawAttract();
        return;
    }
    if (!Game.multiplayer) {
        // Bowling has no single-player read-out here and gets just the corner.
        if (!Game.IsBowling()) DrawSingleScreen();
    } else {
        DrawSplitScreen();
    }
    DrawCorner();
}

void HUD::DrawAttract()
{
    COLOUR_ARGB white = FadeColour(COLOUR_ARGB(WHITE));
    // Placed by the whole screen rather than by rect. The Font call comes first in each print, so
    // the size is set before the text is drawn.
    Font(SIZE_60).PrintId(VECTOR2(ScreenWidth / 2, ATTRACT_TITLE_Y), TEXT_ATTRACT_TITLE, FRONT_LAYER, FONT_SHADOW | CENTRED,
                          white, VECTOR2(1, 1), 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
    Font(SIZE_15).PrintId(VECTOR2(ScreenWidth / 2, ScreenHeight - 52), TEXT_ATTRACT_HINT, FRONT_LAYER, CENTRED,
                          white, VECTOR2(1, 1), 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
}

void HUD::DrawSingleScreen()
{
    DrawPhysicsPickup();
    DrawLevelTime();
    DrawRunTimes();
    DrawSpeed();
    DrawGates();
    if (Game.type == GAME_TYPE_CAREER || Game.type == GAME_TYPE_ARCADE) DrawLives();
}

// The air brake's time left as a shrinking bar, else the anchors held.
void HUD::DrawPhysicsPickup()
{
    const float x = rect.x1 - 160, y = rect.y1 - 68;
    float t = owner->airBrakeTime;
    int anchors = owner->anchorCount;
    // Nothing held means no caption either.
    if (t <= 0 && anchors <= 0) return;
    Caption(TEXT_PHYSICS, x, y);
    float right = x + CaptionWidth(TEXT_PHYSICS) + 4;
    if (t > 0) {
        const SPRITE* bar = Overlays().GetSprite(SPRITE_AIR_BRAKE);
        float perPickup = GameConfig ? GameConfig->airBrakeTimePerPickup : 0.0f;
        // The bar's height and the time per pickup are both divisors below, so a zero in either
        // leaves the bar out. A missing config counts as zero.
        if (!bar || !(bar->height > 0) || !(perPickup > 0)) return;
        // The scale follows the time left. For a sprite 96 high, one full pickup gives 0.33 and
        // half of its time 0.165; dividing by the height keeps that length for other sprite sizes.
        OverlaySprite(SPRITE_AIR_BRAKE, right, y + 2, HUD_LAYER, 0.33f * 96.0f / bar->height * t / perPickup, 0.5f);
        return;
    }
    // One sprite per anchor, 8 apart, starting where the bar would.
    for (int i = 0; i < anchors; ++i) OverlaySprite(SPRITE_AIR_BRAKE, right + 8.0f * float(i), y + 2, HUD_LAYER, 0.33f, 0.5f);
}

bool HUD::LevelTimeCountsUp() const
{
    // The types listed here run without a limit and show the time used. The others count down from
    // the level's limit, and DrawLevelTime lets those blink.
    return Game.type == GAME_TYPE_LEVEL_SELECT || Game.type == GAME_TYPE_LEVEL_SELECT_2 ||
           Game.type == GAME_TYPE_TIME_ATTACK || Game.type == GAME_TYPE_CAREER || Game.type == GAME_TYPE_MULTI_5;
}

float HUD::LevelTimeShown() const
{
    if (LevelTimeCountsUp()) return owner->levelClock;
    // Held at 0 once the limit is passed, so no negative time is shown.
    return std::max(TimeLimit(owner) - owner->levelClock, 0.0f);
}

void HUD::DrawLevelTime()
{
    DrawTimeBox(LevelTimeShown(), rect.x0 + 36, !LevelTimeCountsUp());
}

// The level's clock in a red box, blinking red over its last ten seconds
// when it counts down.
void HUD::DrawTimeBox(float value, float valueX, bool countdown)
{
    const float x0 = rect.x0, y0 = rect.y0;
    DrawBox(x0, y0 + 20, x0 + 196, y0 + 42, RED_BOX.left, RED_BOX.fraction, RED_BOX.middle, RED_BOX.right);
    uint32_t colour = WHITE;
    // Blinks from 10 seconds down, and goes on at 0. A menu clock of 12.3 leaves 0.3 of the
    // half-second period, over 0.25, so the digits show; 12.1 leaves 0.1 and hides them.
    if (countdown && value <= COUNTDOWN_BLINK_FROM)
        colour = std::fmod(MenuController.clockB, BLINK_PERIOD) > BLINK_PERIOD / 2 ? BLINK_ON : BLINK_OFF;
    DrawTime(value, VECTOR2(valueX, y0 + 33), FadeColour(COLOUR_ARGB(colour)), &Font(SIZE_30), false);
    Caption(TEXT_TIME, x0 + 18, y0 + 46);
}

// The last run (time attack and the second level select) and the best.
void HUD::DrawRunTimes()
{
    const float x0 = rect.x0;
    float y = rect.y0 + 65;
    COLOUR_ARGB white = FadeColour(COLOUR_ARGB(WHITE));
    bool timeAttack = Game.type == GAME_TYPE_TIME_ATTACK;
    if (timeAttack || Game.type == GAME_TYPE_LEVEL_SELECT_2) {
        DrawBox(x0, y, x0 + 165, y + 16, RED_BOX.left, RED_BOX.fraction, RED_BOX.middle, RED_BOX.right);
        Caption(TEXT_LAST, x0 + 18, y + 1);
        DrawTime(timeAttack ? TimeAttack.lastTime : owner->lastTime, VECTOR2(x0 + 116, y + 11), white, &Font(SIZE_15),
                 false);
        // The best time moves down a row only when the last run's row was drawn.
        y += 20;
    }
    DrawBox(x0, y, x0 + 165, y + 16, YELLOW_BOX.left, YELLOW_BOX.fraction, YELLOW_BOX.middle, YELLOW_BOX.right);
    Caption(TEXT_BEST, x0 + 18, y + 1);
    if (timeAttack) {
        DrawTime(TimeAttack.bestTime, VECTOR2(x0 + 116, y + 11), white, &Font(SIZE_15), false);
    } else {
        // Entry 0 of the saved records for this type, theme and level. Time attack uses the best
        // held by its own series instead.
        const RECORD_ENTRY* record = SaveData.GetRecord(Game.type, Game.theme, Game.level, 0);
        DrawTime(record ? record->time : NO_TIME_SHOWN, VECTOR2(x0 + 110, y + 11), white, &Font(SIZE_15), false);
    }
}

// Whole km/h, each digit in a cell as wide as a "7", ending at the right
// edge.
void HUD::DrawSpeed()
{
    const float x1 = rect.x1, y0 = rect.y0;
    DrawBox(x1 - 195, y0 + 20, x1, y0 + 56, SPEED_BOX.left, SPEED_BOX.fraction, SPEED_BOX.middle, SPEED_BOX.right);
    char digits[16];
    // A speed that is not a number shows as 0 rather than converting
    // undefined.
    int kmh = speed >= 1.0f ? int(std::min(speed, 1e9f)) : 0;
    int n = std::snprintf(digits, sizeof digits, "%d", kmh);
    GAME_FONT& font = Font(SIZE_60);
    float cell = CellWidth(font, '7');
    // Digits are printed centred, so x is the centre of the first one. Three digits with a cell of
    // 20 stand at 60, 40 and 20 left of the edge. The cap of 1e9 above gives at most ten digits,
    // which fit the buffer.
    float x = x1 - float(n) * cell;
    COLOUR_ARGB colour = FadeColour(COLOUR_ARGB(SPEED_COLOUR));
    for (int i = 0; i < n; ++i, x += cell) {
        const char one[2] = {digits[i], '\0'};
        font.PrintString(VECTOR2(x, y0 + 36), one, HUD_LAYER, CENTRED, colour, VECTOR2(1, 1), 0.0f,
                         FONT_NO_CLIP, FONT_NO_CLIP);
    }
    Caption(TEXT_SPEED, x1 - 20, y0 + 60, FONT_ALIGN_RIGHT);
}

void HUD::DrawGates()
{
    const float x1 = rect.x1, y0 = rect.y0;
    int total = 0, passed = 0;
    // Counted afresh on each draw, so the numbers follow the gates without a stored count.
    CountGates(Game.currentLevel.gates, total, passed);
    DrawBox(x1 - 154, y0 + 78, x1 - 44, y0 + 94, SMALL_RED_BOX.left, SMALL_RED_BOX.fraction, SMALL_RED_BOX.middle,
            SMALL_RED_BOX.right);
    Caption(TEXT_GATES, x1 - 69, y0 + 78, FONT_ALIGN_RIGHT);
    OverlaySprite(SPRITE_SYMBOL, x1 - 64, y0 + 80, HUD_LAYER);
    Number("%d", passed, SIZE_30, x1 - 51, y0 + 80, FONT_ALIGN_CENTRE, NUMBER_LAYER);
    Number("/%d", total, SIZE_15, x1 - 31, y0 + 97, 0, NUMBER_LAYER);
}

void HUD::DrawLives()
{
    const float x = rect.x1 - 160, y = rect.y1 - 50;
    Caption(TEXT_LIVES, x, y);
    // The icons start after the measured caption, so a longer translation pushes them along
    // instead of running under them.
    float right = x + CaptionWidth(TEXT_LIVES) + 4;
    for (int i = 0; i < owner->lives; ++i) OverlaySprite(SPRITE_LIFE, right + 16.0f * float(i), y, HUD_LAYER);
}

void HUD::DrawSplitScreen()
{
    if (HasMatchClock()) DrawMatchTime();
    // Score mode 0 shows the points on the right. If that battle has no clock, the last branch
    // below adds the kills on the left; mode 1 and the ball game show their score on the right.
    if (Game.type == GAME_TYPE_MULTIPLAYER && Game.scoreMode == 0) DrawPoints();
    if ((Game.type == GAME_TYPE_MULTIPLAYER && Game.scoreMode == 1) || Game.type == GAME_TYPE_BALL_GAME)
        DrawScore(rect.x1);
    // Without a time limit the kills towards the target end the match: shown
    // where the clock would stand, beside the score on the right.
    else if (Game.BattleToKills()) DrawScore(rect.x0 + KILLS_BOX_RIGHT);
    if (owner->ammunition != 0) DrawAmmunition();
}

void HUD::DrawMatchTime()
{
    // Worked out like the match case of Countdown, so the digits and the sounds agree; a change to
    // one needs the other. The last argument makes the final ten seconds blink.
    DrawTimeBox(std::max(float(Game.matchMinutes) * 60.0f - owner->levelClock, 0.0f), rect.x0 + 30, true);
}

// Playing to the time limit: the score of the hits so far, the value the
// match is won by.
void HUD::DrawPoints()
{
    const float x1 = rect.x1, y0 = rect.y0;
    DrawBox(x1 - 227, y0 + 20, x1 - 32, y0 + 42, POINTS_BOX.left, POINTS_BOX.fraction, POINTS_BOX.middle,
            POINTS_BOX.right);
    RECTANGLE box;
    box.Set(x1 - 102, y0 + 46, x1 - 32, y0 + 68);
    Font(SIZE_15).PrintBoxId(box, TEXT_SCORE, HUD_LAYER, 0, FadeColour(COLOUR_ARGB(CAPTION)), VECTOR2(1, 1), 0.0f);
    // On the box's line, as the clock beside it.
    Number("%d", owner->score, SIZE_30, x1 - 36, y0 + 33, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, HUD_LAYER);
}

// Playing to a target: the match points (the kills, or the ball game's
// goals) against it, the value the match is won by; x1 is the right edge.
void HUD::DrawScore(float x1)
{
    // Everything is placed relative to x1, which lets the box move. With the kills in the clock's
    // place x1 is rect.x0 + 174, so the box runs from 30 to 130 right of the left edge.
    const float y0 = rect.y0;
    bool ballGame = Game.type == GAME_TYPE_BALL_GAME;
    DrawBox(x1 - 144, y0 + 8, x1 - 44, y0 + 24, SMALL_RED_BOX.left, SMALL_RED_BOX.fraction, SMALL_RED_BOX.middle,
            SMALL_RED_BOX.right);
    Caption(ballGame ? TEXT_GOALS : TEXT_POINTS, x1 - 99, y0 + 8, FONT_ALIGN_CENTRE);
    OverlaySprite(SPRITE_SYMBOL, x1 - 64, y0 + 10, HUD_LAYER);
    Number("%d", owner->matchPoints, SIZE_30, x1 - 51, y0 + 10, FONT_ALIGN_CENTRE, NUMBER_LAYER);
    // The ball game keeps its target in goalsToWin, the other matches in targetScore.
    Number("/%d", ballGame ? Game.goalsToWin : Game.targetScore, SIZE_15, x1 - 31, y0 + 27, 0, NUMBER_LAYER);
}

void HUD::DrawAmmunition()
{
    // The symbol goes on a layer of its own, apart from the number printed beside it.
    OverlaySprite(SPRITE_SYMBOL, rect.x0 + 80, rect.y1 - 60, SPRITE_BACK_LAYER);
    Number("%d", owner->ammunition, SIZE_30, rect.x0 + 100, rect.y1 - 57, FONT_ALIGN_CENTRE, NUMBER_LAYER);
}

// The emblem, and in split screen the health gauge.
void HUD::DrawCorner()
{
    const float x1 = rect.x1, y1 = rect.y1;
    OverlaySprite(SPRITE_CORNER, x1 - 40, y1 - 50, HUD_LAYER);
    if (Game.multiplayer != 1) return;
    OverlaySprite(SPRITE_GAUGE_FRAME, x1 - 160, y1 - 32, SPRITE_BACK_LAYER);
    const SPRITE* bar = Overlays().GetSprite(SPRITE_GAUGE_BAR);
    if (!bar) return;
    // Held between 0 and 1 so that the bar cannot outgrow its frame or turn inside out.
    float g = Clamp(owner->shownHealth, 0.0f, 1.0f);
    RECTANGLE stretched;
    // The bar is squeezed from the right: at a health of 0.5 a sprite 100 wide is drawn 50 wide.
    // It starts 3 inside the frame's corner on both axes.
    stretched.Set(x1 - 157, y1 - 29, x1 - 157 + g * bar->width, y1 - 29 + bar->height);
    Overlays().Draw(SPRITE_GAUGE_BAR, stretched, HUD_LAYER, FadeColour(COLOUR_ARGB(WHITE)));
}

// ---- pieces ----------------------------------------------------------------------

void HUD::DrawBox(float x0, float y0, float x1, float y1, uint32_t left, float fraction, uint32_t middle,
                  uint32_t right)
{
    RECTANGLE box;
    box.Set(x0, y0, x1, y1);
    // The three colours are faded separately, so the gradient keeps its shape while the box fades
    // in.
    USER_INTERFACE::DrawGradientRect(box, BOX_LAYER, FadeColour(COLOUR_ARGB(left)), fraction,
                                     FadeColour(COLOUR_ARGB(middle)), FadeColour(COLOUR_ARGB(right)));
}

void HUD::Caption(int id, float x, float y, int style, int layer)
{
    Font(SIZE_15).PrintId(VECTOR2(x, y), id, layer, style, FadeColour(COLOUR_ARGB(CAPTION)), VECTOR2(1, 1), 0.0f,
                          FONT_NO_CLIP, FONT_NO_CLIP);
}

float HUD::CaptionWidth(int id) const
{
    // Measures with the font Caption prints in, but takes it directly, so CurrentFontSize is left
    // alone.
    return Width(MenuController.fonts[FONT_15], StringTable.GetString(id));
}

void HUD::Number(const char* format, int value, int font, float x, float y, int style, int layer)
{
    char text[16];
    // The format must take exactly one int. The longest result of the formats used here, a slash
    // with a ten-digit negative number, is 12 characters and fits.
    std::snprintf(text, sizeof text, format, value);
    Font(font).PrintString(VECTOR2(x, y), text, layer, style, FadeColour(COLOUR_ARGB(WHITE)), VECTOR2(1, 1), 0.0f,
                           FONT_NO_CLIP, FONT_NO_CLIP);
}

void HUD::OverlaySprite(int index, float x, float y, int layer, float scaleX, float scaleY)
{
    Overlays().DrawRotated(index, VECTOR2(x, y), layer, FadeColour(COLOUR_ARGB(WHITE)), VECTOR2(scaleX, scaleY), 0.0f);
}
