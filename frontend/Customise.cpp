/*
 * Lets a player choose the XOrb's shell and a skin for each of its parts, with a turning preview.
 * Activate lists the values the profile has earned; positions holds an index into each list, and
 * ChosenValue turns it into the value that is saved. Stepping the shell rebuilds the rows, because
 * the shell decides which parts can be changed, while stepping another part only reapplies the
 * skins. The profile is written on leaving: accept stores the choices, back stores the values kept
 * by the constructor.
 */
#include "frontend/Customise.h"

#include "core/Maths.h"
#include "frontend/ProfileSelect.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "game/settings/SpecialConfig.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr int TITLE_TEXT = 202;
constexpr int PART_NAME_TEXT = 208;   // + part
constexpr int BONUS_SET_TEXT = 63;    // + set: the arcade's, then each theme's
constexpr int LAST_ARCADE_ROW = 7;
constexpr int ARCADE_SETS = 2;
constexpr int MEDAL_CLASS = 0;
constexpr int MUSIC_BACKGROUND = 2;
constexpr float ROWS_Y = 168.0f, ROW_STEP = 52.0f;
constexpr float VALUE_X = 440.0f, ARROW_SPREAD = 128.0f, SWATCH_X = 590.0f;
constexpr float SLIDE = 440.0f;
// A part's skin beside its row: the skin's picture at half size.
constexpr float SWATCH_SCALE = 0.5f, SWATCH_SIZE = 31.0f;

// A save that holds a value the shop never offers is repaired on loading:
// the two must agree on what it offers.
static_assert(FIRST_BONUS_SHELL + BONUS_SHELLS == PROFILE_PART_VALUES[SHELL_PART]);
// Adds up, for each part but the shell, the base skins, the two arcade sets and one set per theme;
// the sum must equal the number of values the save accepts. Being constexpr, it fails the build
// when one side changes alone.
constexpr bool SaveKnowsEverySkin()
{
    for (int part = SHELL_PART + 1; part < CUSTOMISE_PARTS; ++part)
        if (PART_BASE_COUNTS[part] + BONUS_SET_SKINS * (ARCADE_SETS + SAVED_THEMES) != PROFILE_PART_VALUES[part])
            return false;
    return CUSTOMISE_PARTS == PROFILE_PARTS;
}
static_assert(SaveKnowsEverySkin());

int DefaultSkinCount(int shell, int part)
{
    if (shell < 0 || shell >= XORB_MODEL_BANKS) return 0;
    return MenuController.GetSkinCount(MenuController.xorbs[shell], part);
}

// Adds consecutive values and stops quietly when the list is full, so a count that is too large
// cannot write past values.
void Append(PART_OPTIONS& out, int first, int count)
{
    for (int v = first; v < first + count && out.count < CUSTOMISE_OPTION_ROOM; ++v) out.values[out.count++] = v;
}

bool MedalOnEveryLevel(const PROFILE& profile, int theme)
{
    for (int level = 0; level < LEVELS_PER_THEME; ++level)
        if (!SaveData.HasMedal(profile, MEDAL_CLASS, theme, level)) return false;
    return true;
}

// A value that is not in the list gives position 0, so a saved skin that is no longer offered
// shows as the first option.
int PositionOf(const PART_OPTIONS& options, int value)
{
    for (int i = 0; i < options.count; ++i)
        if (options.values[i] == value) return i;
    return 0;
}

} // namespace

// BuildRows asks for skin counts through this pointer, so pointing it at another function changes
// which parts get a row.
int (*PartSkinCount)(int shell, int part) = DefaultSkinCount;

// Rebuilds the list from nothing. Each bonus set has fixed values whether or not the sets before
// it are open, so the list can have gaps and a position is not a value. A part out of range leaves
// the list empty.
void BuildPartOptions(const PROFILE& profile, int part, PART_OPTIONS& out)
{
    out.count = 0;
    if (part == SHELL_PART) {
        Append(out, 0, PART_BASE_COUNTS[SHELL_PART]);
        const int total = SpecialConfig ? SpecialConfig->total : 0;
        // A save may count more specials than this installation lists, or
        // any number at all: there are models for nine bonus shells and no
        // more, and the share is taken in 64 bits.
        if (total > 0) {
            // Rounds down: with nine bonus shells, 40 specials of 100 give 360 / 100 = 3 shells. A
            // count of 120 would give 10 and is held at 9; a negative one is held at 0.
            const int64_t share = int64_t(profile.specialsCollected) * BONUS_SHELLS / total;
            Append(out, FIRST_BONUS_SHELL, int(std::clamp<int64_t>(share, 0, BONUS_SHELLS)));
        }
        return;
    }
    if (part < 0 || part >= CUSTOMISE_PARTS) return;
    const int n = PART_BASE_COUNTS[part];
    Append(out, 0, n);
    for (int set = 0; set < ARCADE_SETS; ++set)
        if (SaveData.IsEntryReachable(LAST_ARCADE_ROW, set)) Append(out, n + BONUS_SET_SKINS * set, BONUS_SET_SKINS);
    for (int theme = 0; theme < SAVED_THEMES; ++theme)
        if (MedalOnEveryLevel(profile, theme))
            Append(out, n + BONUS_SET_SKINS * (ARCADE_SETS + theme), BONUS_SET_SKINS);
}

