/*
 * Leads from the choice of a mode to the game loader through three stacked screens: the mode menu,
 * the match settings and the optional tournament settings. Most choices go straight into Game or
 * SaveData, while the arena and tournament length wait in their screen until the start. The
 * screens share the helpers below, and their Updates run alike: leave if inactive, move the wheel,
 * step the selected value, then look at accept and last at back. Starting saves the old theme and
 * level, sets new ones, clears counters, pops the menus and opens the loader, in that order.
 */
#include "frontend/MultiplayerMenu.h"

#include "core/Maths.h"
#include "frontend/NameEntry.h"
#include "frontend/ProfileSelect.h"
#include "frontend/ScreenRegistry.h"
#include "frontend/TimeAttackMenu.h"
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/SystemFont.h"
#include "ui/UserInterface.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr int32_t MODE_ITEMS[] = {MP_ITEM_TIME_ATTACK, MP_ITEM_BALL_GAME, MP_ITEM_BATTLE, 76, 77, 78, 79};
constexpr int NAME_ITEMS = 4;
// Angles are in radians: three quarters of a turn for left, a quarter for right. The down arrows
// get PI, half a turn.
constexpr float LEFT_ANGLE = 4.712389f;
constexpr float RIGHT_ANGLE = 1.5707964f;
constexpr int SIDE_PANEL_SPRITE = 4;
constexpr float PANEL_SLIDE = 390.0f;
constexpr float WHEEL_X = 427.0f, WHEEL_Y = 195.0f;
constexpr float VALUE_X = 210.0f, VALUE_Y = 298.0f;
constexpr float VALUE_LEFT_X = 147.0f, VALUE_RIGHT_X = 270.0f;
// A value wider than this is drawn smaller.
constexpr float VALUE_WIDTH = 300.0f;
// The battle's two scorings side by side under the side panel, the chosen
// one on a strip; each kept inside the strip.
constexpr float MODE_LEFT_X = 110.0f, MODE_RIGHT_X = 290.0f;
// The strips run from 25 to 195 and from 205 to 375, which leaves 10 units between them. Text may
// take 164 of the 170, so 3 stay free at either end.
constexpr float MODE_HALF_WIDTH = 85.0f, MODE_TEXT_WIDTH = 2.0f * MODE_HALF_WIDTH - 6.0f;
// A player's name under the mode screen's wheel, centred and at most as wide
// as the room left of the middle.
constexpr float NAME_X = 100.0f, NAME_WIDTH = 2.0f * (NAME_X - 12.0f);
constexpr int FOOTER_MODE_TEXT = 51;
constexpr int FOOTER_BACK_TEXT = 72;
constexpr int FOOTER_ACCEPT_TEXT = 73;
constexpr int TOURNAMENT_HEADING = 90;
// A note beside the heading (the mode, the scoring) against the right edge,
// clear of a long heading.
constexpr float NOTE_X = 624.0f, NOTE_Y = 60.0f;
constexpr int NO_LIMIT_TEXT = 95;
// The minutes are stored in Game just as they are stepped, and the top step is drawn as words for
// no limit. If the two constants parted, the menu would promise no limit while the game counted
// one.
static_assert(MATCH_MINUTES_MAX == NO_MATCH_LIMIT, "the last step of the minutes is the game's no-limit");
constexpr int RANDOM_ARENA_TEXT = 100;
constexpr int ARENAS_IN_ORDER_TEXT = 101;
constexpr int TIME_LIMIT_TEXT = 107;
constexpr int SCORE_LIMIT_TEXT = 108;
constexpr int WEAPONS_ON_TEXT = 97;
constexpr int WEAPONS_OFF_TEXT = 98;
constexpr int ARENA_LABEL_TEXT = 249;
constexpr int DESCRIPTION_TEXT = 448;
constexpr float DESCRIPTION_MARGIN = 16.0f, DESCRIPTION_TOP = 360.0f, DESCRIPTION_BOTTOM = 380.0f;
constexpr int PLAYER_BOX_SPRITE = 10;
// Below the heading's descenders.
constexpr float PLAYER_BOXES_Y = 120.0f;
constexpr int CHOSEN_PLAYER_BOX_SPRITE = 11;
constexpr int SLOT_PICTURE_SPRITE = 57;
constexpr int BALL_GAME_THEME = 8;
constexpr int BATTLE_THEME = 9;
constexpr int MOST_PLAYERS_NEEDED = 1; // a match needs more players than this
// Colour bits without alpha, which Grey80 adds; 0xCC is 204, or 80 percent of 255.
constexpr uint32_t GREY_80 = 0x00CCCCCC;

