/*
 * Runs the two time attack screens. The set-up screen edits a runner count, a theme and a level
 * through a wheel of rows; accept copies them into Game and TimeAttack and opens the game loader,
 * or on the results row pushes the second screen. That screen steps through the ranking tables in
 * TimeAttack, one theme and level at a time. Both read the controller's fade alpha as they draw,
 * so their parts fade or slide with the transition.
 */
#include "frontend/TimeAttackMenu.h"

#include "core/Maths.h"
#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/rules/TimeAttack.h"
#include "game/save/ArcadeLadder.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/sprites/Language.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr int ROW_TEXTS[TIME_ATTACK_ROWS] = {110, 74, 75, 80};
// The limits cover the three rows that hold a value. The results row has none, so it must not be
// used as an index here.
constexpr int32_t ROW_MIN[3] = {TIME_ATTACK_MIN_RUNNERS, 0, 0};
constexpr int32_t ROW_MAX[3] = {TIME_ATTACK_RUNNERS, TIME_ATTACK_THEMES - 1, TIME_ATTACK_LEVELS - 1};
constexpr int HEADING_TEXT = 58;
constexpr int RESULTS_HEADING_TEXT = 118;
constexpr int DIFFICULTY_TEXT = 62;
constexpr int THEME_NAME_TEXT = 64;
constexpr int GAME_TYPE_TEXT = 19;
constexpr int FOOTER_BACK_TEXT = 72;
constexpr int FOOTER_ACCEPT_TEXT = 73;
constexpr int THEME_PICTURE_SPRITE = 13;
constexpr int PIP_FILLED_SPRITE = 31;
constexpr int PIP_EMPTY_SPRITE = 32;
constexpr int PLACE_SPRITE = 10;
constexpr int NAME_PLATE_SPRITE = 29;
// A runner's name plate, and the name on it as far in from either end.
constexpr float NAME_PLATE_X = 92.0f, NAME_X = 107.0f;
constexpr int TIME_PLATE_SPRITE = 30;
constexpr float LEFT_ANGLE = 4.712389f;
constexpr float SLIDE = 440.0f;
constexpr uint32_t GREY = 0x00808080;
constexpr int GERMAN_TABLE = 2; // the language table's slot
// The German wheel stands further left, its arrows over the end of the
// highlight bar (layer 15): they are drawn in front of it.
constexpr int WHEEL_ARROW_LAYER = 14;
constexpr float LEVEL_CELLS_X = 40.0f, LEVEL_CELLS_Y = 118.0f, LEVEL_CELL_STEP = 52.0f;
constexpr float LEVEL_LEFT_ARROW_X = 26.0f, LEVEL_RIGHT_ARROW_X = 358.0f, LEVEL_ARROWS_Y = 138.0f;
// The results table's entry stands to the right of the heading, where the
// set-up screen shows its preview; the time plates end short of the edge.
constexpr float ENTRY_X = 414.0f;
constexpr float ENTRY_LEFT_ARROW_X = 398.0f, ENTRY_RIGHT_ARROW_X = 626.0f, ENTRY_ARROWS_Y = 114.0f;
constexpr float TIME_PLATE_WIDEN = 0.75f;

// Puts the alpha in the top byte over a fixed grey: 0.5 gives 127, so the colour is 0x7F808080.
// The alpha must lie in 0 to 1 to fit the byte.
COLOUR_ARGB Greyed(float a) { return COLOUR_ARGB((uint32_t(a * 255.0f) << 24) | GREY); }

// An arrow at rest starts at MENU_ARROW_FLASH; one that is still flashing when pressed again is
// set to the peak value instead.
void FlashArrow(MENU_ARROW& arrow) { arrow.flash = arrow.flash == 0.0f ? MENU_ARROW_FLASH : MENU_ARROW_FLASH_PEAK; }

// Goes from a player index to that player's profile and then to its name. Either index out of
// range gives an empty string, so a ranking whose player is no longer there prints no name.
const char* ProfileNameOf(int player)
{
    if (player < 0 || player >= Game.players.count) return "";
    int profile = Game.players[player]->GetProfile();
    if (profile < 0 || profile >= SAVE_PROFILES) return "";
    return SaveData.profiles[profile].name;
}

