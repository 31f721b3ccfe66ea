/*
 * Looks for a saved game, loads it and, if it cannot be read, asks whether to go on without saving
 * or delete it. Update runs the work of the current state and SetState changes it, but a change
 * asked for while the timer runs is queued until the time is up, so messages stay readable however
 * fast the storage answers. The results leave through two globals: SaveWanted, which says whether
 * the game may save, and ProfileChanged, set when there is no save. The finished state closes the
 * screen and, unless stay is set, opens the profiles.
 */
#include "frontend/SavedGameLoader.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "core/SaveStorage.h"
#include "frontend/ProfileSelect.h"
#include "frontend/ScreenRegistry.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "game/play/SaveFlow.h"
#include "ui/Loading.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/Texture.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

enum : int {
    TITLE_TEXT = 422,
    PROMPT_TEXT = 420,
    LOOKING_TEXT = 452,
    LOADING_TEXT = 430,
    LOADED_TEXT = 431,
    UNREADABLE_TEXT = 427,
    CONTINUE_TEXT = 9,
    DELETE_TEXT = 10,
    DELETING_TEXT = 437,
    DELETED_TEXT = 438,
    DELETE_FAILED_TEXT = 439,
};

constexpr int TEXT_LAYER = 13;
constexpr int BAR_LAYER = 14;
constexpr int CARD_LAYER = 15;
constexpr float TITLE_Y = 30.0f;
// This lies between the two answers at 420 and 460. They do not collide, because SetState never
// sets prompt and question together.
constexpr float PROMPT_Y = 440.0f;
constexpr float MESSAGE_MARGIN = 70.0f;
constexpr float MESSAGE_TOP = 100.0f, MESSAGE_BOTTOM = 350.0f;
// Both lines fit between the message box, which ends at 350, and the first answer's bar, which
// starts at 404.
constexpr float DETAIL_FILE_Y = 366.0f, DETAIL_REASON_Y = 386.0f;
constexpr float CONTINUE_Y = 420.0f, DELETE_Y = 460.0f;
constexpr float UNCHOSEN_SIZE = 0.8f;
// The bars reach 16 either way, 404 to 436 and 444 to 476, so they do not touch.
constexpr float CHOICE_BAR_HALF_WIDTH = 200.0f, CHOICE_BAR_HALF_HEIGHT = 16.0f;
constexpr uint32_t CHOICE_BAR_COLOUR = 0x80FF0000; // red at half opacity
constexpr int CARD_SPRITE = 0;
constexpr float CARD_SCALE = 1.2f;
constexpr uint32_t CARD_COLOUR = 0x80FFFFFF;
constexpr int MENU_BACKGROUND_BANK = 0;

constexpr const char* BACKGROUND_FILE = "Menus\\MenuBkg1.spr";
constexpr const char* MEMORY_CARD_FILE = "Menus\\MemCard.spr";
// The menu sounds the screen plays, in the bank's order.
constexpr int LOADER_SOUNDS = 4;

// What the menu loader has not loaded yet, from the files that are there.
void LoadFontIfMissing(int font, const char* file, int extra, int spacing)
{
    // No sprites counts as not loaded; a font that is already there is left alone.
    if (MenuController.fonts[font].spriteCount == 0 && FileSystem.Exists(file))
        LoadMenuFont(MenuController.fonts[font], file, extra, spacing);
}

// A save that cannot be read, or read but not loaded, is named with the
// reason under the message (detail) and on stderr; the player is then asked.
template <size_t N> void NameUnreadable(char (&detail)[N], const char* named)
{
    std::snprintf(detail, N, "%s", named);
    Warn("The saved game %s cannot be read: it is kept, and the game is not saved unless it is deleted\n", detail);
}

} // namespace

