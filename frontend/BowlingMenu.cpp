#include "frontend/BowlingMenu.h"

#include "core/Maths.h"
#include "core/Memory.h"
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "game/play/LoadGame.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int BOWLING_THEME = 10;
constexpr int MAX_BOWLERS = 4;
constexpr int FIRST_LANES = 4;
constexpr int BONUS_ROW = 7, FIRST_BONUS_COLUMN = 2, BONUS_CELLS = 4;

constexpr int HEADING_TEXT = 26;
constexpr int FOOTER_BACK_TEXT = 72, FOOTER_ACCEPT_TEXT = 73;
constexpr int THEME_NAME_TEXT = 64;
constexpr int RANDOM_LANE_TEXT = 100, LANES_IN_ORDER_TEXT = 101;
constexpr int HINT_TEXTS[] = {268, 269, 270};
constexpr int THEME_PICTURE_SPRITE = 13;
constexpr int BAND_SPRITE = 3;
constexpr uint32_t BAND_GREY = 0x404040;
// Behind the arrows at its ends (layer 15): on their layer the band would
// hide them as often as not.
constexpr int BAND_LAYER = 16;
constexpr float WHEEL_X = 427.0f, WHEEL_Y = 195.0f;

// Random and in-order lane choices of the tournament, past the lanes.
int RandomChoice() { return BowlingLaneCount; }
int InOrderChoice() { return BowlingLaneCount + 1; }

int OfferedLane(int index)
{
    int count = std::clamp(int(BowlingLaneCount), 1, int(BOWLING_LANES));
    return std::clamp(int(BowlingLanes[std::clamp(index, 0, count - 1)]), 0, BOWLING_LANES - 1);
}

bool LeftPressed() { return GameInput.Pressed(GAME_ACTION_LEFT) || GameInput.Pressed(GAME_ACTION_ANALOG_LEFT); }
bool RightPressed() { return GameInput.Pressed(GAME_ACTION_RIGHT) || GameInput.Pressed(GAME_ACTION_ANALOG_RIGHT); }
bool UpPressed() { return GameInput.Pressed(GAME_ACTION_UP) || GameInput.Pressed(GAME_ACTION_ANALOG_UP); }
bool DownPressed() { return GameInput.Pressed(GAME_ACTION_DOWN) || GameInput.Pressed(GAME_ACTION_ANALOG_DOWN); }

// The arrow's flash starts again: a whole pulse from rest, else half.
void Restart(MENU_ARROW& arrow) { arrow.flash = arrow.flash == 0.0f ? MENU_ARROW_FLASH : MENU_ARROW_FLASH_PEAK; }

// Left and right move value within low..high with the arrows' flash and
// the toggle sound; a move past either end plays the refusal.
void Adjust(int32_t& value, int low, int high, MENU_ARROW& left, MENU_ARROW& right)
{
    if (LeftPressed()) {
        if (value > low) {
            --value;
            left.Flash();
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
        } else {
            MenuController.PlaySound(MENU_SOUND_BACK);
        }
    } else if (RightPressed()) {
        if (value < high) {
            ++value;
            right.Flash();
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
        } else {
            MenuController.PlaySound(MENU_SOUND_BACK);
        }
    }
}

// Up and down: the toggle sound, the arrow's flash, the selection moved
// and wrapped.
void StepItems(int32_t& selection, int count, MENU_ARROW& up, MENU_ARROW& down)
{
    if (UpPressed()) {
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        Restart(up);
        --selection;
    }
    if (DownPressed()) {
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        Restart(down);
        ++selection;
    }
    if (count > 0) selection = ((selection % count) + count) % count;
}

void CountDown(float dt, std::initializer_list<MENU_ARROW*> arrows)
{
    for (MENU_ARROW* arrow : arrows) CountDownFlash(*arrow, dt);
}

void InactiveUpdate()
{
    if (MenuController.GetFadeAlpha() > 0.0f) MenuBackground = 1;
}

// The heading, the item wheel and the selected item's big label.
void DrawFrame(const int32_t* items, int count, int selection, MENU_ARROW& up, MENU_ARROW& down, float a)
{
    PrintTextId(FONT_60, 7.0f, 46.0f, HEADING_TEXT, 14, 0, FadedWhite(a));
    MENU_WHEEL wheel;
    wheel.x0 = WHEEL_X;
    wheel.y0 = WHEEL_Y;
    wheel.count = count;
    wheel.selection = selection;
    wheel.textIds = items;
    wheel.upArrow = &up;
    wheel.downArrow = &down;
    DrawWheel(wheel, a);
    DrawSelectedLabel(count > 0 ? items[selection] : -1, a);
}