// The alpha must lie in 0..1 to fit the top byte. At 0.5 it becomes 127, giving 0x7FCCCCCC.
COLOUR_ARGB Grey80(float a) { return COLOUR_ARGB((uint32_t(a * 255.0f) << 24) | GREY_80); }

// A move or its analog twin. Both presses are taken, so that a twin pressed
// in the same frame does not act again on a later one.
bool EitherPressed(int action, int twin)
{
    // Both calls stand on their own lines because || would skip the second one whenever the first
    // is true.
    const bool pressed = GameInput.Pressed(action);
    const bool twinPressed = GameInput.Pressed(twin);
    return pressed || twinPressed;
}

// The moves the three screens share: up and down with their analog twins.
bool Up() { return EitherPressed(GAME_ACTION_UP, GAME_ACTION_ANALOG_UP); }
bool Down() { return EitherPressed(GAME_ACTION_DOWN, GAME_ACTION_ANALOG_DOWN); }
bool Left() { return EitherPressed(GAME_ACTION_LEFT, GAME_ACTION_ANALOG_LEFT); }
bool Right() { return EitherPressed(GAME_ACTION_RIGHT, GAME_ACTION_ANALOG_RIGHT); }

void Flash(MENU_ARROW& arrow) { arrow.Flash(); }

// Up and down over a list that wraps; true when either moved.
void MoveSelection(int32_t& selection, int count, MENU_ARROW& up, MENU_ARROW& down)
{
    // Both directions are tried in one frame, so up and down together cancel out, though both
    // arrows flash.
    for (int direction : {-1, +1}) {
        if (!(direction < 0 ? Up() : Down())) continue;
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        Flash(direction < 0 ? up : down);
        selection += direction;
    }
    // The remainder of a negative number is negative in C++, hence the added count. With 7 items,
    // up from 0 gives -1, then 6; down from 6 gives 7, then 0. An empty list is skipped, as the
    // remainder by zero is undefined.
    if (count > 0) selection = ((selection % count) + count) % count;
}

// Left and right on a value within min..max: refused at the ends.
void StepValue(int32_t& value, int32_t min, int32_t max, MENU_ARROW& left, MENU_ARROW& right)
{
    for (int direction : {-1, +1}) {
        if (!(direction < 0 ? Left() : Right())) continue;
        // The comparisons also cover a value already outside the range: it can't go further out,
        // but it can be stepped back in.
        const bool refused = direction < 0 ? value <= min : value >= max;
        if (refused) {
            MenuController.PlaySound(MENU_SOUND_BACK);
            // Only this direction is dropped; a press the other way in the same frame still
            // counts.
            continue;
        }
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        Flash(direction < 0 ? left : right);
        value += direction;
    }
}

// Each of the three Updates calls this first and must return on true, before it takes a press
// meant for the screen in front.
bool Inactive(bool isActive)
{
    if (isActive) return false;
    if (MenuController.GetFadeAlpha() > 0.0f) MenuBackground = 1;
    return true;
}

// The result lets the caller undo its own state after leaving, as the match settings do with
// Game.tournament.
bool Backed()
{
    if (!GameInput.Pressed(GAME_ACTION_BACK)) return false;
    MenuController.PlaySound(MENU_SOUND_BACK);
    MenuController.Back(FADE_BACKGROUND);
    return true;
}

