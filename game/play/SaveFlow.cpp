/*
 * Runs the save as a small state machine: check the storage, write, then report success or failure
 * and wait for the accept action. Update does the work of the present state and asks SetState for
 * the next, which either enters it or, while a message's time is running, queues it. Draw picks
 * its texts from the resulting state and messageOnly. Activate has to come first, since the idle
 * state does nothing in Update.
 */
#include "game/play/SaveFlow.h"

#include "core/Memory.h"
#include "core/SaveStorage.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/Texture.h"
#include "render/sprites/Language.h"

#include <algorithm>

bool SavePermitted = true;
bool SaveWanted = true;

namespace {

constexpr int PANEL_LAYER = 15;
constexpr int CARD_LAYER = 14;
constexpr int TEXT_LAYER = 13;
constexpr uint32_t PANEL_COLOUR = 0xC0000000; // black at three quarters
constexpr float TITLE_Y = 30.0f;
constexpr float PROMPT_Y = 440.0f;
constexpr float MESSAGE_MARGIN = 70.0f;
constexpr float MESSAGE_TOP = 100.0f, MESSAGE_BOTTOM = 350.0f;
constexpr int CARD_SPRITE = 0;
constexpr float CARD_SCALE = 1.2f;
constexpr uint32_t CARD_COLOUR = 0x80FFFFFF;
constexpr int MENU_BACKGROUND_BANK = 1;

} // namespace

void MENU_SAVE::Activate()
{
    // The timer and the state are cleared before SetState, because a running timer would queue the
    // first state and an equal state would be ignored.
    timer = 0.0f;
    state = SAVE_FLOW_IDLE;
    queued = false;
    queuedState = 0;
    SaveData.CheckStorage(&check1, &check2);
    // Without a per-user folder nothing can be kept (the player was told at
    // the start): the game plays on as when no save is wanted.
    SetState(SaveWanted && SaveStorage.HasFolder() ? SAVE_FLOW_CHECK : SAVE_FLOW_DONE);
}

void MENU_SAVE::LoadAtBlack()
{
    MenuBackground = MENU_BACKGROUND_BANK;
}

void MENU_SAVE::SetState(int s)
{
    // Only the latest request is kept, and its range is checked when it is entered, not when it is
    // queued.
    if (timer > 0.0f) {
        queuedState = s;
        queued = true;
        return;
    }
    queued = false;
    if (s == state) return;
    if (s < SAVE_FLOW_RECHECK || s > SAVE_FLOW_LAST_STATE) FatalError("MENU_SAVE::SetState, Unknown state encountered");
    state = s;
    timer = 0.0f;
    choice = 0;
    messageOnly = false;
    for (bool& flag : choiceBox) flag = false;
    switch (s) {
    case SAVE_FLOW_RECHECK:
    case SAVE_FLOW_CHECK:
        SaveWanted = true;
        // The first active update already does the check and asks for the write; this time holds
        // the write back, so the message stays readable.
        timer = SAVE_FLOW_CHECK_TIME;
        break;
    case SAVE_FLOW_SAVED:
    case SAVE_FLOW_FAILED: messageOnly = true; break;
    default: break;
    }
}

void MENU_SAVE::Update(bool isActive, float dt)
{
    if (!isActive) return;
    timer = std::max(timer - dt, 0.0f);
    if (queued) {
        // The message stays up until its time is over.
        if (timer <= 0.0f) SetState(queuedState);
        // A state entered here does its work from the next update on.
        return;
    }
    const bool accept = GameInput.acceptPressed;
    switch (state) {
    case SAVE_FLOW_RECHECK:
    case SAVE_FLOW_CHECK:
        existingSave = SaveData.CheckStorage(&check1, &check2) == SAVE_PRESENT;
        SaveStorage.Update(existingSave ? SAVE_PRESENT : SAVE_NO_FILE);
        SetState(SAVE_FLOW_WRITE);
        break;
    case SAVE_FLOW_WRITE:
        // A folder is created only when the check found no save, and a failure there skips the
        // write itself.
        if (!existingSave && SaveStorage.CreateFolder() != SAVE_DONE) SetState(SAVE_FLOW_FAILED);
        else SetState(SaveData.Save() == SAVE_DONE ? SAVE_FLOW_SAVED : SAVE_FLOW_FAILED);
        break;
    case SAVE_FLOW_SAVED:
        if (accept) SetState(SAVE_FLOW_DONE);
        break;
    case SAVE_FLOW_FAILED:
        // Failure goes back through the check and its two seconds before the next write.
        if (accept) SetState(SAVE_FLOW_RECHECK);
        break;
    case SAVE_FLOW_DONE:
        // The game object's own flow simply stays in this state, which Finished reports.
        if (mode == SAVE_FLOW_PUSHED) MenuController.Back(FADE_BLACK);
        break;
    default: break;
    }
}

int MENU_SAVE::MessageText() const
{
    switch (state) {
    case SAVE_FLOW_RECHECK: return SAVE_RECHECK_TEXT;
    case SAVE_FLOW_CHECK: return SAVE_CHECK_TEXT;
    case SAVE_FLOW_SAVED: return SAVE_DONE_TEXT;
    // A failed write says so: the player's progress is not on disk.
    case SAVE_FLOW_FAILED: return SAVE_FAILED_TEXT;
    default: return -1;
    }
}

void MENU_SAVE::Draw()
{
    if (Finished() || state == SAVE_FLOW_IDLE) return;
    USER_INTERFACE::FillRect(0.0f, 0.0f, ScreenWidth, ScreenHeight, PANEL_LAYER, COLOUR_ARGB(PANEL_COLOUR));
    const COLOUR_ARGB white = OpaqueWhite();
    PrintTextId(FONT_60, LAYOUT_WIDTH / 2, TITLE_Y, SAVE_TITLE_TEXT, TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE,
                white);
    if (messageOnly)
        PrintTextId(FONT_15, LAYOUT_WIDTH / 2, PROMPT_Y, SAVE_PROMPT_TEXT, TEXT_LAYER,
                    FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, white);
    const int message = MessageText();
    // The write state has no message, so it shows the panel and the title alone.
    if (message < 0) return;
    PrintBoxTextId(FONT_30, MESSAGE_MARGIN, MESSAGE_TOP, LAYOUT_WIDTH - MESSAGE_MARGIN, MESSAGE_BOTTOM, message,
                   TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, white);
    DrawLayoutSpriteScaled(MenuController.memCard, CARD_SPRITE, LAYOUT_WIDTH / 2, LAYOUT_HEIGHT / 2, CARD_LAYER,
                           COLOUR_ARGB(CARD_COLOUR), CARD_SCALE);
}
