// A player's own default bindings: the keyboard columns of players 0 and 1
// and the axes and buttons of any other device.
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/settings/GameConfig.h"
#include "input/Controller.h"

#include <utility>

namespace {

// DirectInput key codes.
enum : int {
    DIK_ESCAPE = 1, DIK_0 = 11, DIK_Q = 16, DIK_W = 17, DIK_E = 18, DIK_P = 25, DIK_RETURN = 28, DIK_A = 30,
    DIK_S = 31, DIK_D = 32, DIK_L = 38, DIK_Z = 44, DIK_RSHIFT = 54, DIK_SPACE = 57, DIK_F1 = 59, DIK_F2 = 60,
    DIK_F3 = 61, DIK_F5 = 63, DIK_F6 = 64, DIK_F7 = 65, DIK_F8 = 66, DIK_F9 = 67, DIK_F10 = 68, DIK_F11 = 87,
    DIK_F12 = 88, DIK_RCONTROL = 157, DIK_UP = 200, DIK_LEFT = 203, DIK_RIGHT = 205, DIK_DOWN = 208,
};

// A keyboard uses only the key column, any other device only the kind and code. On devices it is
// the kind that marks a row as set, so code 0 stays usable: axis 0 and button 0 both occur in the
// table.
struct ROW {
    int action;
    int keyPlayer0, keyPlayer1; // 0: not set on a keyboard
    int deviceKind, deviceCode; // 0: not set on other devices
};

// One device button may serve several actions, so a press counts for each of them: button 2
// accepts, pitches the camera and speeds up the intro, button 6 is the brake and a spare action.
// Actions without a row keep the binding they had.
constexpr ROW Rows[] = {
    {GAME_ACTION_ANALOG_LEFT, 0, 0, VALUE_AXIS, 0},
    {GAME_ACTION_ANALOG_RIGHT, 0, 0, VALUE_AXIS, 1},
    {GAME_ACTION_ANALOG_UP, 0, 0, VALUE_AXIS, 2},
    {GAME_ACTION_ANALOG_DOWN, 0, 0, VALUE_AXIS, 3},
    {GAME_ACTION_LEFT, DIK_LEFT, DIK_A, VALUE_BUTTON, 15},
    {GAME_ACTION_RIGHT, DIK_RIGHT, DIK_D, VALUE_BUTTON, 13},
    {GAME_ACTION_UP, DIK_UP, DIK_W, VALUE_BUTTON, 12},
    {GAME_ACTION_DOWN, DIK_DOWN, DIK_S, VALUE_BUTTON, 14},
    {GAME_ACTION_ACCEPT, DIK_RETURN, DIK_RETURN, VALUE_BUTTON, 2},
    {GAME_ACTION_BACK, DIK_ESCAPE, DIK_ESCAPE, VALUE_BUTTON, 0},
    {GAME_ACTION_PAUSE, DIK_P, DIK_P, VALUE_BUTTON, 9},
    {GAME_ACTION_CAMERA_YAW_MINUS, 0, 0, VALUE_BUTTON, 3},
    {GAME_ACTION_CAMERA_YAW_PLUS, 0, 0, VALUE_BUTTON, 1},
    {GAME_ACTION_CAMERA_PITCH_MINUS, 0, 0, VALUE_BUTTON, 0},
    {GAME_ACTION_CAMERA_PITCH_PLUS, 0, 0, VALUE_BUTTON, 2},
    {GAME_ACTION_CAMERA_KEY_YAW_PLUS, DIK_F9, DIK_F5, 0, 0},
    {GAME_ACTION_CAMERA_KEY_YAW_MINUS, DIK_F10, DIK_F6, 0, 0},
    {GAME_ACTION_CAMERA_KEY_PITCH_PLUS, DIK_F11, DIK_F7, 0, 0},
    {GAME_ACTION_CAMERA_KEY_PITCH_MINUS, DIK_F12, DIK_F8, 0, 0},
    {GAME_ACTION_SPARE_24, DIK_SPACE, DIK_SPACE, VALUE_BUTTON, 5},
    {GAME_ACTION_OVERHEAD_CAMERA, DIK_F3, DIK_F3, VALUE_BUTTON, 7},
    {GAME_ACTION_SPARE_26, DIK_F2, DIK_F2, VALUE_BUTTON, 6},
    {GAME_ACTION_SPARE_27, DIK_F1, DIK_F1, VALUE_BUTTON, 8},
    {GAME_ACTION_SPECIAL_FIRE, DIK_L, DIK_L, VALUE_BUTTON, 4},
    {GAME_ACTION_BRAKE, DIK_Z, DIK_Z, VALUE_BUTTON, 6},
    {GAME_ACTION_FAST_INTRO, DIK_RSHIFT, DIK_E, VALUE_BUTTON, 2},
    {GAME_ACTION_SKIP_INTRO, DIK_RCONTROL, DIK_Q, VALUE_BUTTON, 0},
};

void Bind(ACTION_BINDING* binding, int kind, int code)
{
    binding->kind = kind;
    binding->code = code;
}

} // namespace

// Makes sure the slot has a binding for each action, picks the column that fits the device and
// player, then overwrites the bindings in place from the table.
void SetPlayerBindings(INPUT_SLOT& controls, CONTROLLER* controller, int number, int gameType)
{
    controls.controller = controller;
    // The loop over Rows indexes the list by action number, so a list that is too short is emptied
    // and refilled whole before any row is applied.
    if (controls.bindings.count < GAME_ACTIONS) {
        controls.bindings.Clear();
        for (int i = 0; i < GAME_ACTIONS; ++i) controls.bindings.Add(new ACTION_BINDING);
    }
    // The first test keeps a null controller from matching a null CurrentKeyboard; with no
    // controller the player gets the device column.
    bool keyboard = controller && controller == static_cast<CONTROLLER*>(CurrentKeyboard);
    int column = -1; // -1: a keyboard player whose bindings stay
    if (keyboard) {
        // Time attack and bowling give column 0 to a keyboard player of any number: player 1
        // steers with the arrows there, but with A, D, W and S in other games.
        if (number == 0 || gameType == GAME_TYPE_TIME_ATTACK || gameType == GAME_TYPE_BOWLING)
            column = 0;
        else if (number == 1)
            column = 1;
    }
    for (const ROW& row : Rows) {
        ACTION_BINDING* binding = controls.bindings[row.action];
        if (keyboard) {
            int key = column == 0 ? row.keyPlayer0 : column == 1 ? row.keyPlayer1 : 0;
            // With column -1 the key is 0 for each row, so nothing is bound and the present keys
            // stay.
            if (key) Bind(binding, VALUE_KEY, key);
        } else if (row.deviceKind) {
            Bind(binding, row.deviceKind, row.deviceCode);
        }
    }
    // Has to follow the loop, which would overwrite a swap made before it.
    if (GameConfig) ApplySwapOptions(controls, *GameConfig);
}
