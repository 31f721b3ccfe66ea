#include "frontend/ArcadeMenu.h"

#include "core/Maths.h"
#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "ui/MenuLayout.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/UserInterface.h"
#include "render/Primitive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int LAST_ROW = ARCADE_ROWS - 1;
constexpr int ARCADE_RECORD_TYPE = 4;
constexpr int HEADING_TEXT = 150;
constexpr int LABEL_TEXT = 151;
constexpr int FOOTER_RIGHT_TEXT = 152;
constexpr int DIFFICULTY_TEXT = 62;
constexpr int THEME_NAME_TEXT = 64;
constexpr int THEME_PICTURE_SPRITE = 13;
constexpr int PIP_FILLED_SPRITE = 31;
constexpr int PIP_EMPTY_SPRITE = 32;
constexpr int LADDER_FRAME_SPRITE = 39;
constexpr int COMPLETED_SPRITE = 36;
constexpr int REACHABLE_SPRITE = 37;
constexpr int CLOSED_SPRITE = 38;
constexpr int ROW_LABEL_SPRITE = 40;
constexpr int RECORD_LEFT_SPRITE = 29;
// The record's name plate, and the name on it as far in from either end.
constexpr float RECORD_LEFT_X = 72.0f, RECORD_NAME_X = 87.0f;
constexpr int RECORD_RIGHT_SPRITE = 30;
constexpr float RECORD_SLIDE = 440.0f;
// The time's plate ends short of the right edge, its rounded end whole.
constexpr float RECORD_TIME_WIDEN = 0.85f;
// The pips stand above their caption: the record's time takes the line below it.
constexpr float PIPS_Y = 322.0f;

void FillQuad(const VECTOR2 (&corners)[4], int layer, COLOUR_ARGB colour)
{
    PRIM* prim = PRIM::SetVertex(PRIM_TRIANGLES_2D, 2);
    prim->SetLayer(layer);
    const int order[6] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i) prim->SetVertex2D(i, corners[order[i]], colour);
    PRIM::Submit(prim);
}

void DrawPips(float x, float y, int filled)
{
    for (int i = 0; i < DIFFICULTY_PIPS; ++i)
        DrawMenuSprite(i < filled ? PIP_FILLED_SPRITE : PIP_EMPTY_SPRITE, x + 20.0f * float(i), y, 15,
                       FadedWhite(MenuController.GetFadeAlpha()));
}

ARCADE_CURSOR ProfileCursor()
{
    const PROFILE& profile = SaveData.GetCurrentProfile();
    return OnLadder(profile.arcadeRow, profile.arcadeColumn);
}

} // namespace

ARCADE_CURSOR OnLadder(int32_t row, int32_t column)
{
    ARCADE_CURSOR cursor;
    cursor.row = std::clamp(row, 0, LAST_ROW);
    cursor.column = std::clamp(column, 0, cursor.row);
    return cursor;
}

bool MoveOnLadder(ARCADE_CURSOR& cursor, int action)
{
    ARCADE_CURSOR& c = cursor;
    switch (action) {
    case GAME_ACTION_UP:
        if (c.column <= 0 || !SaveData.IsEntryReachable(c.row, c.column - 1)) return false;
        --c.column;
        return true;
    case GAME_ACTION_DOWN:
        if (c.column >= c.row || !SaveData.IsEntryReachable(c.row, c.column + 1)) return false;
        ++c.column;
        return true;
    case GAME_ACTION_LEFT:
        if (c.row <= 0 || !SaveData.IsEntryReachable(c.row - 1, std::min(c.column, c.row - 1))) return false;
        --c.row;
        c.column = std::min(c.column, c.row);
        return true;
    case GAME_ACTION_RIGHT:
        if (c.row >= LAST_ROW || !SaveData.IsEntryReachable(c.row + 1, c.column)) return false;
        ++c.row;
        return true;
    default: return false;
    }
}

void MENU_ARCADE::Activate()
{
    Game.tournament = false;
}

void MENU_ARCADE::LoadAtBlack()
{
    MenuBackground = BACKGROUND_NONE;
}

void MENU_ARCADE::Update(bool isActive, float dt)
{
    (void)dt;
    if (!isActive) {
        if (MenuController.GetFadeAlpha() > 0.0f) MenuBackground = 1;
        return;
    }
    // A cursor read from a save is kept on the ladder before it indexes it.
    PROFILE& profile = SaveData.GetCurrentProfile();
    ARCADE_CURSOR cursor = OnLadder(profile.arcadeRow, profile.arcadeColumn);
    auto move = [&cursor](int action) {
        if (!GameInput.Pressed(action)) return;
        MenuController.PlaySound(MoveOnLadder(cursor, action) ? MENU_SOUND_TOGGLE : MENU_SOUND_BACK);
    };
    move(GAME_ACTION_UP);
    move(GAME_ACTION_DOWN);
    cursor.column = (cursor.row + cursor.column + 1) % (cursor.row + 1);
    move(GAME_ACTION_LEFT);
    move(GAME_ACTION_RIGHT);
    profile.arcadeRow = cursor.row;
    profile.arcadeColumn = cursor.column;

    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        Game.attract = false;
        Game.arcadeRow = cursor.row;
        Game.arcadeColumn = cursor.column;
        Game.theme = ArcadeLadder[cursor.row][cursor.column].theme;
        Game.level = ArcadeLadder[cursor.row][cursor.column].level;
        OpenScreen(SCREEN_GAME_LOADER, FADE_BLACK, true);
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        MenuController.Back(FADE_BACKGROUND);
    }
}

