/*
 * Lets a player spell a profile name by picking characters from a cyclic strip, then confirm,
 * clear or cancel it in the rows below. Update takes the row change first, then the strip's
 * movement and highlights, then accept or back, so Accept acts on the row and cursor as that
 * frame's moves left them. Typing changes only the local copy in name; confirming writes it to the
 * saved profile. Draw reads the same row, cursor and highlights and changes none of them.
 */
#include "frontend/NameEntry.h"

#include "core/Maths.h"
#include "core/Rectangle.h"
#include "frontend/ProfileSelect.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/Texture.h"
#include "render/sprites/Language.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int TITLE_TEXT = 188;
constexpr int FIRST_ROW_TEXT = 189; // rows 1..3: 189..191
constexpr int HELP_TEXT = 192;
constexpr int LAST_ROW = NAME_ROW_CANCEL;
constexpr float HIGHLIGHT_RATE = 400.0f; // per second
constexpr float NAME_Y = 148.0f;
// The widest the name is drawn: the layout's width less a margin at each
// side.
constexpr float NAME_WIDTH = 600.0f;
constexpr float STRIP_Y = 210.0f;
constexpr float STRIP_GAP = 0.6f; // of a character's width
constexpr float ROWS_X = 427.0f, ROWS_Y = 305.0f, ROW_STEP = 20.0f;
constexpr float CURRENT_ROW_SIZE = 1.25f;
const COLOUR CURSOR_COLOUR = {1.0f, 0.75f, 0.25f, 1.0f};

// Speed of a held direction: the digital action counts 0.8, its analog
// twin fully.
float HeldSpeed(int digital, int analog)
{
    return Clamp(0.8f * GameInput.GetAnalog(digital) + GameInput.GetAnalog(analog), 0.0f, 1.0f);
}

float CharacterWidth(int font, char c, float size)
{
    GAME_FONT& f = MenuController.fonts[font];
    if (f.spriteCount == 0) return 0.0f;
    CurrentFontSize = FontSizeClass(font);
    // A space is measured as a dash, which gives the blank at the end of the set a cell like that
    // of a visible character.
    const char text[2] = {c == ' ' ? '-' : c, 0};
    VECTOR2 measured;
    f.MeasureText(measured, text);
    return measured.x * size;
}

} // namespace

// The player number goes through ScreenPlayer, so one out of range edits as player 0. The name is
// cut if needed to fit the buffer.
MENU_NAME_ENTRY::MENU_NAME_ENTRY(int playerIndex, bool saveAfterwards)
    : player(ScreenPlayer(playerIndex)), saveAfterwards(saveAfterwards ? 1 : 0)
{
    std::snprintf(name, sizeof name, "%s", PlayerProfile(player).name);
}

void MENU_NAME_ENTRY::Update(bool isActive, float dt)
{
    if (!isActive) return;
    if (GameInput.Pressed(GAME_ACTION_ANALOG_UP) || GameInput.Pressed(GAME_ACTION_UP)) {
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        row = row > NAME_ROW_STRIP ? row - 1 : NAME_ROW_STRIP;
    }
    if (GameInput.Pressed(GAME_ACTION_ANALOG_DOWN) || GameInput.Pressed(GAME_ACTION_DOWN)) {
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        row = row < LAST_ROW ? row + 1 : LAST_ROW;
    }
    // The cursor may step only once the current character's highlight is full. It starts at 0 and
    // grows at 400 a second, full after 2.5 ms, so the first frame only lights the character and
    // the next can move on.
    if (row == NAME_ROW_STRIP && highlight[cursor] >= 1.0f) MoveCursor(dt);
    // MoveCursor may leave -1 or 37 here; these become 36 and 0 before the cursor is used as an
    // index below.
    cursor = (cursor + NAME_CHARACTER_COUNT) % NAME_CHARACTER_COUNT;
    for (int c = 0; c < NAME_CHARACTER_COUNT; ++c)
        highlight[c] = Clamp(highlight[c] + (c == cursor ? 1.0f : -1.0f) * HIGHLIGHT_RATE * dt, 0.0f, 1.0f);

    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        Accept();
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        // Back deletes the last character and does not close the screen; on an empty name it only
        // sounds.
        const size_t length = std::strlen(name);
        if (length > 0) name[length - 1] = '\0';
    }
}

void MENU_NAME_ENTRY::MoveCursor(float dt)
{
    const float left = HeldSpeed(GAME_ACTION_LEFT, GAME_ACTION_ANALOG_LEFT);
    const float right = HeldSpeed(GAME_ACTION_RIGHT, GAME_ACTION_ANALOG_RIGHT);
    // Letting go clears the wait and restores the full first delay, so a new press steps at once
    // and does not carry on at the shortened pace.
    if (left <= 0.0f && right <= 0.0f) {
        repeatTimer = 0.0f;
        repeatDelay = NAME_REPEAT_DELAY;
        return;
    }
    const float speed = left > 0.0f ? left : right;
    if (repeatTimer <= 0.0f) {
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        cursor += left > 0.0f ? -1 : 1;
        // The timer takes the delay before it is shortened, so the wait after the first step is
        // the full 0.5 seconds. The next are 0.35, 0.245 and about 0.17, each 0.7 of the last,
        // down to 0.05.
        repeatTimer = repeatDelay;
        repeatDelay = repeatDelay * NAME_REPEAT_SPEED_UP > NAME_REPEAT_SHORTEST ? repeatDelay * NAME_REPEAT_SPEED_UP
                                                                                : NAME_REPEAT_SHORTEST;
    } else {
        // Squaring slows a light push: at speed 0.5 the timer runs at a quarter of its pace, and a
        // 0.5 second wait lasts 2 seconds.
        repeatTimer -= dt * speed * speed;
    }
}