void DrawFooter(bool acceptActs, float a)
{
    DrawFooterStrip(a);
    const int flags = FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE;
    if (acceptActs) {
        PrintTextId(FONT_15, 480.0f, 439.0f, FOOTER_BACK_TEXT, 14, flags, OpaqueWhite());
        PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_ACCEPT_TEXT, 14, flags, OpaqueWhite());
    } else {
        PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_BACK_TEXT, 14, flags, OpaqueWhite());
    }
}

// A lane's picture, its theme's name and its number.
void DrawLane(int lane, bool more, bool fewer, MENU_ARROW& left, MENU_ARROW& right, float a)
{
    const COLOUR_ARGB faded = FadedWhite(a);
    const int theme = BowlingLaneThemes[std::clamp(lane, 0, BOWLING_LANE_THEMES - 1)];
    DrawMenuSprite(THEME_PICTURE_SPRITE + theme, 133.0f, 228.0f, 15, faded);
    const VECTOR2 from = Layout(133.0f, 332.0f), to = Layout(333.0f, 346.0f);
    USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, 14, NameStrip(a));
    PrintTextId(FONT_15B, 233.0f, 339.0f, THEME_NAME_TEXT + theme, 13, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded);
    DrawMenuSprite(CHOSEN_LEVEL_BOX_SPRITE, 306.0f, 298.0f, 14, faded);
    char number[16];
    std::snprintf(number, sizeof number, "%d", lane + 1);
    PrintText(FONT_30B, 328.0f, 318.0f, number, 13, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded);
    if (fewer) PlaceArrow(left, 117.0f, 284.0f, a);
    if (more) PlaceArrow(right, 350.0f, 284.0f, a);
}

// The grey band behind a tournament choice.
void DrawBand(float a)
{
    const SPRITE* band = MenuController.menuSprites.GetSprite(BAND_SPRITE);
    if (!band) return;
    const VECTOR2 from = Layout(130.0f, 280.0f), to = Layout(290.0f, 280.0f + band->height);
    RECTANGLE rect;
    rect.Set(from.x, from.y, to.x, to.y);
    const uint32_t alpha = uint32_t(std::clamp(a, 0.0f, 1.0f) * 255.0f) << 24;
    MenuController.menuSprites.Draw(BAND_SPRITE, rect, BAND_LAYER, COLOUR_ARGB(alpha | BAND_GREY));
}

} // namespace

void OfferBowlingLanes()
{
    BowlingLaneCount = 0;
    for (int lane = 0; lane < FIRST_LANES; ++lane) BowlingLanes[BowlingLaneCount++] = lane;
    for (int k = 0; k < BONUS_CELLS; ++k) {
        if (!SaveData.IsEntryUnlocked(BONUS_ROW, FIRST_BONUS_COLUMN + k)) continue;
        BowlingLanes[BowlingLaneCount++] = FIRST_LANES + 2 * k;
        BowlingLanes[BowlingLaneCount++] = FIRST_LANES + 2 * k + 1;
    }
}

void StartBowling(int lane, int bowlers)
{
    bowlers = std::clamp(bowlers, 1, MAX_BOWLERS);
    // Where quitting from the pause menu takes the player back to.
    Game.savedTheme = Game.theme;
    Game.savedLevel = Game.level;
    Game.theme = BOWLING_THEME;
    Game.level = std::clamp(lane, 0, BOWLING_LANES - 1);
    BOWLING_GAME& bowling = Game.currentLevel.bowling;
    bowling.lane = Game.level;
    Game.currentPlayer = 0;
    bowling.frame = 0;
    for (int i = 0; i < bowlers && i < Game.players.count; ++i) {
        Game.players[i]->wins = 0;
        Game.players[i]->totalScore = 0;
    }
    bowling.Reset(bowlers);
    if (Game.players.count > 0) Game.GetPlayerByIndex(Game.currentPlayer)->atPins = false;
    Game.playerCount = bowlers;
    GameInput.SetNumPlayers(1);
    GameInput.SelectPlayer(Game.currentPlayer);
}

// The bowling screen.

MENU_XORB_BOWLING::MENU_XORB_BOWLING() = default;

void MENU_XORB_BOWLING::Activate()
{
    const int32_t list[] = {BOWLING_ITEM_BOWLERS, BOWLING_ITEM_LANE, BOWLING_ITEM_START, BOWLING_ITEM_TOURNAMENT};
    itemCount = int32_t(sizeof list / sizeof list[0]);
    std::copy(std::begin(list), std::end(list), items);
    selection = 0;
    laneIndex = 0;
    players = 1;
    tournamentHint = 0;
    Game.bowlingTournament = 0;
    leftArrow.angle = 3 * PI / 2;
    rightArrow.angle = PI / 2;
    upArrow.angle = 0;
    downArrow.angle = PI;
    OfferBowlingLanes();
}