// The theme's name on a band under its picture.
void DrawThemeName(int theme, float x0, float y0, float x1, float y1, float a)
{
    // The band is on layer 14 and the name on 13, in front of it. The name is centred on the
    // band's midpoint, and its text id counts up from the first theme: theme 2 uses 66.
    const VECTOR2 from = Layout(x0, y0), to = Layout(x1, y1);
    USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, 14, NameStrip(a));
    PrintTextId(FONT_15B, (x0 + x1) / 2.0f, (y0 + y1) / 2.0f, THEME_NAME_TEXT + theme, 13,
                FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, FadedWhite(a));
}

} // namespace

void FormatRankedTime(char* out, int size, float seconds)
{
    // Written as a negated less-than so that a value that is not a number also counts as an empty
    // place and never reaches the integer conversions below.
    if (!(seconds < TIME_ATTACK_NO_TIME)) {
        std::snprintf(out, size_t(size), "-'--\"--");
        return;
    }
    if (seconds == TIME_ATTACK_FAILED) {
        std::snprintf(out, size_t(size), "Fail");
        return;
    }
    // Each part is cut off, not rounded: 83.456 seconds gives 1 minute, 83 % 60 = 23 seconds and
    // 45 hundredths, printed as 1'23"45.
    const int minutes = int(seconds / 60.0f);
    const int wholeSeconds = int(seconds) % 60;
    const int hundredths = int(std::fmod(seconds * 100.0f, 100.0f));
    std::snprintf(out, size_t(size), "%d'%02d\"%02d", minutes, wholeSeconds, hundredths);
}

void MENU_TIMEATTACK1::Activate()
{
    Game.tournament = 0;
    row = TA_ROW_RUNNERS;
    openingResults = false;
    players = TIME_ATTACK_MIN_RUNNERS;
    // Starts from the theme and level last set in Game. If either is outside the time attack table
    // both fall back to 0, because they index pictures, names and results.
    const bool inTable = Game.theme >= 0 && Game.theme < TIME_ATTACK_THEMES && Game.level >= 0 &&
                         Game.level < TIME_ATTACK_LEVELS;
    theme = inTable ? Game.theme : 0;
    level = inTable ? Game.level : 0;
    upArrow.angle = 0.0f;
    downArrow.angle = PI;
    upArrow.layer = downArrow.layer = WHEEL_ARROW_LAYER;
    leftArrow.angle = LEFT_ANGLE;
    rightArrow.angle = PI / 2.0f;
    TimeAttack.status = 0;
}

// Returns a reference, so that Update can change the selected row's field in place. The results
// row would fall through to the level, so callers must rule it out first.
int32_t& MENU_TIMEATTACK1::Value()
{
    return row == TA_ROW_RUNNERS ? players : row == TA_ROW_THEME ? theme : level;
}

void MENU_TIMEATTACK1::Update(bool isActive, float dt)
{
    // While another screen is on top or a fade runs, only the background is kept up.
    // openingResults keeps its value through this, which lets Draw fade the wheel's arrows for the
    // whole transition.
    if (!isActive) {
        if (MenuController.GetFadeAlpha() > 0.0f) MenuBackground = 1;
        return;
    }
    openingResults = false;
    for (MENU_ARROW* arrow : {&upArrow, &downArrow, &leftArrow, &rightArrow}) CountDownFlash(*arrow, dt);
    GameInput.SetNumPlayers(1);
    // The wheel moves before the value is read, so a left or right press in the same frame acts on
    // the newly selected row.
    StepWheel(row, TIME_ATTACK_ROWS, upArrow, downArrow);

    if (row != TA_ROW_RESULTS) {
        int32_t& value = Value();
        // Left and right are handled in turn, and each is checked against the value as it then
        // stands. Values stop at their limits and do not wrap: with players at its maximum, right
        // only plays the back sound.
        for (int direction : {-1, +1}) {
            if (!GameInput.Pressed(direction < 0 ? GAME_ACTION_LEFT : GAME_ACTION_RIGHT)) continue;
            const bool refused = direction < 0 ? value <= ROW_MIN[row] : value >= ROW_MAX[row];
            if (refused) {
                MenuController.PlaySound(MENU_SOUND_BACK);
                continue;
            }
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            (direction < 0 ? leftArrow : rightArrow).Flash();
            value += direction;
        }
    }

    if (GameInput.Pressed(GAME_ACTION_BACK)) {
        // Leaving stands the runners down. The loop is bounded by both the runner limit and the
        // players that exist.
        for (int i = 0; i < TIME_ATTACK_RUNNERS && i < Game.players.count; ++i) Game.players[i]->active = false;
        MenuController.Back(FADE_BACKGROUND);
        MenuController.PlaySound(MENU_SOUND_BACK);
        return;
    }
    if (!GameInput.Pressed(GAME_ACTION_ACCEPT)) return;
    if (row == TA_ROW_RESULTS) {
        openingResults = true;
        MenuController.Push(new MENU_TIMEATTACK2, FADE_BACKGROUND);
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        return;
    }
    TimeAttack.playerCount = players;
    // A locked theme can be selected and looked at, with its preview in grey, but it cannot start
    // a series.
    if (!SaveData.IsFirstRowUnlocked(theme)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        return;
    }
    StartSeries();
}