void MENU_NAME_ENTRY::Accept()
{
    switch (row) {
    case NAME_ROW_STRIP: {
        const size_t length = std::strlen(name);
        // A name at the limit ignores further characters. The end mark goes one past the new
        // character, so the buffer must stay longer than the limit.
        if (length < size_t(PROFILE_NAME_LENGTH)) {
            name[length] = NAME_CHARACTERS[cursor];
            name[length + 1] = '\0';
        }
        break;
    }
    case NAME_ROW_CONFIRM: {
        const int profile = PlayerProfileIndex(player);
        // An entry left empty gives the profile its default name; a name made only of spaces
        // counts as typed.
        if (name[0]) SaveData.profiles[profile].SetName(name);
        else SaveData.profiles[profile].SetDefaultName(profile);
        MenuController.Back(FADE_BACKGROUND);
        if (saveAfterwards) PushSaveFlow();
        break;
    }
    case NAME_ROW_CLEAR: name[0] = '\0'; break;
    case NAME_ROW_CANCEL: MenuController.Back(FADE_BACKGROUND); break;
    default: break;
    }
}

void MENU_NAME_ENTRY::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    PrintTextId(FONT_60, 7.0f, 46.0f, TITLE_TEXT, 14, 0, faded);
    // Eleven wide letters in the big font are wider than the screen: a wide
    // name is drawn smaller.
    PrintTextFitted(FONT_60, LAYOUT_WIDTH * 0.5f, NAME_Y, name, NAME_WIDTH, 14,
                    FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW, faded);
    DrawStrip(a);
    for (int r = NAME_ROW_CONFIRM; r <= LAST_ROW; ++r) {
        const float y = ROWS_Y + ROW_STEP * float(r - NAME_ROW_CONFIRM);
        const int id = FIRST_ROW_TEXT + r - NAME_ROW_CONFIRM;
        if (r == row) {
            USER_INTERFACE::DrawHighlightBar(Layout(ROWS_X - 20.0f, y - HIGHLIGHT_BAR_HEIGHT * 0.5f), 15);
            PrintTextId(FONT_15B, ROWS_X, y, id, 13, FONT_ALIGN_MIDDLE | FONT_SHADOW, faded, CURRENT_ROW_SIZE);
        } else {
            PrintTextId(FONT_15, ROWS_X, y, id, 13, FONT_ALIGN_MIDDLE, faded);
        }
    }
    GAME_FONT& help = MenuController.fonts[FONT_15];
    if (help.spriteCount > 0) {
        CurrentFontSize = FontSizeClass(FONT_15);
        const VECTOR2 from = Layout(16.0f, 420.0f), to = Layout(624.0f, 468.0f);
        RECTANGLE box;
        box.Set(from.x, from.y, to.x, to.y);
        help.PrintBoxId(box, HELP_TEXT, 13, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded, LayoutScale(), 0.0f);
    }
}

// The cursor's character in the middle, the set continued cyclically out to
// both edges of the screen.
void MENU_NAME_ENTRY::DrawStrip(float a)
{
    const COLOUR_ARGB faded = FadedWhite(a);
    auto fontOf = [&](int c) { return highlight[c] > 0.0f ? FONT_60 : FONT_30; };
    auto sizeOf = [&](int c) { return highlight[c] > 0.0f ? 1.0f : 1.0f + highlight[c]; };
    auto cell = [&](int c) { return CharacterWidth(fontOf(c), NAME_CHARACTERS[c], sizeOf(c)) * (1.0f + STRIP_GAP); };
    auto print = [&](int c, float x) {
        const bool chosen = c == cursor && row == NAME_ROW_STRIP;
        const COLOUR_ARGB colour =
            chosen ? COLOUR_ARGB(CURSOR_COLOUR.r, CURSOR_COLOUR.g, CURSOR_COLOUR.b, a) : faded;
        const char text[2] = {NAME_CHARACTERS[c], 0};
        PrintText(fontOf(c), x, STRIP_Y, text, 13, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW, colour,
                  sizeOf(c));
    };
    const float middle = LAYOUT_WIDTH * 0.5f;
    print(cursor, middle);
    // These are the outer edges of the strip drawn so far. Each neighbour is centred half its own
    // cell beyond them, so wide and narrow characters keep their gaps.
    float right = middle + cell(cursor) * 0.5f, left = middle - cell(cursor) * 0.5f;
    for (int step = 1; step < 4 * NAME_CHARACTER_COUNT && (right < LAYOUT_WIDTH || left > 0.0f); ++step) {
        const int after = (cursor + step) % NAME_CHARACTER_COUNT;
        // The remainder of a negative number is negative in C++: one step back from cursor 0 gives
        // -1, and adding 37 before the second remainder turns it into 36.
        const int before = ((cursor - step) % NAME_CHARACTER_COUNT + NAME_CHARACTER_COUNT) % NAME_CHARACTER_COUNT;
        const float afterWidth = cell(after), beforeWidth = cell(before);
        if (afterWidth <= 0.0f || beforeWidth <= 0.0f) break; // the fonts are not loaded
        if (right < LAYOUT_WIDTH) print(after, right + afterWidth * 0.5f);
        if (left > 0.0f) print(before, left - beforeWidth * 0.5f);
        right += afterWidth;
        left -= beforeWidth;
    }
}
