/*
 * Runs the menu shown over a paused level: a list of entries picked for the game type, a yes/no
 * question for the weightier ones, and the drawing of both. BuildItems fills the list and starts
 * the opening; Open and OpenRetry call it first and then override part of what it set. Each Update
 * takes one branch: wait for the pause button, animate, answer the question or work the list. Draw
 * reads the same state, with progress as the opacity unless a screen fade is under way. Adjustable
 * entries keep their numbers in values, reached by item id.
 */
#include "game/play/PauseMenu.h"

#include "core/Maths.h"
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/save/ArcadeLadder.h"
#include "game/save/SaveData.h"
#include "game/play/LoadGame.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cstdio>

namespace {

// The game sample bank starts with the menu sounds.
constexpr int SAMPLE_ACCEPT = 0;
constexpr int SAMPLE_REFUSED = 1;
constexpr int SAMPLE_TOGGLE = 3;

// Levels count from 0 within a theme, so this is both the highest level number and the top of the
// level entry's range.
constexpr int LAST_LEVEL = LEVELS_PER_THEME - 1;
constexpr int ANSWER_YES_TEXT = 4;
constexpr int ANSWER_NO_TEXT = 5;
constexpr int DIFFICULTY_TEXT = 62;
constexpr int THEME_NAME_TEXT = 64;

// Layers, a larger number further back; the arrows keep their own 10. The
// tint takes the last layer in front of the level's scene.
constexpr int ARROW_LAYER = 10;
constexpr int TEXT_LAYER = 12;
constexpr int HIGHLIGHT_LAYER = 13;
constexpr int PANEL_LAYER = 14;
constexpr int DIM_LAYER = 15;

constexpr uint32_t DIM_COLOUR = 0x6F091A;
// The tint's strength with the menu fully open; Draw multiplies it by the menu's own opacity, so
// the tint fades in and out with the rest.
constexpr float DIM_ALPHA = 192.0f / 255.0f;
constexpr uint32_t CHOSEN_ANSWER_COLOUR = 0xFF0000;

// The item list's rows: bars from the overlay bank.
constexpr int BAR_SPRITE = 12;
constexpr int HIGHLIGHTED_BAR_SPRITE = 13;
constexpr int CONFIRM_BAND_SPRITE = 14;
constexpr int ANSWER_SPRITE = 15;
constexpr float LIST_X = 427.0f;
constexpr float LIST_X_WIDE = 412.0f;
constexpr float LIST_Y = 195.0f;
constexpr float ROW_STEP = 20.0f;
constexpr float TEXT_INSET = 10.0f;
// How far to the right of its place a bar starts, in layout units. DrawList scales it by 1 - a, so
// at half opacity a bar is still 220 units away.
constexpr float BAR_SLIDE = 440.0f;

// The difficulty pips (menu sprites).
constexpr int PIP_FILLED_SPRITE = 31;
constexpr int PIP_EMPTY_SPRITE = 32;

// The volume slider (menu sprites).
constexpr int SLIDER_BACK_SPRITE = 23;
constexpr int SLIDER_FILLED_SPRITE = 24;
constexpr int SLIDER_EMPTY_SPRITE = 25;
constexpr int SLIDER_KNOB_SPRITE = 26;
constexpr float SLIDER_X = 190.0f;
constexpr float SLIDER_Y = 260.0f;
constexpr float SLIDER_INSET = 3.0f;

constexpr int THEME_PICTURE_SPRITE = 13;

// Joins a 24-bit colour and an opacity into one ARGB value. The opacity is clamped before the
// conversion so that it fits the top byte, and the fraction is cut off: 0.5 gives 127. Bits above
// the low 24 of rgb are masked away so they cannot leak into the alpha.
COLOUR_ARGB RgbWith(uint32_t rgb, float a)
{
    uint32_t alpha = uint32_t(Clamp(a, 0.0f, 1.0f) * 255.0f);
    return COLOUR_ARGB(alpha << 24 | (rgb & 0xFFFFFFu));
}

void PlayGameSample(int sample)
{
    Game.PlaySound(sample, 1.0f, false);
}

bool TableIs(int32_t language)
{
    // Compares table slots rather than language numbers, because the current table is known by its
    // slot.
    return StringTable.current == LanguageTableFor(language).slot;
}
// French, German and Spanish texts need longer bars, Italian a little; the
// longer bars start further left.
float BarWiden()
{
    if (TableIs(LANGUAGE_ITALIAN)) return 1.1f;
    if (TableIs(LANGUAGE_FRENCH) || TableIs(LANGUAGE_GERMAN) || TableIs(LANGUAGE_SPANISH)) return 1.2f;
    return 1.0f;
}
float ListX()
{
    return BarWiden() > 1.0f ? LIST_X_WIDE : LIST_X;
}

bool IsMatchType(int type)
{
    return type == GAME_TYPE_BALL_GAME || type == GAME_TYPE_MULTIPLAYER || type == GAME_TYPE_BOWLING;
}

// The lanes on offer, whatever the set-up screen left in their count.
int OfferedLanes()
{
    return std::clamp(BowlingLaneCount, 1, int(BOWLING_LANES));
}
int OfferedLane(int position)
{
    // The index and the value read are clamped separately: the first keeps the read inside the
    // offered entries, the second keeps the result a valid lane number. With 3 lanes on offer,
    // position 7 reads entry 2.
    int lane = BowlingLanes[std::clamp(position, 0, OfferedLanes() - 1)];
    return std::clamp(lane, 0, BOWLING_LANES - 1);
}
// A lane number's place in the offered list; the first when it is not there.
int PositionOfLane(int laneNumber)
{
    for (int i = 0; i < OfferedLanes(); ++i)
        if (BowlingLanes[i] == laneNumber) return i;
    return 0;
}

// Level-select themes open by their first row; the other types by the
// ladder entry of the level.
bool LevelOpen(int theme, int level)
{
    // The level plays no part here: a theme's levels open or stay shut together.
    if (Game.type == GAME_TYPE_LEVEL_SELECT) return SaveData.IsFirstRowUnlocked(theme);
    return SaveData.IsLevelUnlocked(theme, level);
}

// The menu reads the current players' slots and slot 0 while it runs; the
// action map's slots, and the player a hot-seat turn selected, come back
// however it leaves.
class MENU_SLOTS {
public:
    // The old masks are copied in the initialisers, before the body changes the active slots; the
    // | 1 adds slot 0 to whatever the players use, so a mask of 2 becomes 3.
    MENU_SLOTS() : active(GameInput.activeSlots), query(GameInput.queryMask)
    {
        GameInput.SetActiveSlots(GameInput.GetPlayerSlotMask(Game.playerCount) | 1);
    }
    // Runs on each way out of the scope, which is why Update can return early from several places
    // without restoring anything itself.
    ~MENU_SLOTS()
    {
        GameInput.activeSlots = active;
        GameInput.queryMask = query;
    }
    // A copy would put the old masks back a second time, possibly over newer ones.
    MENU_SLOTS(const MENU_SLOTS&) = delete;
    MENU_SLOTS& operator=(const MENU_SLOTS&) = delete;

private:
    int active;
    int query;
};


SPRITE_BANK& Overlays()
{
    return Game.sprites[GAME_SPRITES_OVERLAYS];
}

} // namespace

