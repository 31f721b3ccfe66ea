#pragma once
// Action bindings: one game action tied to one controller value, turned into
// presses, auto-repeats, releases and single or double presses.
//
// Readers (the game's action map) follow one contract:
// - take a press only while ACTION_DOWN is set: clear ACTION_DOUBLE,
//   ACTION_SINGLE, ACTION_RELEASED and ACTION_EVENT and set ACTION_CONSUMED;
//   the press is new only when ACTION_CONSUMED was clear before;
// - take an event only while ACTION_EVENT is set: clear it, set ACTION_CONSUMED;
// - set the whole word to ACTION_LATCHED to ignore the binding until its
//   value is released.
#include "core/Containers.h"

class CONTROLLER;

enum : int {
    ACTION_DOWN = 0x80,     // the value is above 0.5
    ACTION_EVENT = 0x40,    // a press or auto-repeat no reader has taken
    ACTION_RELEASED = 0x20, // released less than 0.2 s ago
    ACTION_SINGLE = 0x10,   // the double-press window closed without a press
    ACTION_DOUBLE = 0x08,   // pressed again inside the window
    ACTION_CONSUMED = 0x01, // a reader took the press
    ACTION_LATCHED = 2,     // the whole word: held off until released
};

struct ACTION_BINDING {
    float value = 0.0f; // the last reading, clamped to 0..1
    int flags = 0;
    int kind = 0;       // value type for CONTROLLER::GetValue
    int code = -1;      // its index
    float held = 0.0f;    // seconds down since the press
    float repeat = 0.0f;  // seconds since the press or the last auto-repeat
    float release = 0.0f; // seconds since the release

    // Reads the controller (when given) and advances the state by dt.
    void Update(CONTROLLER* controller, float dt);
};

struct INPUT_SLOT {
    CONTROLLER* controller = nullptr;
    ARRAY<ACTION_BINDING*> bindings; // by action number

    void Update(float dt);
};