// Resets the whole state, so that the screen can be opened again, and loads what it needs to draw
// and sound. The timer starts at once, so the first search already has its minimum time on screen.
void MENU_LOAD::Activate()
{
    timer = LOAD_LOOKING_TIME;
    choice = 0;
    queued = false;
    queuedState = 0;
    prompt = false;
    question = false;
    detail[0] = '\0';
    state = LOAD_STATE_LOOKING;
    // Run before the menu loader has filled the menus, the screen still has
    // what it shows.
    if (!MenuController.backgrounds[MENU_BACKGROUND_BANK].HasTextures() && FileSystem.Exists(BACKGROUND_FILE))
        MenuController.LoadBackground(MENU_BACKGROUND_BANK, BACKGROUND_FILE);
    LoadFontIfMissing(FONT_15, "Menus\\Font15.spr", 1, 0);
    LoadFontIfMissing(FONT_30, "Menus\\Font30.spr", 0, 4);
    LoadFontIfMissing(FONT_60, "Menus\\Font60.spr", 0, -4);
    if (!MenuController.memCard.HasTextures() && FileSystem.Exists(MEMORY_CARD_FILE))
        LoadSpriteBank(MenuController.memCard, MEMORY_CARD_FILE);
    SAMPLE_BANK& sounds = MenuController.menuSounds;
    if (sounds.samples.count < LOADER_SOUNDS) {
        // Loading goes on from the number of samples already there and stops at the first missing
        // file. Skipping that file instead would move later sounds to the wrong index. With two
        // loaded, indexes 2 and 3 follow.
        for (int i = sounds.samples.count; i < LOADER_SOUNDS && FileSystem.Exists(MenuSounds[i]); ++i)
            sounds.Load(MenuSounds[i], 0);
        sounds.CreateBuffers();
    }
}

void MENU_LOAD::LoadAtBlack()
{
    MenuBackground = MENU_BACKGROUND_BANK;
}

// Changes the state, or queues the change while the timer runs. A later request replaces a queued
// one, and an unknown number is caught when it is applied, not when it is queued.
void MENU_LOAD::SetState(int s)
{
    if (timer > 0.0f) {
        queuedState = s;
        queued = true;
        return;
    }
    // Cleared before the test for the same state, so that a queued request for the current state
    // also ends the wait in Update.
    queued = false;
    if (s == state) return;
    switch (s) {
    case LOAD_STATE_LOOKING:
    case LOAD_STATE_LOADING:
    case LOAD_STATE_LOADED:
    case LOAD_STATE_UNREADABLE:
    case LOAD_STATE_FINISHED:
    case LOAD_STATE_DELETING:
    case LOAD_STATE_DELETED:
    case LOAD_STATE_DELETE_FAILED: break;
    default: FatalError("MENU_LOAD::SetState, Unknown state encountered");
    }
    state = s;
    timer = 0.0f;
    choice = 0;
    prompt = false;
    question = false;
    switch (s) {
    case LOAD_STATE_LOOKING: timer = LOAD_LOOKING_TIME; break;
    case LOAD_STATE_LOADING:
    case LOAD_STATE_DELETING: timer = LOAD_STEP_TIME; break;
    case LOAD_STATE_LOADED:
    case LOAD_STATE_DELETED:
    case LOAD_STATE_DELETE_FAILED: prompt = true; break;
    case LOAD_STATE_UNREADABLE:
        question = true;
        // Going on is the preselected answer, so pressing accept again by habit does not delete
        // the file.
        choice = LOAD_CHOICE_CONTINUE;
        break;
    default: break;
    }
}

