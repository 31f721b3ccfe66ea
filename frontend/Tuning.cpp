/*
 * Lets the player spend credits on the attributes of the current profile, beside a turning preview
 * of its ball. Activate turns the stored fractions into whole steps in rows, and StepValue changes
 * only those, so the profile is untouched until accept writes them back; going back drops the
 * changes. The entering and leaving flags make the music follow the fade in and out.
 */
#include "frontend/Tuning.h"

#include "core/Maths.h"
#include "frontend/Customise.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/TextFormat.h"
#include "ui/UserInterface.h"
#include "render/sprites/Language.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr int TITLE_TEXT = 193;
constexpr int FIRST_ROW_TEXT = 194;
constexpr int AVAILABLE_TEXT = 200;
constexpr int CREDITS_TEXT = 227;
constexpr int SHOP_BACKGROUND = 2;
constexpr int BAR_FRAME_SPRITE = 23;
// The rows on the right, the preview on the left.
constexpr float ROWS_X = 380.0f, ROWS_Y = 130.0f, ROW_STEP = 48.0f;
constexpr float BAR_WIDTH = 172.0f, BAR_HEIGHT = 12.0f, BAR_DOWN = 14.0f;
constexpr float ARROW_LEFT_X = ROWS_X - 18.0f, ARROW_RIGHT_X = ROWS_X + BAR_WIDTH + 22.0f;
constexpr float SLIDE = 440.0f;
const COLOUR EMPTY_COLOUR = {0.2f, 0.45f, 0.9f, 1.0f};
const COLOUR FULL_COLOUR = {1.0f, 0.75f, 0.2f, 1.0f};

// True when either the digital or the analog form of the direction reads as non-zero, so both
// kinds of control work the bars.
bool Held(int digital, int analog)
{
    return GameInput.GetAnalog(digital) != 0.0f || GameInput.GetAnalog(analog) != 0.0f;
}

// Mixes the two bar colours by how full the bar is: at t 0.5 red is 0.6, green 0.6 and blue 0.55.
// The alpha is passed through for the fade.
COLOUR_ARGB Blend(float t, float a)
{
    return COLOUR_ARGB(EMPTY_COLOUR.r + (FULL_COLOUR.r - EMPTY_COLOUR.r) * t,
                       EMPTY_COLOUR.g + (FULL_COLOUR.g - EMPTY_COLOUR.g) * t,
                       EMPTY_COLOUR.b + (FULL_COLOUR.b - EMPTY_COLOUR.b) * t, a);
}

} // namespace

MENU_TUNING::MENU_TUNING(bool saveAfterwards) : saveAfterwards(saveAfterwards) {}

void MENU_TUNING::Activate()
{
    const PROFILE& profile = SaveData.GetCurrentProfile();
    for (int i = 0; i < TUNING_ROWS; ++i) {
        rows[i].textId = FIRST_ROW_TEXT + i;
        // A stored attribute past 1.0 (or not a number) shows as a full or
        // an empty bar.
        const float steps = std::floor(profile.attributes[i] * float(TUNING_STEPS));
        // The limits are tested while the number is still a float, since converting one too large
        // for an integer, or not a number, is undefined.
        rows[i].value = steps >= float(TUNING_STEPS) ? TUNING_STEPS : steps > 0.0f ? int32_t(steps) : 0;
        rows[i].minimum = 0;
        rows[i].maximum = TUNING_STEPS;
    }
    rowCount = TUNING_ROWS;
    row = 0;
    downArrow.angle = PI;
    leftArrow.angle = 3.0f * PI / 2.0f;
    rightArrow.angle = PI / 2.0f;
    entering = true;
    leaving = false;
}

void MENU_TUNING::Deactivate()
{
    preview.Clear();
}

// The profile's ball with its part skins.
void MENU_TUNING::ShowBall()
{
    const PROFILE& profile = SaveData.GetCurrentProfile();
    // Part 0 is the ball's shell and picks the model; the other parts hold skin numbers for it.
    const int shell = profile.parts[0];
    preview.Show(shell);
    // The shell is used as an index into xorbs below, so one outside the banks stops here with no
    // skins set.
    if (shell < 0 || shell >= XORB_MODEL_BANKS) return;
    for (int part = 1; part < PROFILE_PARTS; ++part)
        if (MenuController.GetSkinCount(MenuController.xorbs[shell], part) > 0)
            MenuController.SetPartSkin(MenuController.xorbs[shell], part, profile.parts[part]);
}

// The credits in the profile are a total, not a balance: the cost of every step on every row is
// taken off each time. With rows at 3 and 2 and the rest at 0, five steps are paid for. Lowering a
// bar therefore gives its credits back at once.
int32_t MENU_TUNING::AvailableCredits() const
{
    int32_t spent = 0;
    for (int i = 0; i < rowCount; ++i) spent += rows[i].value;
    return SaveData.GetCurrentProfile().credits - TUNING_STEP_COST * spent;
}

