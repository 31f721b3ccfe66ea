#pragma once
// Hidden key sequences typed on the first controller. The combo controller
// runs every combo's detector once a frame (the title screen while it shows,
// the game update during play); a combo whose whole sequence was typed is
// marked activated. The combo with id COMBO_UNLOCK_ALL opens the cheat menu.
#include "core/Containers.h"

#include <cstdint>

constexpr int COMBO_UNLOCK_ALL = 0;
// Key codes a detector scans each frame: 0..COMBO_SCANNED_KEYS - 1.
constexpr int COMBO_SCANNED_KEYS = 255;

class CONTROLLER;

class COMBO {
public:
    virtual ~COMBO() = default;

    // One frame: a key counts only in a frame after one with every key up;
    // the expected key advances the sequence, any other starts it over.
    void Update(float dt);

    int32_t id = 0;
    int32_t progress = 0;   // index of the next expected key
    float elapsed = 0.0f;   // seconds of updates since the last clear
    bool activated = false; // the whole sequence was typed
    bool allUp = false;     // every key was up in the previous frame
    STRUCT_ARRAY<int32_t> keys;
};

class COMBO_CONTROLLER {
public:
    COMBO_CONTROLLER() = default;
    virtual ~COMBO_CONTROLLER() = default;
    COMBO_CONTROLLER(const COMBO_CONTROLLER&) = delete;
    COMBO_CONTROLLER& operator=(const COMBO_CONTROLLER&) = delete;

    // Every combo deleted, then the unlock combo added with its keys. (The
    // unlock it leads to is the save data's; start-up clears that.)
    void Init();
    void AddCombo(int id, const int32_t* keys, int count);
    void Update(float dt);
    // Every combo deleted (shut-down).
    void Clear() { combos.Clear(); }
    // The first combo of the list, null when there is none.
    COMBO* First() const { return combos.count > 0 ? combos[0] : nullptr; }
    // Progress, elapsed time, activation and the all-up flag cleared.
    void ResetAll();

    ARRAY<COMBO*> combos;
};

extern COMBO_CONTROLLER ComboController;
// The keys of the unlock combo, DirectInput key codes.
extern const int32_t UnlockComboKeys[8];
// The controller the combos read (the first of Controllers; tests replace
// it); null reads every key as up.
extern CONTROLLER* (*ComboInput)();