PAUSE_MENU::PAUSE_MENU()
{
    // Radians, in the same order as the arrows array below: up is the unturned picture, down a
    // half turn, left three quarters (4.712389 is 3 * PI / 2) and right a quarter. Changing one
    // array's order means changing the other's.
    const float angles[4] = {0.0f, PI, 4.712389f, PI / 2.0f};
    MENU_ARROW* arrows[4] = {&upArrow, &downArrow, &leftArrow, &rightArrow};
    for (int i = 0; i < 4; ++i) {
        arrows[i]->layer = ARROW_LAYER;
        arrows[i]->angle = angles[i];
        arrows[i]->colour = 0xFFFFFFFFu;
    }
}

// Values are stored from PAUSE_ITEM_TITLE on, so the id minus that is the index. An id outside the
// array reads as 0, and SetValue ignores it, so callers need no range check.
float PAUSE_MENU::Value(int id) const
{
    int i = id - PAUSE_ITEM_TITLE;
    return i >= 0 && i < PAUSE_VALUES ? values[i] : 0.0f;
}

void PAUSE_MENU::SetValue(int id, float value)
{
    int i = id - PAUSE_ITEM_TITLE;
    if (i >= 0 && i < PAUSE_VALUES) values[i] = value;
}

// Clamps instead of trusting selection, so an index past either end still reads a filled entry; an
// empty list gives 0.
int PAUSE_MENU::Highlighted() const
{
    if (count <= 0) return 0;
    return items[std::clamp(selection, 0, count - 1)];
}

// Entries beyond the array's capacity are dropped. The ids double as string table ids, which is
// how DrawList gets each row's text.
void PAUSE_MENU::AddItem(int id)
{
    if (count < PAUSE_MENU_ITEMS) items[count++] = id;
}

