#pragma once
// The saved-game loader: runs once, the first time the player accepts on
// the title. It looks for the save, loads it, says how that went, offers to
// delete a save that cannot be read (damaged, or closed to this user: the
// second also named with its file and the reason, on screen and on stderr),
// and hands over to the profile screen.
// Going on without a readable save clears SaveWanted, so nothing is written
// for the rest of the run; finding no save sets ProfileChanged, so the first
// save runs once a profile is chosen.
#include "core/Colour.h"
#include "ui/Menu.h"

#include <cstdint>

// The states.
enum : int32_t {
    LOAD_STATE_LOOKING = 2,
    LOAD_STATE_LOADING = 7,
    LOAD_STATE_LOADED = 8,
    LOAD_STATE_UNREADABLE = 9,
    LOAD_STATE_FINISHED = 13,
    LOAD_STATE_DELETING = 28,
    LOAD_STATE_DELETED = 29,
    LOAD_STATE_DELETE_FAILED = 30, // the storage could not delete it: it stays
};

// The least time the messages stay up, seconds.
constexpr float LOAD_LOOKING_TIME = 3.0f;
constexpr float LOAD_STEP_TIME = 2.0f;

// The two answers to the unreadable save.
enum : int32_t {
    LOAD_CHOICE_DELETE = 0,
    LOAD_CHOICE_CONTINUE = 1, // without saving
};

class MENU_LOAD : public MENU {
public:
    // stay: stay on the screens below when done, rather than open the
    // profile screen.
    explicit MENU_LOAD(bool stay) : stay(stay) {}

    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;
    void LoadAtBlack() override;

    // While the timer runs the state waits in the queue; a state the screen
    // does not know is fatal.
    void SetState(int s);
    // The message the state shows (a text id), or -1.
    int MessageText() const;
    // The first step: loading a save that is there, the question for one
    // that cannot be read, straight on to the profiles without one.
    void LookForTheSave();
    // The unreadable save's file and reason, under its message.
    void DrawDetail(COLOUR_ARGB colour) const;

    int32_t state = 0;
    int32_t queuedState = 0;
    bool queued = false;
    float timer = 0.0f;
    int32_t choice = 0;
    int32_t check1 = 0, check2 = 0;
    bool prompt = false;   // the continue prompt shows
    bool question = false; // the two stacked answers show
    // Under the unreadable save's message: its file and why it cannot be
    // read, when the storage could say; empty for a damaged save.
    char detail[640] = "";
    bool stay;
};