// Copies the choices into Game, starts the series and opens the loader. Game.playerCount is taken
// from TimeAttack after the series has started, not from the menu's own field. Input is set to a
// single player, with player 0 selected, whatever the number of runners.
void MENU_TIMEATTACK1::StartSeries()
{
    Game.theme = theme;
    Game.level = level;
    Game.currentPlayer = 0;
    if (Game.players.count > 0) Game.players[0]->active = true;
    TimeAttack.StartSeries(players, theme, level);
    Game.playerCount = TimeAttack.playerCount;
    GameInput.SetNumPlayers(1);
    GameInput.SelectPlayer(Game.currentPlayer);
    // The 1 reaches the game loader as its freeModels flag.
    OpenScreen(SCREEN_GAME_LOADER, FADE_BLACK, 1);
    MenuController.PlaySound(MENU_SOUND_ACCEPT);
}

void MENU_TIMEATTACK1::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    const bool open = SaveData.IsFirstRowUnlocked(theme);
    const COLOUR_ARGB preview = open ? faded : Greyed(a);
    const bool german = StringTable.current == GERMAN_TABLE;

    PrintTextId(FONT_60, 7.0f, 46.0f, HEADING_TEXT, 14, 0, faded);
    DrawMenuSprite(THEME_PICTURE_SPRITE + theme, 414.0f, 66.0f, 15, preview);
    // The preview names the theme: its picture and its number.
    DrawLevelBox(587.0f, 136.0f, theme, CHOSEN_LEVEL_BOX_SPRITE, FONT_30B, 14, 13, preview);

    MENU_WHEEL wheel;
    // The German wheel moves 20 units left and has a bar 1.2 times as wide.
    wheel.x0 = german ? 407.0f : 427.0f;
    wheel.y0 = 195.0f;
    wheel.barWiden = german ? 1.2f : 1.0f;
    wheel.count = TIME_ATTACK_ROWS;
    wheel.selection = row;
    wheel.textIds = ROW_TEXTS;
    wheel.upArrow = &upArrow;
    wheel.downArrow = &downArrow;
    // The arrows stand opaque, and fade with the screen only as the results
    // table takes its place.
    wheel.arrowColour = openingResults ? faded : OpaqueWhite();
    DrawWheel(wheel, a);

    switch (row) {
    case TA_ROW_RUNNERS:
        for (int n = TIME_ATTACK_MIN_RUNNERS; n <= TIME_ATTACK_RUNNERS; ++n) {
            // The boxes stand 80 apart, starting with the smallest runner count at x 100, so the
            // next count is at 180.
            const float x = 100.0f + 80.0f * float(n - TIME_ATTACK_MIN_RUNNERS), y = 258.0f;
            const bool chosen = n == players;
            DrawMenuSprite(chosen ? CHOSEN_LEVEL_BOX_SPRITE : LEVEL_BOX_SPRITE, x, y, 15, faded, 1.5f);
            char digit[4];
            std::snprintf(digit, sizeof digit, "%d", n);
            PrintText(chosen ? FONT_30 : FONT_30B, x + 36.0f, y + 30.0f, digit, 14, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE,
                      faded);
        }
        // An arrow shows only while the value can still move that way, matching the limits Update
        // enforces. The theme and level rows follow the same rule.
        if (players > TIME_ATTACK_MIN_RUNNERS) PlaceArrow(leftArrow, 90.0f, 288.0f, a);
        if (players < TIME_ATTACK_RUNNERS) PlaceArrow(rightArrow, 335.0f, 288.0f, a);
        break;
    case TA_ROW_THEME:
        DrawMenuSprite(THEME_PICTURE_SPRITE + theme, 153.0f, 228.0f, 15, faded);
        DrawThemeName(theme, 153.0f, 332.0f, 353.0f, 346.0f, a);
        if (theme > 0) PlaceArrow(leftArrow, 133.0f, 278.0f, a);
        if (theme < TIME_ATTACK_THEMES - 1) PlaceArrow(rightArrow, 373.0f, 278.0f, a);
        break;
    case TA_ROW_LEVEL:
        // One row between the heading and the highlight bar: a grid of two
        // would run into the heading's letters.
        for (int l = 0; l < TIME_ATTACK_LEVELS; ++l)
            DrawLevelCell(LEVEL_CELLS_X + LEVEL_CELL_STEP * float(l), LEVEL_CELLS_Y, l, l == level, 15, 14, faded);
        if (level > 0) PlaceArrow(leftArrow, LEVEL_LEFT_ARROW_X, LEVEL_ARROWS_Y, a);
        if (level < TIME_ATTACK_LEVELS - 1) PlaceArrow(rightArrow, LEVEL_RIGHT_ARROW_X, LEVEL_ARROWS_Y, a);
        PrintTextId(FONT_15, 277.0f, 258.0f, DIFFICULTY_TEXT, 15, FONT_ALIGN_CENTRE, faded);
        // The first DifficultyOf pips are filled and the rest empty: a difficulty of 3 fills those
        // at x 220, 240 and 260.
        for (int i = 0; i < DIFFICULTY_PIPS; ++i)
            DrawMenuSprite(i < DifficultyOf(theme, level) ? PIP_FILLED_SPRITE : PIP_EMPTY_SPRITE,
                           220.0f + 20.0f * float(i), 230.0f, 15, faded);
        break;
    default: break;
    }

    DrawSelectedLabel(ROW_TEXTS[row], a);

    DrawFooterStrip(a);
    const int flags = FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE;
    PrintTextId(FONT_15, 50.0f, 439.0f, GAME_TYPE_TEXT + Game.type, 14, FONT_ALIGN_MIDDLE, OpaqueWhite());
    const bool accepts = open && (row != TA_ROW_RESULTS || TimeAttack.seriesCount != -1);
    if (accepts) {
        PrintTextId(FONT_15, 480.0f, 439.0f, FOOTER_BACK_TEXT, 14, flags, OpaqueWhite());
        PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_ACCEPT_TEXT, 14, flags, OpaqueWhite());
    } else {
        PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_BACK_TEXT, 14, flags, OpaqueWhite());
    }
}