void MENU_XORB_BOWLING::Update(bool isActive, float dt)
{
    if (!isActive) {
        InactiveUpdate();
        return;
    }
    CountDown(dt, {&leftArrow, &rightArrow, &upArrow, &downArrow});
    GameInput.SetNumPlayers(1);
    StepItems(selection, itemCount, upArrow, downArrow);
    acceptable = 1;
    const int32_t item = itemCount > 0 ? items[selection] : BOWLING_ITEM_START;
    switch (item) {
    case BOWLING_ITEM_BOWLERS:
        tournamentHint = 0;
        acceptable = 0;
        Adjust(players, 1, MAX_BOWLERS, leftArrow, rightArrow);
        break;
    case BOWLING_ITEM_LANE:
        tournamentHint = 0;
        acceptable = 0;
        laneIndex = std::clamp(int(laneIndex), 0, std::max(int(BowlingLaneCount) - 1, 0));
        Adjust(laneIndex, 0, std::max(int(BowlingLaneCount) - 1, 0), leftArrow, rightArrow);
        break;
    case BOWLING_ITEM_START: tournamentHint = 0; break;
    default: break;
    }

    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        switch (item) {
        case BOWLING_ITEM_START: StartGame(); break;
        case BOWLING_ITEM_TOURNAMENT:
            MenuController.PlaySound(MENU_SOUND_ACCEPT);
            if (players <= 1) {
                tournamentHint = 1;
            } else {
                Game.bowlingTournament = 1;
                MenuController.Push(new MENU_BOWLING_TOURNAMENT(players), FADE_BACKGROUND);
            }
            break;
        default: MenuController.PlaySound(MENU_SOUND_BACK); break;
        }
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        Game.bowlingTournament = 0;
        MenuController.PlaySound(MENU_SOUND_BACK);
        MenuController.Back(FADE_BACKGROUND);
    }
}

void MENU_XORB_BOWLING::StartGame()
{
    Game.bowlingTournament = 0;
    StartBowling(OfferedLane(laneIndex), players);
    MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
    MenuController.PlaySound(MENU_SOUND_ACCEPT);
}

void MENU_XORB_BOWLING::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    DrawFrame(items, itemCount, selection, upArrow, downArrow, a);
    const int32_t item = itemCount > 0 ? items[selection] : BOWLING_ITEM_START;
    if (item == BOWLING_ITEM_BOWLERS) {
        for (int n = 1; n <= MAX_BOWLERS; ++n) {
            const float x = 60.0f + 80.0f * float(n - 1), y = 258.0f;
            const bool chosen = n == players;
            DrawLayoutSprite(MenuController.menuSprites, chosen ? CHOSEN_LEVEL_BOX_SPRITE : LEVEL_BOX_SPRITE, x, y, 15,
                             faded, 1.5f);
            char digit[16];
            std::snprintf(digit, sizeof digit, "%d", n);
            PrintText(chosen ? FONT_30 : FONT_30B, x + 36.0f, y + 30.0f, digit, 14,
                      FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded);
        }
        if (players > 1) PlaceArrow(leftArrow, 50.0f, 288.0f, a);
        if (players < MAX_BOWLERS) PlaceArrow(rightArrow, 375.0f, 288.0f, a);
    } else if (item == BOWLING_ITEM_LANE) {
        DrawLane(OfferedLane(laneIndex), laneIndex < BowlingLaneCount - 1, laneIndex > 0, leftArrow, rightArrow, a);
    } else if (item == BOWLING_ITEM_TOURNAMENT && tournamentHint) {
        const VECTOR2 from = Layout(30.0f, 240.0f), to = Layout(350.0f, 345.0f);
        const uint32_t alpha = uint32_t(std::clamp(a, 0.0f, 1.0f) * 128.0f) << 24;
        USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, 15, COLOUR_ARGB(alpha | 0xFF0000u));
        for (int line = 0; line < 3; ++line)
            PrintTextId(FONT_30, 192.0f, 264.0f + 28.0f * float(line), HINT_TEXTS[line], 14,
                        FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, OpaqueWhite());
    }
    DrawFooter(acceptable != 0, a);
}

// The tournament screen.

MENU_BOWLING_TOURNAMENT::MENU_BOWLING_TOURNAMENT(int bowlers) : players(bowlers) {}

void MENU_BOWLING_TOURNAMENT::Activate()
{
    const int32_t list[] = {TOURNAMENT_ITEM_MATCHES, TOURNAMENT_ITEM_LANE, TOURNAMENT_ITEM_START};
    itemCount = int32_t(sizeof list / sizeof list[0]);
    std::copy(std::begin(list), std::end(list), items);
    selection = 0;
    lengthChoice = 0;
    laneChoice = 0;
    upArrow.angle = 0;
    downArrow.angle = PI;
    leftArrow.angle = 3 * PI / 2;
    rightArrow.angle = PI / 2;
}