// The order of the AddItem calls is the order on screen. A bowling game with one player, opened
// with withResume, gets lane, music, effects, main menu and resume: count is 5 and the selection
// starts at 4, on resume.
void PAUSE_MENU::BuildItems(bool withResume)
{
    const BOWLING_GAME& bowling = Game.currentLevel.bowling;
    const int type = Game.type;
    const bool isBowling = type == GAME_TYPE_BOWLING;
    const bool bowlers = isBowling && bowling.playerCount > 1;
    // Restarting or changing level is offered only when a single player's run is affected; split
    // screen and bowling with several players get just the volumes and the ways out.
    const bool alone = !Game.IsSplitScreen() && !bowlers;
    count = 0;
    if (isBowling && bowling.playerCount == 1) AddItem(PAUSE_ITEM_LANE);
    if (alone && type != GAME_TYPE_TIME_ATTACK && !isBowling) AddItem(PAUSE_ITEM_RESTART);
    // Career and arcade games keep the restart entry above but not these two, so their level
    // cannot be changed from here.
    if (alone && type != GAME_TYPE_TIME_ATTACK && type != GAME_TYPE_CAREER && type != GAME_TYPE_ARCADE && !isBowling) {
        AddItem(PAUSE_ITEM_MENUS);
        AddItem(PAUSE_ITEM_LEVEL);
    }
    AddItem(PAUSE_ITEM_MUSIC);
    AddItem(PAUSE_ITEM_EFFECTS);
    AddItem(PAUSE_ITEM_MAIN_MENU);
    if (withResume) AddItem(PAUSE_ITEM_RESUME);

    // The lane field holds a lane number, while the lane entry's value holds a position in the
    // offered list. The two differ whenever the list is not simply 0, 1, 2 and so on.
    lane = bowling.lane;
    SetValue(PAUSE_ITEM_LANE, float(PositionOfLane(bowling.lane)));
    SetValue(PAUSE_ITEM_LEVEL, float(std::clamp(Game.level, 0, LAST_LEVEL)));
    SetValue(PAUSE_ITEM_MUSIC, Clamp(SaveData.musicVolume, 0.0f, 1.0f));
    SetValue(PAUSE_ITEM_EFFECTS, Clamp(SaveData.effectsVolume, 0.0f, 1.0f));
    // Undone at the end of Animate, and there only for the choices that go on playing.
    Game.PauseSounds(true);
    GameInput.Refresh();
    progress = 0.0f;
    opening = 1;
    closing = 0;
    selection = count - 1;
    quitConfirm = restartConfirm = answerYes = 0;
}

// The opening by the game itself: no resume entry, and the highlight on the first row instead of
// the last. These assignments must follow BuildItems, which sets the selection too. With
// openedByPlayer at 0 the back button does not close the menu, and Runs lets it work during the
// save state.
void PAUSE_MENU::Open()
{
    BuildItems(false);
    progress = 0.0f;
    selection = 0;
    openedByPlayer = 0;
}

// Opens straight on the restart question with Yes chosen. Starting progress at 1 shows it at full
// strength at once; opening is still set, so the first Update only ends the animation and input
// counts from the next one.
void PAUSE_MENU::OpenRetry()
{
    BuildItems(false);
    progress = 1.0f;
    selection = 0;
    restartConfirm = 1;
    answerYes = 1;
    openedByPlayer = 0;
}

// Writes both settings whichever slider moved. That is harmless because BuildItems loaded both
// values from the same settings, so the other one is written back as it was.
void PAUSE_MENU::ApplyVolumes()
{
    SaveData.musicVolume = Value(PAUSE_ITEM_MUSIC);
    SaveData.effectsVolume = Value(PAUSE_ITEM_EFFECTS);
    MenuController.SetMusicVolume(1.0f);
}

// ---- update --------------------------------------------------------------------------------

bool PAUSE_MENU::Runs() const
{
    // Over the save flow only the game's own opening counts; otherwise the
    // menu waits for the screens to settle and for the level to be played.
    if (Game.state == GAME_STATE_SAVE) return !openedByPlayer;
    return MenuController.Outgoing() == nullptr &&
           (Game.state == GAME_STATE_INTRO || Game.state == GAME_STATE_PLAY);
}