// The parts the three screens draw alike: the heading, the highlight bar
// with the selected item, the wheel and the footer.
void DrawCommon(int heading, const int32_t* items, int count, int selection, MENU_ARROW& up, MENU_ARROW& down,
                bool accepts, int footerLeft)
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    // A heading of -1 prints nothing, for the screen that has a side panel in its place.
    if (heading >= 0) PrintTextId(FONT_60, 7.0f, 46.0f, heading, 14, 0, faded);
    DrawSelectedLabel(count > 0 ? items[selection] : -1, a);
    MENU_WHEEL wheel;
    wheel.x0 = WHEEL_X;
    wheel.y0 = WHEEL_Y;
    wheel.count = count;
    wheel.selection = selection;
    wheel.textIds = items;
    wheel.upArrow = &up;
    wheel.downArrow = &down;
    DrawWheel(wheel, a);
    DrawFooterStrip(a);
    if (footerLeft >= 0)
        PrintTextId(FONT_15, 50.0f, 439.0f, footerLeft, 14, FONT_ALIGN_MIDDLE, OpaqueWhite());
    const int flags = FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE;
    // The back caption takes the right-hand place when accept has no effect, and moves left to 480
    // to make room when it has one.
    if (accepts) {
        PrintTextId(FONT_15, 480.0f, 439.0f, FOOTER_BACK_TEXT, 14, flags, OpaqueWhite());
        PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_ACCEPT_TEXT, 14, flags, OpaqueWhite());
    } else {
        PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_BACK_TEXT, 14, flags, OpaqueWhite());
    }
}

// A value in the middle of a panel with its arrows where a move is possible,
// clear of the value however wide its words are in the language.
void DrawValue(const char* text, bool canLeft, bool canRight, MENU_ARROW& left, MENU_ARROW& right)
{
    const float a = MenuController.GetFadeAlpha();
    PrintTextFitted(FONT_30, VALUE_X, VALUE_Y, text, VALUE_WIDTH, 14, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW,
                    FadedWhite(a));
    // A null pointer stands for an arrow that must not show. The width is capped because a wider
    // text was shrunk to fit: 340 counts as 300, otherwise the arrows would stand too far out.
    PlaceValueArrows(canLeft ? &left : nullptr, canRight ? &right : nullptr, VALUE_X, VALUE_Y,
                     std::min(TextWidth(FONT_30, text), VALUE_WIDTH), VALUE_LEFT_X, VALUE_RIGHT_X, a);
}

void DrawValueId(int id, bool canLeft, bool canRight, MENU_ARROW& left, MENU_ARROW& right)
{
    DrawValue(StringTable.GetString(id), canLeft, canRight, left, right);
}

// The limits decide which arrows show: with a range of 1 to 5, 1 gets just the right arrow, 3 both
// and 5 just the left. They do not clamp the printed value.
void DrawNumber(int value, int min, int max, MENU_ARROW& left, MENU_ARROW& right)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    DrawValue(text, value > min, value < max, left, right);
}

// The wheel items' text ids serve as headings too, so the heading reads the same as the item that
// led here.
int ModeHeading()
{
    return Game.type == GAME_TYPE_BALL_GAME ? MP_ITEM_BALL_GAME : MP_ITEM_BATTLE;
}

// The wins are left out on purpose of this list's scope: the match settings constructor zeroes
// those itself.
void ClearMatchCounters(PLAYER& p)
{
    p.score = 0;
    p.matchPoints = 0;
    p.totalPoints = 0;
    p.totalScore = 0;
}

} // namespace

// Any type other than the battle gets the ball game's count, so Game.type must be set before this
// is asked. The tournament screen uses it both for the range of choices and to tell arenas from
// the two special choices.
int ArenaCount(int gameType)
{
    return gameType == GAME_TYPE_MULTIPLAYER ? BATTLE_ARENAS : BALL_GAME_ARENAS;
}