void MENU_TIMEATTACK2::Activate()
{
    leftArrow.angle = LEFT_ANGLE;
    rightArrow.angle = PI / 2.0f;
}

// Uses the same background as the set-up screen, so it stays the same between the two.
void MENU_TIMEATTACK2::LoadAtBlack() { MenuBackground = 1; }

void MENU_TIMEATTACK2::Update(bool isActive, float dt)
{
    if (!isActive) return;
    CountDownFlash(leftArrow, dt);
    CountDownFlash(rightArrow, dt);
    // Theme and level are treated as one running number, so a single pair of buttons walks the
    // whole table and only its first and last entries refuse a step. The number is taken once,
    // before either press is handled.
    const int entry = theme * TIME_ATTACK_LEVELS + level;
    if (GameInput.Pressed(GAME_ACTION_LEFT)) {
        if (entry > 0) {
            // Going below level 0 moves to the last level of the theme before. The entry > 0 test
            // guarantees that there is one.
            if (--level < 0) {
                level = TIME_ATTACK_LEVELS - 1;
                --theme;
            }
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            FlashArrow(leftArrow);
        } else {
            MenuController.PlaySound(MENU_SOUND_BACK);
        }
    }
    if (GameInput.Pressed(GAME_ACTION_RIGHT)) {
        if (entry < TIME_ATTACK_ENTRIES - 1) {
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            FlashArrow(rightArrow);
            // Going past the last level moves to level 0 of the next theme.
            if (++level > TIME_ATTACK_LEVELS - 1) {
                level = 0;
                ++theme;
            }
        } else {
            MenuController.PlaySound(MENU_SOUND_BACK);
        }
    }
    if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        MenuController.Back(FADE_BACKGROUND);
    }
}