// The order of the tests matters: input is not read for the list or the question while the menu is
// opening or closing, and an open question keeps the list beneath it from moving.
void PAUSE_MENU::Update(float dt)
{
    MENU_SLOTS slots;
    if (!Runs()) return;
    if (!Game.IsPaused()) {
        // Set on every frame without a pause, so a later opening counts as the player's unless
        // Open or OpenRetry clears it.
        openedByPlayer = 1;
        if (GameInput.Pressed(GAME_ACTION_PAUSE)) {
            BuildItems(true);
            PlayGameSample(SAMPLE_ACCEPT);
        }
        return;
    }
    for (MENU_ARROW* arrow : {&upArrow, &downArrow, &leftArrow, &rightArrow}) CountDownFlash(*arrow, dt);
    if (opening || closing) {
        Animate(dt);
        return;
    }
    if (ConfirmOpen()) {
        UpdateConfirm();
        return;
    }
    UpdateList(dt);
}

// Moves progress between 0 and 1 at PAUSE_MENU_SPEED per unit of dt, and stops exactly on the end
// value so an overshoot never reaches the drawing. Opening is handled first and returns, so a
// closing waits for it.
void PAUSE_MENU::Animate(float dt)
{
    if (opening) {
        progress += PAUSE_MENU_SPEED * dt;
        if (progress >= 1.0f) {
            progress = 1.0f;
            opening = 0;
        }
        return;
    }
    progress -= PAUSE_MENU_SPEED * dt;
    if (progress > 0.0f) return;
    progress = 0.0f;
    closing = 0;
    // The sounds come back only when play continues on this screen; leaving for the menus keeps
    // them paused here. This is read at the end of the closing, so chosen must hold until then.
    if (chosen == PAUSE_ITEM_RESTART || chosen == PAUSE_ITEM_LEVEL || chosen == PAUSE_ITEM_RESUME)
        Game.PauseSounds(false);
}

void PAUSE_MENU::StartClosing(int item)
{
    chosen = item;
    closing = 1;
}

// Left always means Yes and right No, matching their places in DrawConfirm, so there is no
// wrapping. Pressing towards the answer already chosen gives the refusal sound. When both are
// pressed in one frame, right is handled last and No stands.
void PAUSE_MENU::UpdateConfirm()
{
    if (GameInput.Pressed(GAME_ACTION_LEFT)) {
        PlayGameSample(answerYes ? SAMPLE_REFUSED : SAMPLE_TOGGLE);
        answerYes = 1;
    }
    if (GameInput.Pressed(GAME_ACTION_RIGHT)) {
        PlayGameSample(answerYes ? SAMPLE_TOGGLE : SAMPLE_REFUSED);
        answerYes = 0;
    }
    if (!GameInput.Pressed(GAME_ACTION_ACCEPT)) return;
    PlayGameSample(SAMPLE_ACCEPT);
    // Worked out before the flags are cleared on the next line, since afterwards nothing tells
    // which question was open. Draw tests the flags in the same order, so the question answered is
    // the one shown.
    const int question = quitConfirm ? PAUSE_ITEM_MAIN_MENU : restartConfirm ? PAUSE_ITEM_RESTART : PAUSE_ITEM_MENUS;
    quitConfirm = restartConfirm = menusConfirm = 0;
    // No simply drops back to the list, which is still in place.
    if (!answerYes) return;
    switch (question) {
    case PAUSE_ITEM_MAIN_MENU:
        Game.theme = Game.savedTheme;
        Game.level = Game.savedLevel;
        Game.currentPlayer = 0;
        // Unlike the other two answers this starts no closing: the menu stays as it is and Alpha
        // follows the screen fade.
        MenuController.ReturnToMenus(NewMenuLoader(), FADE_BLACK);
        break;
    case PAUSE_ITEM_RESTART:
        StartClosing(PAUSE_ITEM_RESTART);
        // The level restarts at once, while the menu is still fading out over it.
        Game.StartLevel();
        break;
    case PAUSE_ITEM_MENUS:
        StartClosing(PAUSE_ITEM_MENUS);
        MenuController.Replace(NewMenuLoader(), FADE_BLACK);
        break;
    default: break;
    }
}

// Moves a whole-number entry by one within 0 to last, without wrapping, and tells whether it
// moved. At 0 a step of -1 is refused and leaves the value alone; the caller uses the result to
// keep dependent fields in step.
bool PAUSE_MENU::StepValue(int id, int direction, int last)
{
    const int value = int(Value(id));
    if (direction < 0 ? value <= 0 : value >= last) {
        PlayGameSample(SAMPLE_REFUSED);
        return false;
    }
    SetValue(id, float(value + direction));
    PlayGameSample(SAMPLE_TOGGLE);
    (direction < 0 ? leftArrow : rightArrow).Flash();
    return true;
}