MENU_MULTIPLAYER::MENU_MULTIPLAYER()
{
    leftArrow.angle = LEFT_ANGLE;
    rightArrow.angle = RIGHT_ANGLE;
    downArrow.angle = PI;
    itemCount = int32_t(sizeof MODE_ITEMS / sizeof MODE_ITEMS[0]);
    for (int i = 0; i < itemCount; ++i) items[i] = MODE_ITEMS[i];
}

void MENU_MULTIPLAYER::Update(bool isActive, float dt)
{
    if (Inactive(isActive)) return;
    for (MENU_ARROW* arrow : {&leftArrow, &rightArrow, &upArrow, &downArrow}) CountDownFlash(*arrow, dt);
    MoveSelection(selection, itemCount, upArrow, downArrow);
    // Read after the move, so that left, right and accept in this frame act on the item just
    // reached.
    const int32_t item = items[selection];
    // The scoring is changed on the battle item itself: 0 is the time limit, 1 the score limit.
    // The settings screen builds its list from it.
    if (item == MP_ITEM_BATTLE) StepValue(Game.scoreMode, 0, 1, leftArrow, rightArrow);
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        switch (item) {
        case MP_ITEM_TIME_ATTACK:
            Game.type = GAME_TYPE_TIME_ATTACK;
            MenuController.Push(new MENU_TIMEATTACK1, FADE_BACKGROUND);
            break;
        case MP_ITEM_BALL_GAME:
            // The type has to be set before the new screen is made, because its constructor calls
            // BuildItems, which reads Game.type.
            Game.type = GAME_TYPE_BALL_GAME;
            MenuController.Push(new MENU_MULTIPLAYER1, FADE_BACKGROUND);
            break;
        case MP_ITEM_BATTLE:
            Game.type = GAME_TYPE_MULTIPLAYER;
            MenuController.Push(new MENU_MULTIPLAYER1, FADE_BACKGROUND);
            break;
        default:
            // The distance from the first name id is the player's index, 0 to 3. Other ids fall
            // through with nothing pushed.
            if (item >= MP_ITEM_NAME_1 && item < MP_ITEM_NAME_1 + NAME_ITEMS)
                MenuController.Push(new MENU_NAME_ENTRY(item - MP_ITEM_NAME_1, true), FADE_BACKGROUND);
            break;
        }
        // Accept goes before back: if both are pressed in one frame, back is not looked at here.
        return;
    }
    Backed();
}

void MENU_MULTIPLAYER::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    DrawMenuSprite(SIDE_PANEL_SPRITE, 8.0f - (1.0f - a) * PANEL_SLIDE, 8.0f, 15, OpaqueWhite());
    // The side panel stands where the other screens print their heading.
    DrawCommon(-1, items, itemCount, selection, upArrow, downArrow, true, FOOTER_MODE_TEXT);
    const int32_t item = items[selection];
    if (item == MP_ITEM_BATTLE) {
        for (int mode = 0; mode < 2; ++mode) {
            const float x = mode == 0 ? MODE_LEFT_X : MODE_RIGHT_X, y = 280.0f;
            if (mode == Game.scoreMode) {
                // The strip is 170 by 28 layout units around the text's middle; both corners go
                // through Layout before the fill.
                const VECTOR2 from = Layout(x - MODE_HALF_WIDTH, y - 14.0f), to = Layout(x + MODE_HALF_WIDTH, y + 14.0f);
                USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, 14, NameStrip(a));
            }
            // Smaller where the words of the language are too wide for the
            // strip behind the chosen one.
            const int id = mode == 0 ? TIME_LIMIT_TEXT : SCORE_LIMIT_TEXT;
            // Measured at full size, so the width on screen is this times size.
            const float width = TextWidth(FONT_30, StringTable.GetString(id));
            float size = mode == Game.scoreMode ? 0.6f : 0.5f;
            // A text 300 wide would take 180 at 0.6, over the 164 allowed, so its size drops to
            // about 0.547. At 0.5 it takes 150 and stays as it is.
            if (width * size > MODE_TEXT_WIDTH) size = MODE_TEXT_WIDTH / width;
            PrintTextId(FONT_30, x, y, id, 13, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW,
                        mode == Game.scoreMode ? FadedWhite(a) : Grey80(a), size);
        }
    } else if (item >= MP_ITEM_NAME_1 && item < MP_ITEM_NAME_1 + NAME_ITEMS) {
        // A name of wide letters is drawn smaller to stay on the screen.
        PrintTextFitted(FONT_30, NAME_X, 280.0f, PlayerProfile(item - MP_ITEM_NAME_1).name, NAME_WIDTH, 13,
                        FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW, FadedWhite(a));
    }
}