void MENU_ARCADE::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    const ARCADE_CURSOR cursor = ProfileCursor();
    const int theme = ArcadeLadder[cursor.row][cursor.column].theme;
    const int level = ArcadeLadder[cursor.row][cursor.column].level;
    char text[32];

    PrintTextId(FONT_60, 7.0f, 46.0f, HEADING_TEXT, 14, 0, faded);

    DrawMenuSprite(THEME_PICTURE_SPRITE + theme, 414.0f, 200.0f, 15, faded);
    DrawLevelBox(587.0f, 270.0f, level, CHOSEN_LEVEL_BOX_SPRITE, FONT_30B, 14, 13, faded);

    PrintTextId(FONT_15, 507.0f, 343.0f, DIFFICULTY_TEXT, 15, FONT_ALIGN_CENTRE, faded);
    DrawPips(457.0f, PIPS_Y, DifficultyOf(theme, level));

    DrawMenuSprite(LADDER_FRAME_SPRITE, 20.0f, 165.0f, 15, faded);
    for (int r = 0; r < ARCADE_ROWS; ++r)
        for (int c = 0; c <= r; ++c) {
            const float x = 100.0f + 38.0f * float(r) - 11.0f * float(c);
            const float y = 165.0f - 16.0f * float(r) + 32.0f * float(c);
            const bool completed = SaveData.IsEntryUnlocked(r, c);
            const int sprite = completed                        ? COMPLETED_SPRITE
                               : SaveData.IsEntryReachable(r, c) ? REACHABLE_SPRITE
                                                                 : CLOSED_SPRITE;
            DrawMenuSprite(sprite, x, y, 14, faded);
            if (completed && r < LAST_ROW) {
                const VECTOR2 quad[4] = {Layout(x + 26.0f, y + 10.0f), Layout(x + 44.0f, y + 2.0f),
                                         Layout(x + 24.0f, y + 18.0f), Layout(x + 35.0f, y + 25.0f)};
                FillQuad(quad, 15, faded);
            }
            if (r == cursor.row && c == cursor.column) {
                float pulse = a * ((std::sin(8.0f * MenuController.clockA) + 1.0f) * 0.25f + 0.25f);
                const VECTOR2 from = Layout(x + 5.0f, y + 23.0f), to = Layout(x + 20.0f, y + 32.0f);
                USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, 14, FadedWhite(pulse));
            }
        }

    for (int i = 0; i < ARCADE_ROWS; ++i)
        DrawMenuSprite(ROW_LABEL_SPRITE + i, 310.0f, 55.0f + 32.0f * float(i), 15, faded);

    DrawHighlightBar(331.0f, a);
    PrintTextId(FONT_30, 386.0f, 329.0f, LABEL_TEXT, 14, FONT_ALIGN_RIGHT, faded);

    const RECORD_ENTRY* record = SaveData.GetRecord(ARCADE_RECORD_TYPE, theme, level, 0);
    DrawMenuSprite(RECORD_LEFT_SPRITE, RECORD_LEFT_X - RECORD_SLIDE * (1.0f - a), 360.0f, 15, faded);
    DrawMenuSprite(RECORD_RIGHT_SPRITE, 370.0f + RECORD_SLIDE * (1.0f - a), 360.0f, 15, faded, RECORD_TIME_WIDEN);
    if (record) {
        char name[RECORD_NAME_BYTES + 1] = {};
        std::snprintf(name, sizeof name, "%.*s", RECORD_NAME_BYTES, record->name);
        // A name of wide letters is drawn smaller to stay on its plate.
        PrintTextFitted(FONT_30B, RECORD_NAME_X, 360.0f, name,
                        MenuSpriteWidth(RECORD_LEFT_SPRITE) - 2.0f * (RECORD_NAME_X - RECORD_LEFT_X), 14, 0, faded);
        FormatRecordTime(text, sizeof text, record->time);
        PrintText(FONT_30, 416.0f, 360.0f, text, 14, 0, faded);
    }

    const VECTOR2 boxFrom = Layout(412.0f, 178.0f), boxTo = Layout(616.0f, 199.0f);
    USER_INTERFACE::FillRect(boxFrom.x, boxFrom.y, boxTo.x, boxTo.y, 15, NameStrip(a));
    PrintTextId(FONT_15, 514.0f, 181.0f, THEME_NAME_TEXT + theme, 14, FONT_ALIGN_CENTRE, faded);

    DrawFooterStrip(a);
    PrintTextId(FONT_15, 50.0f, 439.0f, HEADING_TEXT, 14, FONT_ALIGN_MIDDLE, OpaqueWhite());
    PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_RIGHT_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, OpaqueWhite());
}