void MENU_LOAD::Update(bool isActive, float dt)
{
    if (!isActive) return;
    timer = std::max(timer - dt, 0.0f);
    // While a change waits, the state's work must not run again, so this returns before the
    // switch. It also returns in the frame that applies the change, which lets the new message be
    // drawn before a slow load or delete begins in the next Update.
    if (queued) {
        if (timer <= 0.0f) SetState(queuedState);
        return;
    }
    const bool up = GameInput.Pressed(GAME_ACTION_UP);
    const bool down = GameInput.Pressed(GAME_ACTION_DOWN);
    const bool accept = GameInput.acceptPressed;
    // The answer moves before accept is read, so down and accept in one frame choose delete. There
    // is no wrapping: down on the last answer or up on the first does nothing and makes no sound.
    if (question) {
        if (down && choice == LOAD_CHOICE_CONTINUE) {
            choice = LOAD_CHOICE_DELETE;
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
        } else if (up && choice == LOAD_CHOICE_DELETE) {
            choice = LOAD_CHOICE_CONTINUE;
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
        }
    }
    switch (state) {
    case LOAD_STATE_LOOKING: LookForTheSave(); break;
    case LOAD_STATE_LOADING:
        // This runs in the first Update of the state, while the step time is usually still
        // running; the result then waits in the queue.
        if (SaveData.Load() == SAVE_DONE) {
            SetState(LOAD_STATE_LOADED);
        } else {
            // The storage names what it could not read; a file it read whole
            // was refused for its content.
            const char* storage = SaveStorage.GetUnreadable();
            const std::string named =
                storage[0] ? std::string(storage)
                           : SaveStorage.DiskName(SaveStorage.GetSaveName()) + " (it is not a save of this version)";
            NameUnreadable(detail, named.c_str());
            SetState(LOAD_STATE_UNREADABLE);
        }
        break;
    case LOAD_STATE_LOADED:
        if (!accept) break;
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        SetState(LOAD_STATE_FINISHED);
        break;
    case LOAD_STATE_UNREADABLE:
        if (!accept) break;
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        if (choice == LOAD_CHOICE_CONTINUE) {
            SetState(LOAD_STATE_FINISHED);
            // The file on disk is kept, so saving is switched off to avoid writing over it. The
            // next search switches it on again.
            SaveWanted = false;
        } else {
            SetState(LOAD_STATE_DELETING);
        }
        break;
    case LOAD_STATE_DELETING:
        // A delete the storage refuses leaves the file, and says so.
        SetState(SaveStorage.Delete(SaveStorage.GetSaveName()) == SAVE_DONE ? LOAD_STATE_DELETED
                                                                             : LOAD_STATE_DELETE_FAILED);
        break;
    case LOAD_STATE_DELETED:
        // Searching again takes the ordinary path for no save, which sets ProfileChanged and
        // finishes.
        if (accept) SetState(LOAD_STATE_LOOKING);
        break;
    case LOAD_STATE_DELETE_FAILED:
        // Back to the question: go on without saving, or try again.
        if (accept) SetState(LOAD_STATE_UNREADABLE);
        break;
    case LOAD_STATE_FINISHED:
        MenuController.Back(FADE_BLACK);
        if (!stay) OpenScreen(SCREEN_PROFILES, FADE_BACKGROUND, -1);
        break;
    default: break;
    }
}

// Sets SaveWanted afresh and chooses the next state from what the storage holds. It runs once for
// each stay in the looking state, since the change it asks for either applies at once or is
// queued.
void MENU_LOAD::LookForTheSave()
{
    SaveWanted = true;
    const int found = SaveData.CheckStorage(&check1, &check2);
    detail[0] = '\0';
    if (found == SAVE_PRESENT) {
        SetState(LOAD_STATE_LOADING);
    } else if (found == SAVE_UNREADABLE) {
        // Taken for no save, it would be written over by the first save
        // of fresh profiles. It may be the only copy of the player's
        // progress: the player decides, and until then nothing is saved.
        NameUnreadable(detail, SaveStorage.GetUnreadable());
        SetState(LOAD_STATE_UNREADABLE);
    } else {
        // Any other result counts as no save. The flag makes leaving the profile screen run the
        // save flow, which can then create the file.
        ProfileChanged = true;
        SetState(LOAD_STATE_FINISHED);
    }
}