MENU_MULTIPLAYER1::MENU_MULTIPLAYER1()
{
    leftArrow.angle = LEFT_ANGLE;
    rightArrow.angle = RIGHT_ANGLE;
    downArrow.angle = PI;
    // ClearMatchCounters does not touch the wins, so they start from zero when this screen is
    // made, not at each start.
    for (int i = 0; i < Game.players.count; ++i) Game.players[i]->wins = 0;
    // This count sets how many player boxes are drawn and whose counters a ball game clears in
    // Start.
    Game.playerCount = 2;
    BuildItems();
}

// The list depends on the game type, the scoring and the minutes, so it must be built again when
// one of them changes while the screen is open.
void MENU_MULTIPLAYER1::BuildItems()
{
    itemCount = 0;
    if (Game.type == GAME_TYPE_BALL_GAME) {
        for (int32_t id : {MP_ITEM_BALL_ARENA, MP_ITEM_TOURNAMENT, MP_ITEM_WEAPONS, MP_ITEM_MINUTES, MP_ITEM_GOALS})
            items[itemCount++] = id;
    } else if (Game.scoreMode == 1) {
        for (int32_t id : {MP_ITEM_BATTLE_ARENA, MP_ITEM_TOURNAMENT, MP_ITEM_SCORE}) items[itemCount++] = id;
    } else {
        for (int32_t id : {MP_ITEM_BATTLE_ARENA, MP_ITEM_TOURNAMENT, MP_ITEM_MINUTES}) items[itemCount++] = id;
        // A battle without a time limit gets the score to reach as a fourth item. Stepping the
        // minutes back down takes it away again.
        if (Game.matchMinutes >= MATCH_MINUTES_MAX) items[itemCount++] = MP_ITEM_SCORE;
    }
    // Keeps the selection on the list after it shrinks: 3 becomes 2 when four items turn into
    // three. Each branch adds at least three items, so the upper bound is not below 0, which clamp
    // requires.
    selection = std::clamp(selection, 0, itemCount - 1);
}

