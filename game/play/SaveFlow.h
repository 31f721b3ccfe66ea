#pragma once
// The save flow: writes the whole save data to the save file and tells the
// player how it went, over a dimmed panel with the memory-card picture. The
// screens that change saved data push one (mode SAVE_FLOW_PUSHED), which
// pops itself when done; the game object keeps its own (SAVE_FLOW_GAME) and
// runs it at the end of a level. A failed write can only be retried.
#include "ui/Menu.h"

#include <cstdint>

enum : int32_t {
    SAVE_FLOW_GAME = 0,   // the game object's own, run by its update
    SAVE_FLOW_PUSHED = 1, // on the screen stack, pops itself when done
};

// The states; the ones between that no step enters are accepted and show
// nothing.
enum : int32_t {
    SAVE_FLOW_IDLE = 0,
    SAVE_FLOW_RECHECK = 2,  // checking the storage again after a failure
    SAVE_FLOW_CHECK = 3,    // checking the storage
    SAVE_FLOW_WRITE = 9,
    SAVE_FLOW_SAVED = 11,
    SAVE_FLOW_FAILED = 12,
    SAVE_FLOW_DONE = 18,
    SAVE_FLOW_DONE_TOO = 19, // also counts as finished
    SAVE_FLOW_LAST_STATE = 25,
};

// The least time the checking messages stay up, seconds.
constexpr float SAVE_FLOW_CHECK_TIME = 2.0f;

// The texts.
enum : int {
    SAVE_TITLE_TEXT = 419,
    SAVE_PROMPT_TEXT = 420,
    SAVE_DONE_TEXT = 433,
    SAVE_RECHECK_TEXT = 434,
    SAVE_CHECK_TEXT = 452,
    SAVE_FAILED_TEXT = 425,
};

// Set from start-up on; nothing clears it. While it is set no save screen
// reads the back action.
extern bool SavePermitted;
// Set from start-up and by every check of the storage; cleared when the
// player goes on without saving from the saved-game loader. While it is
// clear a save flow ends at once without writing.
extern bool SaveWanted;

class MENU_SAVE : public MENU {
public:
    explicit MENU_SAVE(int mode) : mode(mode) {}

    // Starts the check, or finishes at once while no save is wanted.
    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;
    // The menus' background behind the pushed flow.
    void LoadAtBlack() override;

    // While the timer runs the state waits in the queue; a state outside
    // 2..25 is fatal.
    void SetState(int s);
    bool Finished() const { return state == SAVE_FLOW_DONE || state == SAVE_FLOW_DONE_TOO; }
    // The message the state shows (a text id), or -1.
    int MessageText() const;

    int32_t state = SAVE_FLOW_IDLE;
    int32_t queuedState = 0;
    bool queued = false;
    bool existingSave = false;
    float timer = 0.0f;
    int32_t check1 = 0, check2 = 0; // the storage check's two outputs
    bool messageOnly = false;       // the message is final: the continue prompt shows
    bool choiceBox[3] = {};         // a two-button question; no state shows one
    int32_t choice = 0;
    int32_t mode;
};
