#pragma once
// The action map: screens and players never read devices directly but ask
// whether a numbered game action was pressed, is held or how far it is
// deflected. Five controller slots each bind all 38 actions; a mask decides
// which slots answer, and a table maps the players of a match to slots.
#include "input/ActionBinding.h"

class CONTROLLER;
struct GAME_SETTINGS;

constexpr int INPUT_SLOTS = 5;
constexpr int GAME_ACTIONS = 38;
constexpr int ALWAYS_QUERIED_SLOTS = 0x10; // slot 4 answers whatever the mask
constexpr int MAX_PLAYERS = 4;

// The 38 actions, by what reads them. The screens use 7..10 with 3..6 as
// their analog twins, 11 to accept and 13 to go back; 24, 26 and 27 are
// bound but read by nobody.
enum GAME_ACTION : int {
    GAME_ACTION_MOUSE_CONTROL = 0, // the mouse-control toggle
    GAME_ACTION_BOOST = 1,         // held: the ball's boost speed
    GAME_ACTION_BOOST_MOUSE = 2,
    GAME_ACTION_ANALOG_LEFT = 3,
    GAME_ACTION_ANALOG_RIGHT = 4,
    GAME_ACTION_ANALOG_UP = 5,
    GAME_ACTION_ANALOG_DOWN = 6,
    GAME_ACTION_LEFT = 7,
    GAME_ACTION_RIGHT = 8,
    GAME_ACTION_UP = 9,
    GAME_ACTION_DOWN = 10,
    GAME_ACTION_ACCEPT = 11,
    GAME_ACTION_ACCEPT_CACHED = 12,
    GAME_ACTION_BACK = 13,
    GAME_ACTION_BACK_CACHED = 14,
    GAME_ACTION_PAUSE = 15,
    // The camera's turns: analog (16..19) and keys (20..23), each pair
    // turning it one way and the other.
    GAME_ACTION_CAMERA_YAW_MINUS = 16,
    GAME_ACTION_CAMERA_YAW_PLUS = 17,
    GAME_ACTION_CAMERA_PITCH_MINUS = 18,
    GAME_ACTION_CAMERA_PITCH_PLUS = 19,
    GAME_ACTION_CAMERA_KEY_YAW_PLUS = 20,
    GAME_ACTION_CAMERA_KEY_YAW_MINUS = 21,
    GAME_ACTION_CAMERA_KEY_PITCH_PLUS = 22,
    GAME_ACTION_CAMERA_KEY_PITCH_MINUS = 23,
    GAME_ACTION_SPARE_24 = 24,
    GAME_ACTION_OVERHEAD_CAMERA = 25,
    GAME_ACTION_SPARE_26 = 26,
    GAME_ACTION_SPARE_27 = 27,
    GAME_ACTION_SPECIAL_FIRE = 28, // split screen: the special weapon
    GAME_ACTION_BRAKE = 29,        // held: brake; analog: air brake
    GAME_ACTION_BRAKE_MOUSE = 30,
    GAME_ACTION_FAST_INTRO = 31,   // held: the intro sweep runs three times as fast
    GAME_ACTION_SKIP_INTRO = 32,
    GAME_ACTION_FIRE = 33,
    GAME_ACTION_CHARGE = 34,       // the ball game's throw
    GAME_ACTION_FIRE_2 = 35,
    GAME_ACTION_CHARGE_2 = 36,
    GAME_ACTION_TUNING = 37,       // the career map: the XOrb tuning screen
};

// The default binding sets: A for the first keyboard-or-mouse slot, B for
// the second, J for every joystick slot.
constexpr int BINDING_SET_A = 0;
constexpr int BINDING_SET_B = 1;
constexpr int BINDING_SET_J = 2;

// Makes slot's bindings 38 fresh ones (no source) and fills them from a
// default set. Key sources use DirectInput key codes.
void SetDefaultBindings(INPUT_SLOT& slot, int set);
// The swap options of the game settings, exchanging whole bindings:
// "LeftAnalogSwap" 3 <-> 5 and 4 <-> 6, "RightAnalogSwap" 16 <-> 19 and
// 17 <-> 18, "ReverseCameraRotate" 16 <-> 17, in that order.
void ApplySwapOptions(INPUT_SLOT& slot, const GAME_SETTINGS& settings);

class GAME_INPUT {
public:
    // Five empty slots; no slot active, only slot 4's bit in the query mask.
    GAME_INPUT();

    // Slot 0 takes CurrentMouse, slot 1 CurrentKeyboard, slot 2 the first
    // created joystick of Controllers; each filled slot gets its default set.
    void Init();
    // The same with the controllers given. A controller of a kind other
    // than keyboard, mouse or joystick is fatal: "Invalid controller type".
    void Init(CONTROLLER* mouse, CONTROLLER* keyboard, CONTROLLER* joystick);
    // Once a frame: every filled slot reads its controller, then the
    // presses of actions 12 and 14 are taken into the two caches.
    void Update(float dt);

    void SetActiveSlots(int mask);
    // Only player's slot answers the unmasked queries until the next
    // SetActiveSlots. A player outside 0..3 selects nothing.
    void SelectPlayer(int player);
    // 0 counts as 2; players 1.. count up from slot 1 and wrap to 0 at n.
    void SetNumPlayers(int players);
    void ForceTwoPlayers() { playerCount = 2; }
    // The slot bits of the first gamePlayers players.
    int GetPlayerSlotMask(int gamePlayers) const;
    // Every binding down now counts as taken: a key or button held when a
    // menu opens over the game (the pause key itself, a steering key) is
    // not a new press there, though it still reads as held.
    void Refresh();
    // Copies the binding of action in slot into destination (the key
    // mapping screen); nothing for an unbound slot or action.
    void CopyBinding(ACTION_BINDING* destination, int action, int slot) const;

    // A binding that is down in a queried slot is taken (its events cleared,
    // its consumed bit set); true when one of them was not taken before, so
    // one press answers once however many ask.
    bool Pressed(int action);
    // The same over the slots of the players in mask (bit i = player i).
    bool PressedMasked(int action, int mask);
    // Whether a queried slot has the binding down; slot gets the first.
    bool FindDown(int action, int* slot = nullptr) const;
    bool HeldMasked(int action, int mask) const;
    // The value of the first queried slot whose value is not 0.
    float GetAnalog(int action) const;
    // The value in the slot of the lowest player in mask; 0 for no player.
    float GetAnalogMasked(int action, int mask) const;

    // The binding of action in slot; null when the slot has none.
    ACTION_BINDING* GetBinding(int slot, int action) const;

    INPUT_SLOT slots[INPUT_SLOTS];
    int activeSlots = 0;
    int queryMask = ALWAYS_QUERIED_SLOTS;
    int playerSlot[MAX_PLAYERS] = {};
    int selectedSlot = 0;
    int playerCount = 0;
    bool acceptPressed = false;   // the press of action 12 at the last update
    bool action14Pressed = false; // the press of action 14 at the last update

private:
    bool TakePress(int action, int slotMask);
    int PlayerSlots(int playerMask) const;
};

// The name of the key a binding reads (the key mapping screen), null when
// its source is not a key.
const char* BoundKeyName(const ACTION_BINDING& binding);

// Every input is allowed; kept for the screens that ask.
inline bool IsInputAllowed(int flag)
{
    (void)flag;
    return true;
}

// The game's action map (the game object's, made with it at start-up).
extern GAME_INPUT GameInput;