void MENU_MULTIPLAYER1::Update(bool isActive, float dt)
{
    if (Inactive(isActive)) return;
    for (MENU_ARROW* arrow : {&leftArrow, &rightArrow, &upArrow, &downArrow}) CountDownFlash(*arrow, dt);
    GameInput.SetNumPlayers(0);
    GameInput.ForceTwoPlayers();
    // Read after the two calls above, so that accept is judged by the count they leave behind in
    // this frame.
    const int mostPlayers = GameInput.playerCount;
    MoveSelection(selection, itemCount, upArrow, downArrow);

    // Set afresh each frame; the items that hold a setting clear it below. Accept is refused
    // without it, and Draw uses it to choose the footer captions.
    startAllowed = true;
    const int32_t item = items[selection];
    switch (item) {
    case MP_ITEM_BALL_ARENA:
    case MP_ITEM_BATTLE_ARENA:
        // The arena counts from 0, so the last one is the count less one; Draw shows it one
        // higher.
        StepValue(arena, 0, (item == MP_ITEM_BALL_ARENA ? BALL_GAME_ARENAS : BATTLE_ARENAS) - 1, leftArrow, rightArrow);
        break;
    case MP_ITEM_TOURNAMENT: break;
    case MP_ITEM_WEAPONS:
        startAllowed = false;
        // Left means on and right means off, matching the places of the two words in Draw. This
        // sets the value rather than stepping it, so a repeated press still sounds and flashes,
        // and with both pressed right wins.
        if (Left()) {
            SaveData.weapons = 1;
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            leftArrow.Flash();
        }
        if (Right()) {
            SaveData.weapons = 0;
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            rightArrow.Flash();
        }
        break;
    case MP_ITEM_MINUTES:
        startAllowed = false;
        StepValue(Game.matchMinutes, 1, MATCH_MINUTES_MAX, leftArrow, rightArrow);
        // Reaching or leaving the top step adds or removes the score item in a timed battle, so
        // the list is rebuilt at once.
        BuildItems();
        break;
    case MP_ITEM_GOALS:
        startAllowed = false;
        StepValue(Game.goalsToWin, 1, GOALS_MAX, leftArrow, rightArrow);
        break;
    case MP_ITEM_SCORE:
        startAllowed = false;
        StepValue(Game.targetScore, 1, TARGET_SCORE_MAX, leftArrow, rightArrow);
        break;
    default: break;
    }

    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        // One player is refused and two are enough. The test covers the tournament item as well as
        // the arena.
        if (!startAllowed || mostPlayers <= MOST_PLAYERS_NEEDED) {
            MenuController.PlaySound(MENU_SOUND_BACK);
            return;
        }
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        Game.multiplayer = 1;
        // Cleared first, so that a single match does not inherit the flag from an earlier
        // tournament.
        Game.tournament = 0;
        if (item == MP_ITEM_TOURNAMENT) {
            Game.tournament = 1;
            MenuController.Push(new MENU_MULTIPLAYER_TOURNAMENT, FADE_BACKGROUND);
        } else {
            Start();
        }
        return;
    }
    // Leaving the settings drops the tournament flag that accepting the tournament item may have
    // set.
    if (Backed()) Game.tournament = 0;
}

void MENU_MULTIPLAYER1::Start()
{
    // The old theme and level must be saved before the lines below overwrite them.
    Game.savedTheme = Game.theme;
    Game.savedLevel = Game.level;
    // Start runs with an arena item selected, and which of the two it is decides the theme.
    const bool ballGame = items[selection] == MP_ITEM_BALL_ARENA;
    Game.theme = ballGame ? BALL_GAME_THEME : BATTLE_THEME;
    Game.level = arena;
    // The ball game clears the counters of the players in the match, the
    // battle those of all four.
    const int n = ballGame ? Game.playerCount : GAME_PLAYERS;
    // The second test stops at the end of the player list when it holds fewer players than n.
    for (int i = 0; i < n && i < Game.players.count; ++i) ClearMatchCounters(*Game.players[i]);
    Game.currentPlayer = 0;
    // Takes off this screen and the mode menu under it, so the loader does not open on top of
    // them.
    MenuController.Pop(2, FADE_BACKGROUND);
    OpenScreen(SCREEN_GAME_LOADER, FADE_BLACK, 1);
}