// A held direction moves the volume by dt a frame, so it crosses the whole
// range in a second; the press itself sounds once.
void PAUSE_MENU::SweepVolume(int id, float dt)
{
    float value = Value(id);
    // Both twins' presses are taken, so neither answers again later.
    const bool leftPressed = GameInput.Pressed(GAME_ACTION_LEFT);
    // The analog press stands first in the condition because || skips its right side once the left
    // is true; the other press was already read above. The sound goes by the value before this
    // frame's move, so a press at 0 sounds refused.
    if (GameInput.Pressed(GAME_ACTION_ANALOG_LEFT) || leftPressed)
        MenuController.PlaySound(value > 0.0f ? MENU_SOUND_TOGGLE : MENU_SOUND_BACK);
    const bool rightPressed = GameInput.Pressed(GAME_ACTION_RIGHT);
    if (GameInput.Pressed(GAME_ACTION_ANALOG_RIGHT) || rightPressed)
        MenuController.PlaySound(value < 1.0f ? MENU_SOUND_TOGGLE : MENU_SOUND_BACK);
    // At 60 frames a second dt is about 0.017, some 60 frames from end to end. Holding both
    // directions cancels out.
    if (GameInput.FindDown(GAME_ACTION_LEFT) || GameInput.FindDown(GAME_ACTION_ANALOG_LEFT)) {
        value -= dt;
        leftArrow.Flash();
    }
    if (GameInput.FindDown(GAME_ACTION_RIGHT) || GameInput.FindDown(GAME_ACTION_ANALOG_RIGHT)) {
        value += dt;
        rightArrow.Flash();
    }
    SetValue(id, Clamp(value, 0.0f, 1.0f));
    ApplyVolumes();
}

void PAUSE_MENU::UpdateList(float dt)
{
    if (GameInput.Pressed(GAME_ACTION_UP)) {
        PlayGameSample(SAMPLE_TOGGLE);
        upArrow.Flash();
        --selection;
    }
    if (GameInput.Pressed(GAME_ACTION_DOWN)) {
        PlayGameSample(SAMPLE_TOGGLE);
        downArrow.Flash();
        ++selection;
    }
    // Row 1 of the wheel is the highlighted one, so this brings a selection that stepped past an
    // end round to the other. It has to come before Highlighted, which would clamp to the near end
    // instead.
    if (count > 0) selection = WheelItemAt(selection, count, 1);

    switch (Highlighted()) {
    case PAUSE_ITEM_LEVEL:
        if (GameInput.Pressed(GAME_ACTION_LEFT)) StepValue(PAUSE_ITEM_LEVEL, -1, LAST_LEVEL);
        if (GameInput.Pressed(GAME_ACTION_RIGHT)) StepValue(PAUSE_ITEM_LEVEL, +1, LAST_LEVEL);
        break;
    case PAUSE_ITEM_MUSIC:
    case PAUSE_ITEM_EFFECTS: SweepVolume(Highlighted(), dt); break;
    case PAUSE_ITEM_LANE:
        for (int direction : {-1, +1}) {
            if (!GameInput.Pressed(direction < 0 ? GAME_ACTION_LEFT : GAME_ACTION_RIGHT)) continue;
            // A refused step leaves the lane field alone; after a successful one the new position
            // is translated into a lane number.
            if (StepValue(PAUSE_ITEM_LANE, direction, OfferedLanes() - 1))
                lane = OfferedLane(int(Value(PAUSE_ITEM_LANE)));
        }
        break;
    default: break;
    }

    // A menu the game opened itself has no resume entry, so back must not dismiss it either.
    if (openedByPlayer && GameInput.Pressed(GAME_ACTION_BACK)) {
        PlayGameSample(SAMPLE_ACCEPT);
        StartClosing(PAUSE_ITEM_RESUME);
        return;
    }
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) Accept();
}

// Restart, menus and main menu only raise their question here; UpdateConfirm carries them out.
// Each of these starts on No, so a second press of accept does nothing drastic.
void PAUSE_MENU::Accept()
{
    PlayGameSample(SAMPLE_ACCEPT);
    chosen = Highlighted();
    switch (chosen) {
    case PAUSE_ITEM_RESTART:
        restartConfirm = 1;
        answerYes = 0;
        break;
    case PAUSE_ITEM_MENUS:
        menusConfirm = 1;
        answerYes = 0;
        break;
    case PAUSE_ITEM_LEVEL: AcceptLevel(); break;
    case PAUSE_ITEM_MAIN_MENU:
        if (IsMatchType(Game.type)) {
            Game.matchDecided = 0;
            Game.currentLevel.bowling.gameOver = 0;
        }
        quitConfirm = 1;
        answerYes = 0;
        break;
    case PAUSE_ITEM_RESUME: StartClosing(PAUSE_ITEM_RESUME); break;
    case PAUSE_ITEM_LANE: AcceptLane(); break;
    default: break; // the volumes act as they move
    }
}