// Numbers shells and base skins from 01 by their value alone. A bonus skin is named after its set
// and numbered within it.
void PartValueLabel(char* out, int size, int part, int value)
{
    const char* partName = StringTable.GetString(PART_NAME_TEXT + part);
    const int base = part >= 0 && part < CUSTOMISE_PARTS ? PART_BASE_COUNTS[part] : 0;
    if (part == SHELL_PART || value < base) {
        std::snprintf(out, size_t(size), "%s %02d", partName, value + 1);
        return;
    }
    // The arcade's two sets share its name; each theme's set has the theme's.
    const int set = (value - base) / BONUS_SET_SKINS;
    // If the base were 10 and a set 4 skins, value 15 would be in set 1, with the arcade's name
    // and number 5 % 8 + 1 = 6, as the two arcade sets count on as one. Value 19 would be in set
    // 2, the first theme's, with number 9 % 4 + 1 = 2.
    const int named = set < ARCADE_SETS ? 0 : set - ARCADE_SETS + 1;
    std::snprintf(out, size_t(size), "%s %s %d", StringTable.GetString(BONUS_SET_TEXT + named), partName,
                  (value - base) % (BONUS_SET_SKINS * (set < ARCADE_SETS ? ARCADE_SETS : 1)) + 1);
}

void FollowTransitionWithMusic()
{
    if (MenuController.GetFadeType() == FADE_NONE) return;
    const float p = MenuController.GetProgress();
    // Falls from full volume to silence at the middle of the transition and rises again: progress
    // 0.25 gives 0.5, 0.5 gives 0 and 0.75 gives 0.5.
    MenuController.SetMusicVolume(p < 0.5f ? (0.5f - p) * 2.0f : (p - 0.5f) * 2.0f);
}

// The parts are copied here and not in Activate, so back restores what the profile held when the
// screen was created, even if it has been activated again since.
MENU_CUSTOMISE::MENU_CUSTOMISE(int playerIndex) : player(ScreenPlayer(playerIndex))
{
    const PROFILE& profile = PlayerProfile(player);
    for (int part = 0; part < CUSTOMISE_PARTS; ++part) kept[part] = profile.parts[part];
}

void MENU_CUSTOMISE::Activate()
{
    const PROFILE& profile = PlayerProfile(player);
    for (int part = 0; part < CUSTOMISE_PARTS; ++part) {
        BuildPartOptions(profile, part, options[part]);
        positions[part] = PositionOf(options[part], profile.parts[part]);
    }
    row = 0;
    // Needs the options and positions of all the parts, since it reads the chosen shell and
    // applies the chosen skins.
    BuildRows();
    upArrow = downArrow = leftArrow = rightArrow = MENU_ARROW();
    downArrow.angle = PI;
    leftArrow.angle = 3.0f * PI / 2.0f;
    rightArrow.angle = PI / 2.0f;
    entering = true;
    leaving = false;
    musicTracking = true;
}

void MENU_CUSTOMISE::Deactivate()
{
    entering = leaving = false;
    preview.Clear();
}

// An empty list gives 0, which keeps positions from indexing a list without entries.
int32_t MENU_CUSTOMISE::ChosenValue(int part) const
{
    const PART_OPTIONS& list = options[part];
    return list.count > 0 ? list.values[positions[part]] : 0;
}

// Row 0 is always the shell. Shells from FIRST_BONUS_SHELL - 1 upwards have no other row; the rest
// get one for each part that has skins on that shell.
void MENU_CUSTOMISE::BuildRows()
{
    rowCount = 0;
    rowParts[rowCount++] = SHELL_PART;
    const int shell = ChosenValue(SHELL_PART);
    if (shell < FIRST_BONUS_SHELL - 1) {
        for (int part = SHELL_PART + 1; part < CUSTOMISE_PARTS; ++part)
            if (PartSkinCount(shell, part) > 0) rowParts[rowCount++] = part;
    }
    // A new shell may have fewer rows: row 4 becomes 0 when only the shell's row is left. The
    // shell's row keeps rowCount at 1 or more, so row cannot turn negative.
    if (row >= rowCount) row = rowCount - 1;
    ApplySkins();
}