// Moves the selected row by at most one step in each direction per call. Left is handled first, so
// credits it frees already count for a right in the same call.
void MENU_TUNING::StepValue(float dt)
{
    (void)dt;
    TUNING_ROW& r = rows[row];
    if (r.minimum == 0 && r.maximum == 0) return;
    if (Held(GAME_ACTION_LEFT, GAME_ACTION_ANALOG_LEFT)) {
        if (r.value > r.minimum) {
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            --r.value;
            leftArrow.Flash();
        } else {
            MenuController.PlaySound(MENU_SOUND_BACK);
        }
    }
    if (Held(GAME_ACTION_RIGHT, GAME_ACTION_ANALOG_RIGHT)) {
        // A step needs its full cost still available, so raising a bar cannot take the balance
        // below zero.
        if (AvailableCredits() >= TUNING_STEP_COST && r.value < r.maximum) {
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            ++r.value;
            rightArrow.Flash();
        } else {
            MenuController.PlaySound(MENU_SOUND_BACK);
        }
    }
}

void MENU_TUNING::Update(bool isActive, float dt)
{
    // Done before the active check so that the ball keeps turning during fades.
    previewAngle += dt;
    ShowBall();
    preview.Pose(previewAngle);
    if (!isActive) {
        if (MenuController.GetFadeType() != FADE_NONE) MenuBackground = SHOP_BACKGROUND;
        if (entering || leaving) FollowTransitionWithMusic();
        return;
    }
    // The first active update means the fade in is over, so the music is set to full volume in
    // case the transition left it short.
    if (entering) {
        entering = false;
        MenuController.SetMusicVolume(1.0f);
    }
    for (MENU_ARROW* arrow : {&upArrow, &downArrow, &leftArrow, &rightArrow}) CountDownFlash(*arrow, dt);
    if (GameInput.Pressed(GAME_ACTION_ANALOG_UP) || GameInput.Pressed(GAME_ACTION_UP)) {
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        upArrow.Flash();
        // Adding rowCount - 1 steps back without a negative remainder: with four rows, row 0 goes
        // to 3.
        row = (row + rowCount - 1) % rowCount;
    }
    if (GameInput.Pressed(GAME_ACTION_ANALOG_DOWN) || GameInput.Pressed(GAME_ACTION_DOWN)) {
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        downArrow.Flash();
        row = (row + 1) % rowCount;
    }
    // Runs before accept is tested, so a step made in the same frame is written too.
    StepValue(dt);
    if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        MenuController.Back(FADE_BLACK);
        leaving = true;
        preview.ResetToOrigin();
    } else if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        PROFILE& profile = SaveData.GetCurrentProfile();
        // Stores each bar as a fraction of TUNING_STEPS, the form Activate reads. The credits are
        // not reduced, because AvailableCredits works the cost out from the steps.
        for (int i = 0; i < TUNING_ROWS; ++i) profile.attributes[i] = float(rows[i].value) / float(TUNING_STEPS);
        MenuController.Back(FADE_BLACK);
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        leaving = true;
        preview.ResetToOrigin();
    }
}

void MENU_TUNING::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    // The rows slide in from the left: at alpha 0 they start at x -60 (380 - 440), and at 1 they
    // stand at 380.
    const float slide = (1.0f - a) * SLIDE;
    PrintTextId(FONT_60, 7.0f, 46.0f, TITLE_TEXT, 14, 0, faded);
    preview.Draw();
    for (int i = 0; i < rowCount; ++i) {
        const TUNING_ROW& r = rows[i];
        const float x = ROWS_X - slide, y = ROWS_Y + ROW_STEP * float(i);
        const float fill = Clamp(float(r.value) / float(TUNING_STEPS), 0.0f, 1.0f);
        PrintTextId(i == row ? FONT_15B : FONT_15, x, y, r.textId, 13, FONT_ALIGN_MIDDLE, faded);
        DrawMenuSprite(BAR_FRAME_SPRITE, x - 2.0f, y + BAR_DOWN - 2.0f, 15, faded);
        // An empty bar draws no fill, only its frame. A half-full one is 86 units wide.
        if (fill > 0.0f) {
            const VECTOR2 from = Layout(x, y + BAR_DOWN), to = Layout(x + BAR_WIDTH * fill, y + BAR_DOWN + BAR_HEIGHT);
            USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, 14, Blend(fill, a));
        }
        // Only the selected row has arrows, each shown while the bar has room that way.
        if (i != row) continue;
        if (r.value > 0) PlaceArrow(leftArrow, ARROW_LEFT_X - slide, y + BAR_DOWN + BAR_HEIGHT * 0.5f, a);
        if (r.value < TUNING_STEPS)
            PlaceArrow(rightArrow, ARROW_RIGHT_X - slide, y + BAR_DOWN + BAR_HEIGHT * 0.5f, a);
    }
    char credits[64];
    // Shows what is left after the steps on screen, so the figure moves with each change before
    // anything is accepted.
    FormatWithInt(credits, int(sizeof credits), StringTable.GetString(CREDITS_TEXT), AvailableCredits());
    PrintTextId(FONT_15, 624.0f, 424.0f, AVAILABLE_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, faded);
    PrintText(FONT_15, 624.0f, 446.0f, credits, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, faded);
}