void PAUSE_MENU::AcceptLevel()
{
    const int level = int(Value(PAUSE_ITEM_LEVEL));
    if (level == Game.level) {
        // The level in play starts again at once, without a question.
        StartClosing(PAUSE_ITEM_LEVEL);
        Game.StartLevel();
        return;
    }
    // The list lets the highlight rest on a locked level, shown at half strength, so the check has
    // to be made here. A refusal leaves the menu open.
    if (!LevelOpen(Game.theme, level)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        return;
    }
    // The menu stays on show while the play screen fades out.
    Game.level = level;
    MenuController.PlaySound(MENU_SOUND_ACCEPT);
    MenuController.Replace(new MENU_LOAD_GAME(true), FADE_BLACK);
}

// Starts a new game on the chosen lane without a question, even when it is the lane in play. In
// bowling Game.level carries the lane number, so both are set before the load.
void PAUSE_MENU::AcceptLane()
{
    BOWLING_GAME& bowling = Game.currentLevel.bowling;
    bowling.lane = OfferedLane(int(Value(PAUSE_ITEM_LANE)));
    Game.level = bowling.lane;
    MenuController.PlaySound(MENU_SOUND_ACCEPT);
    Game.currentPlayer = 0;
    bowling.frame = 0;
    bowling.Reset(bowling.playerCount);
    // Uses currentPlayer, set to 0 above, and is skipped when there are no players to look up.
    if (Game.players.count > 0) Game.GetPlayerByIndex(Game.currentPlayer)->atPins = false;
    MenuController.Replace(new MENU_LOAD_GAME(true), FADE_BLACK);
}

// ---- drawing -------------------------------------------------------------------------------

float PAUSE_MENU::Alpha() const
{
    // While the outgoing screen is visible the menu follows its fade, so the two vanish together;
    // otherwise the menu's own opening and closing decide.
    return MenuController.IsOutgoingVisible() ? MenuController.GetFadeAlpha() : progress;
}

void PAUSE_MENU::Draw(int view)
{
    if (!Game.IsPaused()) return;
    const float a = Alpha();
    const VECTOR2 corner = Layout(LAYOUT_WIDTH, LAYOUT_HEIGHT);
    USER_INTERFACE::FillRect(0.0f, 0.0f, corner.x, corner.y, DIM_LAYER, RgbWith(DIM_COLOUR, a * DIM_ALPHA));
    // The second view gets the tint alone; the list and the question are drawn once.
    if (view == 1) return;
    if (ConfirmOpen()) {
        // The -1 asks DrawConfirm to use the menu's own opacity.
        DrawConfirm(quitConfirm ? PAUSE_ITEM_MAIN_MENU : restartConfirm ? PAUSE_ITEM_RESTART : PAUSE_ITEM_MENUS, -1.0f);
        return;
    }
    DrawList(a);
    switch (Highlighted()) {
    case PAUSE_ITEM_LEVEL: DrawLevelCells(a); break;
    case PAUSE_ITEM_MUSIC:
    case PAUSE_ITEM_EFFECTS: DrawVolume(Value(Highlighted()), a); break;
    case PAUSE_ITEM_LANE: DrawLane(a); break;
    default: break;
    }
    DrawHighlightBar(180.0f, a);
    const int title = Highlighted() == PAUSE_ITEM_LEVEL ? PAUSE_ITEM_LEVEL : PAUSE_ITEM_TITLE;
    PrintTextId(FONT_30, 386.0f, 179.0f, title, TEXT_LAYER, FONT_ALIGN_RIGHT, FadedWhite(a));
}