void MENU_CUSTOMISE::ApplySkins()
{
    const int shell = ChosenValue(SHELL_PART);
    if (shell < 0 || shell >= XORB_MODEL_BANKS) return;
    // Starts at 1 because row 0 is the shell itself, which has no skin to set. Parts without a row
    // are left alone.
    for (int r = 1; r < rowCount; ++r)
        MenuController.SetPartSkin(MenuController.xorbs[shell], rowParts[r], ChosenValue(rowParts[r]));
}

void MENU_CUSTOMISE::Step(int direction)
{
    const int part = rowParts[row];
    // The list does not wrap round. An empty list refuses both ways, as position 0 is not above 0
    // and is not below -1.
    const bool refused = direction < 0 ? positions[part] <= 0 : positions[part] >= options[part].count - 1;
    if (refused) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        return;
    }
    MenuController.PlaySound(MENU_SOUND_TOGGLE);
    (direction < 0 ? leftArrow : rightArrow).Flash();
    // Moved before the rebuild, because BuildRows and ApplySkins read the new choice through
    // positions.
    positions[part] += direction;
    if (part == SHELL_PART) BuildRows();
    else ApplySkins();
}

void MENU_CUSTOMISE::Store(const int32_t* values)
{
    PROFILE& profile = PlayerProfile(player);
    for (int part = 0; part < CUSTOMISE_PARTS; ++part) profile.parts[part] = values[part];
}

void MENU_CUSTOMISE::Update(bool isActive, float dt)
{
    previewAngle += dt;
    preview.Show(ChosenValue(SHELL_PART));
    // Follows Show so that the shell now on view wears the chosen skins. They are set on
    // MenuController's model banks, not on a copy owned by this screen.
    ApplySkins();
    preview.Pose(previewAngle);
    if (!isActive) {
        if (MenuController.GetFadeType() != FADE_NONE) MenuBackground = MUSIC_BACKGROUND;
        if (musicTracking && (entering || leaving)) FollowTransitionWithMusic();
        return;
    }
    // The first active frame ends the entry and sets full volume, whatever level the last frame of
    // the transition left.
    if (entering) {
        entering = false;
        MenuController.SetMusicVolume(1.0f);
    }
    for (MENU_ARROW* arrow : {&upArrow, &downArrow, &leftArrow, &rightArrow}) CountDownFlash(*arrow, dt);
    StepWheel(row, rowCount, upArrow, downArrow);
    if (GameInput.Pressed(GAME_ACTION_LEFT)) Step(-1);
    if (GameInput.Pressed(GAME_ACTION_RIGHT)) Step(+1);
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        int32_t chosen[CUSTOMISE_PARTS];
        // Takes every part, including those without a row for this shell, so their choices are
        // saved too.
        for (int part = 0; part < CUSTOMISE_PARTS; ++part) chosen[part] = ChosenValue(part);
        Store(chosen);
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        // Set before going back, so that the inactive updates that follow keep the music in step
        // with the transition.
        leaving = true;
        MenuController.Back(FADE_BLACK);
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        // Reached only when accept was not pressed in the same frame, so accept wins over back.
        Store(kept);
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        leaving = true;
        MenuController.Back(FADE_BLACK);
    }
}

void MENU_CUSTOMISE::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    PrintTextId(FONT_60, 7.0f, 46.0f, TITLE_TEXT, 14, 0, faded);
    preview.Draw();
    // Brings the rows in from the right as the screen fades in: at a fade of 0.25 they stand 330
    // units off, at 1 they are in place.
    const float slide = (1.0f - a) * SLIDE;
    for (int r = 0; r < rowCount; ++r) {
        const int part = rowParts[r];
        const float y = ROWS_Y + ROW_STEP * float(r);
        const bool selected = r == row;
        char label[96];
        PartValueLabel(label, int(sizeof label), part, ChosenValue(part));
        PrintText(selected ? FONT_30B : FONT_30, VALUE_X + slide, y, label, 13,
                  FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | (selected ? FONT_SHADOW : 0), faded,
                  selected ? 1.0f : 0.8f);
        if (part != SHELL_PART) {
            SPRITE_BANK& swatches = MenuController.partSkins[part];
            // A skin without a picture in the bank leaves its row with the label alone.
            if (swatches.GetSprite(ChosenValue(part))) {
                const VECTOR2 scale = LayoutScale();
                swatches.DrawRotated(ChosenValue(part), Layout(SWATCH_X + slide, y - SWATCH_SIZE * 0.5f), 14, faded,
                                     VECTOR2(scale.x * SWATCH_SCALE, scale.y * SWATCH_SCALE), 0.0f);
            }
        }
        if (!selected) continue;
        // The arrows follow the same limits as Step, so one is shown only where a step that way
        // would be accepted.
        if (positions[part] > 0) PlaceArrow(leftArrow, VALUE_X - ARROW_SPREAD + slide, y, a);
        if (positions[part] < options[part].count - 1) PlaceArrow(rightArrow, VALUE_X + ARROW_SPREAD + slide, y, a);
    }
}