void MENU_BOWLING_TOURNAMENT::Update(bool isActive, float dt)
{
    if (!isActive) {
        InactiveUpdate();
        return;
    }
    CountDown(dt, {&upArrow, &downArrow, &leftArrow, &rightArrow});
    GameInput.SetNumPlayers(1);
    StepItems(selection, itemCount, upArrow, downArrow);
    startSelected = 0;
    const int32_t item = itemCount > 0 ? items[selection] : TOURNAMENT_ITEM_START;
    if (item == TOURNAMENT_ITEM_MATCHES) {
        Adjust(lengthChoice, 0, TOURNAMENT_LENGTHS - 1, leftArrow, rightArrow);
    } else if (item == TOURNAMENT_ITEM_LANE) {
        laneChoice = std::clamp(int(laneChoice), 0, InOrderChoice());
        if (LeftPressed()) {
            if (laneChoice > 0) {
                --laneChoice;
                MenuController.PlaySound(MENU_SOUND_TOGGLE);
                Restart(leftArrow);
            } else {
                MenuController.PlaySound(MENU_SOUND_BACK);
            }
        } else if (RightPressed()) {
            if (laneChoice < InOrderChoice()) {
                ++laneChoice;
                MenuController.PlaySound(MENU_SOUND_TOGGLE);
                rightArrow.Flash();
            } else {
                MenuController.PlaySound(MENU_SOUND_BACK);
            }
        }
    }
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        if (item == TOURNAMENT_ITEM_START) StartTournament();
        else MenuController.PlaySound(MENU_SOUND_BACK);
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        MenuController.Back(FADE_BACKGROUND);
    }
}

void MENU_BOWLING_TOURNAMENT::StartTournament()
{
    // The rule for every match; the first match's lane is chosen now, so
    // that nothing ever reads a lane that is still to be drawn.
    int lane;
    if (laneChoice < BowlingLaneCount) {
        lane = OfferedLane(laneChoice);
        Game.arenaMode = lane;
    } else {
        Game.arenaMode = laneChoice == RandomChoice() ? -1 : -2;
        lane = ChooseBowlingLane(Game.arenaMode, -1, LoaderRandom);
    }
    StartBowling(lane, players);
    Game.bowlingTournament = 1;
    Game.matchCount = TournamentLength(lengthChoice);
    Game.matchIndex = 0;
    GameInput.SelectPlayer(0);
    // This screen, the bowling screen and the main menu leave the stack.
    MenuController.Pop(3, FADE_BACKGROUND);
    MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
}

void MENU_BOWLING_TOURNAMENT::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    DrawFrame(items, itemCount, selection, upArrow, downArrow, a);
    PrintTextId(FONT_30, 407.0f, 21.0f, BOWLING_ITEM_TOURNAMENT, 14, 0, FadedWhite(a));
    const int32_t item = itemCount > 0 ? items[selection] : TOURNAMENT_ITEM_START;
    const int centred = FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE;
    if (item == TOURNAMENT_ITEM_MATCHES) {
        DrawBand(a);
        char count[16];
        std::snprintf(count, sizeof count, "%d", TournamentLength(lengthChoice));
        PrintText(FONT_30, 210.0f, 298.0f, count, 6, centred | FONT_SHADOW, FadedWhite(a));
        if (lengthChoice > 0) PlaceArrow(leftArrow, 147.0f, 298.0f, a);
        if (lengthChoice < TOURNAMENT_LENGTHS - 1) PlaceArrow(rightArrow, 270.0f, 298.0f, a);
    } else if (item == TOURNAMENT_ITEM_LANE) {
        if (laneChoice < BowlingLaneCount) {
            DrawLane(OfferedLane(laneChoice), true, laneChoice > 0, leftArrow, rightArrow, a);
        } else {
            DrawBand(a);
            const int choice = laneChoice == RandomChoice() ? RANDOM_LANE_TEXT : LANES_IN_ORDER_TEXT;
            PrintTextId(FONT_15, 210.0f, 298.0f, choice, 6, centred, FadedWhite(a));
            PlaceValueArrows(&leftArrow, laneChoice < InOrderChoice() ? &rightArrow : nullptr, 210.0f, 298.0f,
                             TextWidth(FONT_15, StringTable.GetString(choice)), 147.0f, 247.0f, a);
        }
    } else if (item == TOURNAMENT_ITEM_START) {
        startSelected = 1;
    }
    DrawFooter(startSelected != 0, a);
}