// The rows start with the item before the highlighted one, so that one is
// always the second row.
void PAUSE_MENU::DrawList(float a)
{
    const float x0 = ListX(), textX = x0 + TEXT_INSET;
    const COLOUR_ARGB white = FadedWhite(a);
    for (int row = 0; row < count; ++row) {
        const float y = LIST_Y + ROW_STEP * float(row);
        // Compares list positions rather than testing for row 1, because a list with a single
        // entry has only row 0 and that row must still be highlighted.
        const bool highlighted = WheelItemAt(selection, count, row) == WheelItemAt(selection, count, 1);
        // Only the bars slide; the text stays at its final place and fades in. At a = 0.25 a bar
        // is still 330 units to the right.
        DrawLayoutSprite(Overlays(), highlighted ? HIGHLIGHTED_BAR_SPRITE : BAR_SPRITE, x0 + (1.0f - a) * BAR_SLIDE,
                         y, PANEL_LAYER, white, BarWiden());
        PrintTextId(FONT_15B, textX, y + ROW_STEP * 0.5f, items[WheelItemAt(selection, count, row)], TEXT_LAYER,
                    FONT_ALIGN_MIDDLE, white);
        if (!highlighted) continue;
        PlaceArrow(upArrow, textX - 12.0f, y - 10.0f, a);
        PlaceArrow(downArrow, textX - 12.0f, y + 27.0f, a);
    }
}

void PAUSE_MENU::DrawLevelCells(float a)
{
    const int chosenLevel = int(Value(PAUSE_ITEM_LEVEL));
    for (int i = 0; i <= LAST_LEVEL; ++i) {
        const COLOUR_ARGB colour = FadedWhite(LevelOpen(Game.theme, i) ? a : a * 0.5f);
        DrawLevelCell(68.0f + 50.0f * float(i), 116.0f, i, i == chosenLevel, PANEL_LAYER, TEXT_LAYER, colour);
    }
    // An arrow is shown only where StepValue would accept a step that way.
    if (chosenLevel > 0) PlaceArrow(leftArrow, 52.0f, 136.0f, a);
    if (chosenLevel < LAST_LEVEL) PlaceArrow(rightArrow, 380.0f, 136.0f, a);

    const COLOUR_ARGB white = FadedWhite(a);
    PrintTextId(FONT_15, 68.0f, 182.0f, DIFFICULTY_TEXT, TEXT_LAYER, FONT_ALIGN_MIDDLE, white);
    // Follows the highlighted level, not the one in play. With 3 filled, the pips at x 218, 238
    // and 258 are full and the rest empty.
    const int filled = DifficultyOf(Game.theme, chosenLevel);
    for (int i = 0; i < DIFFICULTY_PIPS; ++i)
        DrawMenuSprite(i < filled ? PIP_FILLED_SPRITE : PIP_EMPTY_SPRITE, 218.0f + 20.0f * float(i), 174.0f,
                       PANEL_LAYER, white);
}

void PAUSE_MENU::DrawVolume(float value, float a)
{
    const COLOUR_ARGB white = FadedWhite(a);
    DrawMenuSprite(SLIDER_BACK_SPRITE, SLIDER_X, SLIDER_Y, PANEL_LAYER, white);
    // The background picture gives the slider its size, so without it the bar and the knob are
    // left out while the arrows still appear.
    const SPRITE* back = MenuController.menuSprites.GetSprite(SLIDER_BACK_SPRITE);
    if (back) {
        // The filled and empty parts share one cut, at the value's fraction.
        const float fraction = Clamp(value, 0.0f, 1.0f);
        const float left = SLIDER_X + SLIDER_INSET, right = SLIDER_X + back->width - SLIDER_INSET;
        const float top = SLIDER_Y + SLIDER_INSET, bottom = SLIDER_Y + back->height - SLIDER_INSET;
        // With a background 180 wide, for example, the track runs from 193 to 367, and a value of
        // 0.25 puts the cut at 236.5.
        const float cut = left + fraction * (right - left);
        const VECTOR2 from = Layout(left, top), at = Layout(cut, bottom), to = Layout(right, bottom);
        RECTANGLE filled, empty;
        filled.Set(from.x, from.y, at.x, at.y);
        empty.Set(at.x, from.y, to.x, to.y);
        // The fraction picks the picture's columns as well as the rectangle's width, so moving the
        // slider uncovers the picture instead of squeezing it.
        MenuController.menuSprites.DrawColumns(SLIDER_FILLED_SPRITE, filled, 0.0f, fraction, HIGHLIGHT_LAYER, white);
        MenuController.menuSprites.DrawColumns(SLIDER_EMPTY_SPRITE, empty, fraction, 1.0f, HIGHLIGHT_LAYER, white);
        DrawMenuSprite(SLIDER_KNOB_SPRITE, cut - 4.0f, SLIDER_Y - 2.0f, TEXT_LAYER, white);
    }
    if (value > 0.0f) PlaceArrow(leftArrow, 182.0f, 268.0f, a);
    if (value < 1.0f) PlaceArrow(rightArrow, 372.0f, 268.0f, a);
}