void MENU_TIMEATTACK2::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    // Falls from 440 to 0 as the screen fades in: at alpha 0.25 it is 330. It is subtracted from
    // the name plates and added to the time plates, so they come in from opposite sides.
    const float slide = (1.0f - a) * SLIDE;
    PrintTextId(FONT_60, 7.0f, 46.0f, RESULTS_HEADING_TEXT, 14, 0, faded);
    PlaceArrow(leftArrow, ENTRY_LEFT_ARROW_X, ENTRY_ARROWS_Y, a);
    PlaceArrow(rightArrow, ENTRY_RIGHT_ARROW_X, ENTRY_ARROWS_Y, a);

    // Only the picture turns grey for a locked theme; its name and level number keep the normal
    // colour.
    DrawMenuSprite(THEME_PICTURE_SPRITE + theme, ENTRY_X, 60.0f, 15,
                   SaveData.IsFirstRowUnlocked(theme) ? faded : Greyed(a));
    DrawThemeName(theme, ENTRY_X, 164.0f, ENTRY_X + 200.0f, 178.0f, a);
    DrawLevelBox(ENTRY_X + 173.0f, 130.0f, level, CHOSEN_LEVEL_BOX_SPRITE, FONT_30B, 14, 13, faded);

    const TIME_ATTACK_RESULT* entry = TimeAttack.Entry(theme, level);
    // A null entry ends the loop at once, leaving the heading and preview with no rows. Otherwise
    // one row is drawn for each place, 42 units apart: the third is at y 269.
    for (int i = 0; i < TIME_ATTACK_RUNNERS && entry; ++i) {
        const float y = 185.0f + 42.0f * float(i);
        DrawMenuSprite(PLACE_SPRITE, 40.0f, y, 15, faded);
        char text[32];
        std::snprintf(text, sizeof text, "%d", i + 1);
        PrintText(FONT_30, 62.0f, y + 20.0f, text, 14, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded);
        // The name starts 15 units inside the plate (107 - 92), so the width it must fit is the
        // plate's width less 30. A negative player leaves the plate blank.
        DrawMenuSprite(NAME_PLATE_SPRITE, NAME_PLATE_X - slide, y + 4.0f, 15, OpaqueWhite());
        // A name of wide letters is drawn smaller to stay on its plate.
        if (entry->players[i] >= 0)
            PrintTextFitted(FONT_30B, NAME_X - slide, y + 4.0f, ProfileNameOf(entry->players[i]),
                            MenuSpriteWidth(NAME_PLATE_SPRITE) - 2.0f * (NAME_X - NAME_PLATE_X), 14, 0, OpaqueWhite());
        DrawMenuSprite(TIME_PLATE_SPRITE, 390.0f + slide, y + 4.0f, 15, OpaqueWhite(), TIME_PLATE_WIDEN);
        // The buffer that held the place number is reused, which is fine because that number has
        // already been printed.
        FormatRankedTime(text, sizeof text, entry->times[i]);
        PrintText(FONT_30, 436.0f + slide, y + 4.0f, text, 12, FONT_SHADOW, OpaqueWhite());
    }

    DrawFooterStrip(a);
    PrintTextId(FONT_15, 50.0f, 439.0f, GAME_TYPE_TEXT + Game.type, 14, FONT_ALIGN_MIDDLE, OpaqueWhite());
    PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_BACK_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, OpaqueWhite());
}