int MENU_LOAD::MessageText() const
{
    switch (state) {
    case LOAD_STATE_LOOKING: return LOOKING_TEXT;
    case LOAD_STATE_LOADING: return LOADING_TEXT;
    case LOAD_STATE_LOADED: return LOADED_TEXT;
    case LOAD_STATE_UNREADABLE: return UNREADABLE_TEXT;
    case LOAD_STATE_DELETING: return DELETING_TEXT;
    case LOAD_STATE_DELETED: return DELETED_TEXT;
    case LOAD_STATE_DELETE_FAILED: return DELETE_FAILED_TEXT;
    // The finished state has no message, and -1 makes Draw leave out the card as well.
    default: return -1;
    }
}

// A file name and the system's reason are no text of the tables: they show
// as they are, the file on one line and the reason ("(...)") on the next,
// each smaller where it would not fit.
void MENU_LOAD::DrawDetail(COLOUR_ARGB colour) const
{
    const std::string text = detail;
    // The last " (" is taken, so brackets in the file name do not split it: "Save (2).dat (access
    // denied)" splits at 12 into "Save (2).dat" and "(access denied)". Without a match, split is
    // npos and the whole text is the file.
    const size_t split = text.rfind(" (");
    const std::string file = text.substr(0, split), reason = split == std::string::npos ? "" : text.substr(split + 1);
    const int centred = FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE;
    const float width = LAYOUT_WIDTH - 2 * MESSAGE_MARGIN;
    PrintTextFitted(FONT_15, LAYOUT_WIDTH / 2, DETAIL_FILE_Y, file.c_str(), width, TEXT_LAYER, centred, colour);
    if (!reason.empty())
        PrintTextFitted(FONT_15, LAYOUT_WIDTH / 2, DETAIL_REASON_Y, reason.c_str(), width, TEXT_LAYER, centred,
                        colour);
}

void MENU_LOAD::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB white = FadedWhite(a);
    const int centred = FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE;
    PrintTextId(FONT_60, LAYOUT_WIDTH / 2, TITLE_Y, TITLE_TEXT, TEXT_LAYER, centred, white);
    if (prompt) PrintTextId(FONT_30, LAYOUT_WIDTH / 2, PROMPT_Y, PROMPT_TEXT, TEXT_LAYER, centred, white);
    const int message = MessageText();
    if (message >= 0) {
        PrintBoxTextId(FONT_30, MESSAGE_MARGIN, MESSAGE_TOP, LAYOUT_WIDTH - MESSAGE_MARGIN, MESSAGE_BOTTOM, message,
                       TEXT_LAYER, centred, white);
        DrawLayoutSpriteScaled(MenuController.memCard, CARD_SPRITE, LAYOUT_WIDTH / 2, LAYOUT_HEIGHT / 2, CARD_LAYER,
                               COLOUR_ARGB(CARD_COLOUR), CARD_SCALE);
    }
    // The state is tested too, because detail is filled while the looking or loading message is
    // still waiting out its time. It also outlasts a failed delete, so the file is named again
    // when the question returns.
    if (state == LOAD_STATE_UNREADABLE && detail[0]) DrawDetail(white);
    if (!question) return;
    for (int answer : {LOAD_CHOICE_CONTINUE, LOAD_CHOICE_DELETE}) {
        const float y = answer == LOAD_CHOICE_CONTINUE ? CONTINUE_Y : DELETE_Y;
        const bool chosen = answer == choice;
        if (chosen) {
            const VECTOR2 from = Layout(LAYOUT_WIDTH / 2 - CHOICE_BAR_HALF_WIDTH, y - CHOICE_BAR_HALF_HEIGHT);
            const VECTOR2 to = Layout(LAYOUT_WIDTH / 2 + CHOICE_BAR_HALF_WIDTH, y + CHOICE_BAR_HALF_HEIGHT);
            USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, BAR_LAYER, COLOUR_ARGB(CHOICE_BAR_COLOUR));
        }
        PrintTextId(FONT_30, LAYOUT_WIDTH / 2, y, answer == LOAD_CHOICE_CONTINUE ? CONTINUE_TEXT : DELETE_TEXT,
                    TEXT_LAYER, centred, white, chosen ? 1.0f : UNCHOSEN_SIZE);
    }
}