void MENU_MULTIPLAYER1::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    DrawCommon(ModeHeading(), items, itemCount, selection, upArrow, downArrow, startAllowed, -1);
    if (Game.type == GAME_TYPE_MULTIPLAYER && Game.scoreMode == 1)
        PrintTextId(FONT_30, NOTE_X, NOTE_Y, SCORE_LIMIT_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, faded);

    // The description, word-wrapped in the small font inside its band (a
    // second line spreads it evenly above and below).
    if (SystemFont.spriteCount > 0) {
        const VECTOR2 from = Layout(DESCRIPTION_MARGIN, DESCRIPTION_TOP);
        // The band is converted to screen positions here, so LayoutScale goes along with it to
        // size the letters.
        const VECTOR2 to = Layout(LAYOUT_WIDTH - DESCRIPTION_MARGIN, DESCRIPTION_BOTTOM);
        RECTANGLE band;
        band.Set(from.x, from.y, to.x, to.y);
        SystemFont.PrintBoxId(band, DESCRIPTION_TEXT, 13, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded, LayoutScale(),
                              0.0f);
    }

    // The players' boxes and the controls each uses.
    for (int i = 0; i < Game.playerCount && i < GAME_PLAYERS; ++i) {
        // The boxes stand 76 units apart: x is 24, 100, 176 and 252.
        const float x = 24.0f + 76.0f * float(i), y = PLAYER_BOXES_Y;
        DrawMenuSprite(i == 0 ? CHOSEN_PLAYER_BOX_SPRITE : PLAYER_BOX_SPRITE, x, y, 15, faded, 1.0f);
        char number[8];
        std::snprintf(number, sizeof number, "%d", i + 1);
        PrintText(FONT_30, x + LEVEL_BOX_MIDDLE_X, y + LEVEL_BOX_MIDDLE_Y, number, 14,
                  FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded, 1.5f);
        // The player's input slot is added to the first slot picture, so those sprites must follow
        // one another in slot order.
        DrawMenuSprite(SLOT_PICTURE_SPRITE + GameInput.playerSlot[i], x + 52.0f, y + 12.0f, 15, faded);
    }

    const int32_t item = items[selection];
    switch (item) {
    case MP_ITEM_WEAPONS:
        PrintTextId(FONT_30, 150.0f, 280.0f, WEAPONS_ON_TEXT, 14, FONT_ALIGN_CENTRE | FONT_SHADOW,
                    SaveData.weapons ? faded : Grey80(a));
        PrintTextId(FONT_30, 250.0f, 280.0f, WEAPONS_OFF_TEXT, 14, FONT_ALIGN_CENTRE | FONT_SHADOW,
                    SaveData.weapons ? Grey80(a) : faded);
        break;
    case MP_ITEM_BALL_ARENA:
    case MP_ITEM_BATTLE_ARENA:
        PrintTextId(FONT_15, VALUE_X, 255.0f, ARENA_LABEL_TEXT, 14, FONT_ALIGN_CENTRE | FONT_SHADOW, faded);
        // The limits are shifted by one along with the value, so the arrows vanish exactly where
        // StepValue refuses.
        DrawNumber(arena + 1, 1, item == MP_ITEM_BALL_ARENA ? BALL_GAME_ARENAS : BATTLE_ARENAS, leftArrow, rightArrow);
        break;
    case MP_ITEM_MINUTES:
        // The top step is shown in words, with no right arrow since nothing lies beyond it.
        if (Game.matchMinutes >= MATCH_MINUTES_MAX) DrawValueId(NO_LIMIT_TEXT, true, false, leftArrow, rightArrow);
        else DrawNumber(Game.matchMinutes, 1, MATCH_MINUTES_MAX, leftArrow, rightArrow);
        break;
    case MP_ITEM_GOALS: DrawNumber(Game.goalsToWin, 1, GOALS_MAX, leftArrow, rightArrow); break;
    case MP_ITEM_SCORE: DrawNumber(Game.targetScore, 1, TARGET_SCORE_MAX, leftArrow, rightArrow); break;
    default: break;
    }
}

// A virtual call inside a constructor reaches this class's own version, so the fields are set
// before the first Update or Draw. A later Activate puts the choices back to the first ones too.
MENU_MULTIPLAYER_TOURNAMENT::MENU_MULTIPLAYER_TOURNAMENT() { Activate(); }

void MENU_MULTIPLAYER_TOURNAMENT::Activate()
{
    selection = 0;
    lengthChoice = 0;
    arenaChoice = 0;
    itemCount = 3;
    items[0] = MP_ITEM_LENGTH;
    items[1] = MP_ITEM_TOURNAMENT_ARENA;
    items[2] = MP_ITEM_START;
    upArrow.angle = 0.0f;
    downArrow.angle = PI;
    leftArrow.angle = LEFT_ANGLE;
    rightArrow.angle = RIGHT_ANGLE;
}