void PAUSE_MENU::DrawLane(float a)
{
    const COLOUR_ARGB white = FadedWhite(a);
    const int position = int(Value(PAUSE_ITEM_LANE));
    // Several lanes can share a theme. The lane number is clamped again, this time to the size of
    // the theme table, which has its own constant.
    const int theme = BowlingLaneThemes[std::clamp(OfferedLane(position), 0, BOWLING_LANE_THEMES - 1)];
    // The theme number offsets both the picture and the name below: theme 2 uses sprite 15 and
    // text 66.
    DrawMenuSprite(THEME_PICTURE_SPRITE + theme, 153.0f, 228.0f, PANEL_LAYER, white);
    // The strip under the picture: the theme's name and the lane's number.
    const VECTOR2 from = Layout(153.0f, 332.0f), to = Layout(353.0f, 350.0f);
    USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, PANEL_LAYER, RgbWith(0, a * 0.75f));
    PrintTextId(FONT_15B, 253.0f, 341.0f, THEME_NAME_TEXT + theme, TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE,
                white);
    char text[16];
    // Lanes count from 0 inside the game and from 1 on screen.
    std::snprintf(text, sizeof text, "%d", OfferedLane(position) + 1);
    PrintText(FONT_15B, 345.0f, 341.0f, text, TEXT_LAYER, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, white);
    if (position > 0) PlaceArrow(leftArrow, 137.0f, 284.0f, a);
    if (position < OfferedLanes() - 1) PlaceArrow(rightArrow, 370.0f, 284.0f, a);
}

// An alpha of exactly -1 stands for the menu's current opacity; other values are used as given.
void PAUSE_MENU::DrawConfirm(int textId, float alpha)
{
    const float a = alpha == -1.0f ? Alpha() : alpha;
    const COLOUR_ARGB white = FadedWhite(a), red = RgbWith(CHOSEN_ANSWER_COLOUR, a);
    SPRITE_BANK& overlays = Overlays();
    if (const SPRITE* band = overlays.GetSprite(CONFIRM_BAND_SPRITE)) {
        // Centred on y 304 at the picture's own height, and stretched 20 units past both sides of
        // the 640-wide layout so its ends stay out of view. A band 80 high covers 264 to 344.
        const VECTOR2 from = Layout(-20.0f, 304.0f - band->height * 0.5f);
        const VECTOR2 to = Layout(660.0f, 304.0f + band->height * 0.5f);
        RECTANGLE rect;
        rect.Set(from.x, from.y, to.x, to.y);
        overlays.Draw(CONFIRM_BAND_SPRITE, rect, PANEL_LAYER, white);
    }
    const struct {
        int text;
        float x;
        bool chosenAnswer;
    } answers[2] = {{ANSWER_YES_TEXT, 256.0f, answerYes != 0}, {ANSWER_NO_TEXT, 384.0f, answerYes == 0}};
    for (const auto& answer : answers) {
        if (answer.chosenAnswer) {
            const SPRITE* behind = overlays.GetSprite(ANSWER_SPRITE);
            if (behind)
                DrawLayoutSprite(overlays, ANSWER_SPRITE, answer.x - behind->width * 0.5f, 320.0f - behind->height * 0.5f,
                                 HIGHLIGHT_LAYER, white);
        }
        PrintTextId(FONT_30, answer.x, 320.0f, answer.text, TEXT_LAYER,
                    FONT_SHADOW | FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, answer.chosenAnswer ? red : white);
    }
    GAME_FONT& font = MenuController.fonts[FONT_60];
    // Without a loaded font the question is skipped, but the band and answers are already drawn by
    // then.
    if (font.spriteCount == 0) return;
    const VECTOR2 from = Layout(0.0f, 200.0f), to = Layout(640.0f, 310.0f);
    RECTANGLE box;
    box.Set(from.x, from.y, to.x, to.y);
    CurrentFontSize = 2;
    // The string ConfirmQuestion returns is a temporary that lives until this call ends, so its
    // c_str pointer must not be kept beyond it.
    font.PrintBox(box, ConfirmQuestion(textId).c_str(), TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, white,
                  LayoutScale(), 0.0f);
}

std::string ConfirmQuestion(int textId)
{
    // The item's own text ("Main menu") asked as a question; a text
    // written as one ("Play again?") stays as it is.
    std::string question = StringTable.GetString(textId);
    // The empty test must come first, since back() on an empty string is undefined; an empty text
    // stays empty instead of becoming a lone question mark.
    if (!question.empty() && question.back() != '?') question += '?';
    return question;
}