void MENU_MULTIPLAYER_TOURNAMENT::Update(bool isActive, float dt)
{
    if (Inactive(isActive)) return;
    for (MENU_ARROW* arrow : {&leftArrow, &rightArrow, &upArrow, &downArrow}) CountDownFlash(*arrow, dt);
    MoveSelection(selection, itemCount, upArrow, downArrow);
    const int n = ArenaCount(Game.type);
    const int32_t item = items[selection];
    // Two choices follow the n arenas: n is a random arena and n + 1 the arenas in order. With 4
    // arenas the value runs from 0 to 5.
    if (item == MP_ITEM_TOURNAMENT_ARENA) StepValue(arenaChoice, 0, n + 1, leftArrow, rightArrow);
    if (item == MP_ITEM_LENGTH) StepValue(lengthChoice, 0, TOURNAMENT_LENGTHS - 1, leftArrow, rightArrow);

    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        // The other two items are set with left and right, so accept on them is refused and the
        // screen stays.
        if (item != MP_ITEM_START) {
            MenuController.PlaySound(MENU_SOUND_BACK);
            return;
        }
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        Game.savedTheme = Game.theme;
        Game.savedLevel = Game.level;
        Game.theme = Game.type == GAME_TYPE_MULTIPLAYER ? BATTLE_THEME : BALL_GAME_THEME;
        // A single arena goes into both fields. The special choices leave the level at -1 and are
        // told apart by arenaMode: -1 for random, -2 for in order.
        if (arenaChoice < n) {
            Game.level = arenaChoice;
            Game.arenaMode = arenaChoice;
        } else {
            Game.level = -1;
            Game.arenaMode = arenaChoice == n ? -1 : -2;
        }
        // Unlike Start, this clears the counters of the whole player list in both game types.
        for (int i = 0; i < Game.players.count; ++i) ClearMatchCounters(*Game.players[i]);
        // The choice is an index into the lengths; the game gets the number of matches it stands
        // for, counted from match 0.
        Game.matchCount = TournamentLength(lengthChoice);
        Game.matchIndex = 0;
        Game.currentPlayer = 0;
        // Three screens go this time: this one, the match settings and the mode menu. The count
        // must follow the depth of the stack.
        MenuController.Pop(3, FADE_BACKGROUND);
        OpenScreen(SCREEN_GAME_LOADER, FADE_BLACK, 1);
        return;
    }
    Backed();
}

void MENU_MULTIPLAYER_TOURNAMENT::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    DrawCommon(TOURNAMENT_HEADING, items, itemCount, selection, upArrow, downArrow, items[selection] == MP_ITEM_START,
               -1);
    PrintTextId(FONT_30, NOTE_X, NOTE_Y, ModeHeading(), 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, FadedWhite(a));
    const int n = ArenaCount(Game.type);
    switch (items[selection]) {
    case MP_ITEM_LENGTH:
        // The number of matches is shown, not the index, so the first and last lengths serve as
        // limits for the arrows.
        DrawNumber(TournamentLength(lengthChoice), TournamentMatches[0], TournamentMatches[TOURNAMENT_LENGTHS - 1],
                   leftArrow, rightArrow);
        break;
    case MP_ITEM_TOURNAMENT_ARENA:
        // The limit counts the two special choices, which keeps the right arrow on at the last
        // arena: with 4 arenas, 4 is still below 6.
        if (arenaChoice < n) DrawNumber(arenaChoice + 1, 1, n + 2, leftArrow, rightArrow);
        else DrawValueId(arenaChoice == n ? RANDOM_ARENA_TEXT : ARENAS_IN_ORDER_TEXT, true, arenaChoice < n + 1,
                         leftArrow, rightArrow);
        break;
    default: break;
    }
}
