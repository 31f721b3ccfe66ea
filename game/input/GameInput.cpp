/*
 * Turns controller state into numbered game actions. Init puts mouse, keyboard and joystick in
 * slots 0 to 2 and gives each filled slot its bindings; Update refreshes them once a frame, and
 * the queries then read their flags and values. Unmasked queries pick slots by queryMask, which
 * SetActiveSlots and SelectPlayer set; masked ones go from player bits through playerSlot. Pressed
 * and PressedMasked change state, since TakePress marks what it reports, while the held and analog
 * queries leave it alone. Menus ask through a hook installed during static initialisation.
 */
#include "game/input/GameInput.h"

#include "core/Memory.h"
#include "game/settings/GameConfig.h"
#include "input/Controller.h"
#include "input/KeyNames.h"
#include "ui/MenuHooks.h"

#include <utility>

GAME_INPUT GameInput;

namespace {

// The screens' actions are presses of the action map.
const bool MenuActionsInstalled = [] {
    // Each answer goes through Pressed, so asking uses up the press: a second query for the same
    // action during one press gets false.
    MenuActionPressedHook = [](MENU_ACTION action) {
        switch (action) {
        case MENU_ACTION_UP: return GameInput.Pressed(GAME_ACTION_UP);
        case MENU_ACTION_DOWN: return GameInput.Pressed(GAME_ACTION_DOWN);
        case MENU_ACTION_ACCEPT: return GameInput.Pressed(GAME_ACTION_ACCEPT);
        case MENU_ACTION_BACK: return GameInput.Pressed(GAME_ACTION_BACK);
        }
        return false;
    };
    return true;
}();

} // namespace

namespace {

// The values equal the VALUE_ constants, so SetDefaultBindings can copy a kind into a binding
// without translating it.
enum : int { SOURCE_NONE = 0, SOURCE_KEY = VALUE_KEY, SOURCE_AXIS = VALUE_AXIS, SOURCE_BUTTON = VALUE_BUTTON };

struct BINDING_SOURCE {
    int kind;
    int code;
};

constexpr BINDING_SOURCE None{SOURCE_NONE, -1};
constexpr BINDING_SOURCE Key(int code) { return {SOURCE_KEY, code}; }
constexpr BINDING_SOURCE Axis(int code) { return {SOURCE_AXIS, code}; }
constexpr BINDING_SOURCE Button(int code) { return {SOURCE_BUTTON, code}; }

// DirectInput key codes.
enum : int {
    KEY_ESCAPE = 1, KEY_W = 17, KEY_E = 18, KEY_R = 19, KEY_T = 20, KEY_I = 23, KEY_O = 24, KEY_P = 25,
    KEY_Q = 16, KEY_RETURN = 28, KEY_LCONTROL = 29, KEY_A = 30, KEY_S = 31, KEY_D = 32, KEY_J = 36,
    KEY_K = 37, KEY_LSHIFT = 42, KEY_Z = 44, KEY_X = 45, KEY_C = 46, KEY_V = 47, KEY_M = 50,
    KEY_PERIOD = 52, KEY_SLASH = 53, KEY_RSHIFT = 54, KEY_SPACE = 57, KEY_F1 = 59, KEY_F2 = 60,
    KEY_F3 = 61, KEY_ADD = 78, KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208,
};

// [set][action]: the keyboard-or-mouse sets A and B and the joystick set J.
constexpr BINDING_SOURCE DefaultSources[3][GAME_ACTIONS] = {
    {Key(KEY_T), Key(KEY_P), Button(0), None, None, None, None, Key(KEY_LEFT), Key(KEY_RIGHT), Key(KEY_UP),
     Key(KEY_DOWN), Key(KEY_RETURN), Key(KEY_RETURN), Key(KEY_ESCAPE), Key(KEY_ESCAPE), Key(KEY_ESCAPE), None,
     None, None, None, Key(KEY_J), Key(KEY_K), Key(KEY_I), Key(KEY_M), Key(KEY_SPACE), Key(KEY_S), Key(KEY_F2),
     Key(KEY_F1), Key(KEY_SLASH), Key(KEY_O), Button(1), Key(KEY_RSHIFT), Key(KEY_RETURN), Key(KEY_RSHIFT),
     Key(KEY_PERIOD), None, None, Key(KEY_ADD)},
    {None, Key(KEY_LSHIFT), None, None, None, None, None, Key(KEY_A), Key(KEY_D), Key(KEY_W), Key(KEY_S), None,
     None, None, None, None, None, None, None, None, Key(KEY_Z), Key(KEY_X), Key(KEY_C), Key(KEY_V),
     Key(KEY_SPACE), Key(KEY_F3), None, None, Key(KEY_R), Key(KEY_LCONTROL), None, Key(KEY_E), Key(KEY_Q),
     Key(KEY_E), Key(KEY_Q), None, None, None},
    {None, None, None, Axis(0), Axis(1), Axis(2), Axis(3), Button(15), Button(13), Button(12), Button(14),
     Button(2), Button(2), Button(0), Button(0), Button(9), Button(3), Button(1), Button(0), Button(2), None,
     None, None, None, Button(5), Button(7), Button(6), Button(8), Button(4), Button(6), None, Button(2),
     Button(0), None, None, None, None, None},
};

// Exchanges the two entries of the list, so everything a binding holds moves with it. A slot
// without a full set, such as an empty one, is left alone because the indices would run past its
// end.
void SwapBindings(INPUT_SLOT& slot, int a, int b)
{
    if (slot.bindings.count < GAME_ACTIONS) return;
    std::swap(slot.bindings[a], slot.bindings[b]);
}

bool IsSlotIn(int mask, int slot) { return (mask >> slot) & 1; }

} // namespace

void SetDefaultBindings(INPUT_SLOT& slot, int set)
{
    slot.bindings.Clear();
    slot.bindings.Allocate(GAME_ACTIONS);
    for (int action = 0; action < GAME_ACTIONS; ++action) {
        ACTION_BINDING* binding = slot.bindings.Add(new ACTION_BINDING);
        // An unknown set, such as the -1 Init passes, still gets all 38 bindings, only without a
        // source, so lookups by action number stay in range.
        if (set < BINDING_SET_A || set > BINDING_SET_J) continue;
        binding->kind = DefaultSources[set][action].kind;
        binding->code = DefaultSources[set][action].code;
    }
}

// Swaps act on the current bindings, so a second call with the same single swap undoes it; start
// from fresh defaults. Order matters too: in set J actions 16 to 19 hold buttons 3, 1, 0, 2. The
// right swap makes that 2, 0, 1, 3, and the reversal then gives 0, 2, 1, 3.
void ApplySwapOptions(INPUT_SLOT& slot, const GAME_SETTINGS& settings)
{
    if (settings.leftAnalogSwap) {
        SwapBindings(slot, GAME_ACTION_ANALOG_LEFT, GAME_ACTION_ANALOG_UP);
        SwapBindings(slot, GAME_ACTION_ANALOG_RIGHT, GAME_ACTION_ANALOG_DOWN);
    }
    if (settings.rightAnalogSwap) {
        SwapBindings(slot, GAME_ACTION_CAMERA_YAW_MINUS, GAME_ACTION_CAMERA_PITCH_PLUS);
        SwapBindings(slot, GAME_ACTION_CAMERA_YAW_PLUS, GAME_ACTION_CAMERA_PITCH_MINUS);
    }
    if (settings.reverseCameraRotate) SwapBindings(slot, GAME_ACTION_CAMERA_YAW_MINUS, GAME_ACTION_CAMERA_YAW_PLUS);
}

GAME_INPUT::GAME_INPUT() = default;

void GAME_INPUT::Init()
{
    CONTROLLER* joystick = nullptr;
    // The loop stops at the first match, so later joysticks get no slot; with no match slot 2
    // stays empty.
    for (int i = 0; i < Controllers.count && !joystick; ++i) {
        CONTROLLER* c = Controllers[i];
        if (c && c->created && c->device && c->kind == CONTROLLER_JOYSTICK) joystick = c;
    }
    Init(CurrentMouse, CurrentKeyboard, joystick);
}

void GAME_INPUT::Init(CONTROLLER* mouse, CONTROLLER* keyboard, CONTROLLER* joystick)
{
    selectedSlot = 0;
    for (INPUT_SLOT& slot : slots) {
        slot.controller = nullptr;
        slot.bindings.Clear();
    }
    // Every player reads slot 0 until SetNumPlayers spreads them out. The query mask is not reset
    // here.
    for (int& s : playerSlot) s = 0;
    slots[0].controller = mouse;
    slots[1].controller = keyboard;
    slots[2].controller = joystick;

    int keyboardOrMouseSlots = 0;
    for (INPUT_SLOT& slot : slots) {
        if (!slot.controller) continue;
        switch (slot.controller->kind) {
        case CONTROLLER_KEYBOARD:
        case CONTROLLER_MOUSE: {
            // Sets are dealt by count of filled slots, not by slot number: with no mouse, the
            // keyboard in slot 1 gets set A. A third keyboard or mouse would get no sources.
            const int set = keyboardOrMouseSlots == 0 ? BINDING_SET_A
                            : keyboardOrMouseSlots == 1 ? BINDING_SET_B : -1;
            SetDefaultBindings(slot, set);
            ++keyboardOrMouseSlots;
            break;
        }
        case CONTROLLER_JOYSTICK: SetDefaultBindings(slot, BINDING_SET_J); break;
        default: FatalError("Invalid controller type");
        }
    }
}

void GAME_INPUT::Update(float dt)
{
    for (INPUT_SLOT& slot : slots)
        if (slot.controller) slot.Update(dt);
    // Must follow the slot updates, or the caches would hold last frame's presses. Taking 12 and
    // 14 leaves 11 and 13 unanswered even where they share a key, as the consumed bit belongs to
    // one action's binding.
    acceptPressed = Pressed(GAME_ACTION_ACCEPT_CACHED);
    action14Pressed = Pressed(GAME_ACTION_BACK_CACHED);
}

void GAME_INPUT::SetActiveSlots(int mask)
{
    activeSlots = mask;
    queryMask = mask | ALWAYS_QUERIED_SLOTS;
}

void GAME_INPUT::SelectPlayer(int player)
{
    if (player < 0 || player >= MAX_PLAYERS) {
        Log("GAME_INPUT::SelectPlayer: no player %d\n", player);
        // Only slot 4 still answers; selectedSlot keeps its earlier value.
        queryMask = ALWAYS_QUERIED_SLOTS;
        return;
    }
    selectedSlot = playerSlot[player];
    // For a player in slot 2 this is 0x04 | 0x10 = 0x14, so slots 2 and 4 answer.
    queryMask = (1 << selectedSlot) | ALWAYS_QUERIED_SLOTS;
}

void GAME_INPUT::SetNumPlayers(int players)
{
    if (players == 0) players = 2;
    if (players < 1 || players > MAX_PLAYERS) {
        Log("GAME_INPUT::SetNumPlayers: %d players taken as %d\n", players, players < 1 ? 1 : MAX_PLAYERS);
        players = players < 1 ? 1 : MAX_PLAYERS;
    }
    playerCount = players;
    // Players share slots when there are fewer than four: 2 gives slots 0, 1, 0, 1 and 3 gives 0,
    // 1, 2, 0. The lookups use this table, not playerCount.
    for (int i = 0; i < MAX_PLAYERS; ++i) playerSlot[i] = i % players;
}

int GAME_INPUT::GetPlayerSlotMask(int gamePlayers) const
{
    int mask = 0;
    // Shared slots merge into one bit: with the table 0, 1, 0, 1, four players give mask 3.
    for (int i = 0; i < gamePlayers && i < MAX_PLAYERS; ++i) mask |= 1 << playerSlot[i];
    return mask;
}

void GAME_INPUT::CopyBinding(ACTION_BINDING* destination, int action, int slot) const
{
    const ACTION_BINDING* binding = GetBinding(slot, action);
    if (destination && binding) *destination = *binding;
}

// The queries here all look bindings up through this check, so a bad index, an empty slot or a
// missing set reads as null instead of out of bounds. The pointer is writable although the method
// is const; TakePress changes flags through it.
ACTION_BINDING* GAME_INPUT::GetBinding(int slot, int action) const
{
    if (slot < 0 || slot >= INPUT_SLOTS || action < 0 || action >= GAME_ACTIONS) return nullptr;
    const INPUT_SLOT& s = slots[slot];
    if (!s.controller || action >= s.bindings.count) return nullptr;
    return s.bindings[action];
}

// Unlike queryMask, the result never gains slot 4's bit by itself, so masked queries skip that
// slot unless a player is mapped to it. With slots 0, 1, 0, 1, player mask 5 becomes slot mask 1.
int GAME_INPUT::PlayerSlots(int playerMask) const
{
    int mask = 0;
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (IsSlotIn(playerMask, i)) mask |= 1 << playerSlot[i];
    return mask;
}

// Every down binding of the slots is taken, not only the first, so that a
// press seen through two slots (the mouse slot's keys read the keyboard)
// does not answer again through the second.
bool GAME_INPUT::TakePress(int action, int slotMask)
{
    bool pressed = false;
    for (int s = 0; s < INPUT_SLOTS; ++s) {
        if (!IsSlotIn(slotMask, s)) continue;
        ACTION_BINDING* binding = GetBinding(s, action);
        if (!binding || !(binding->flags & ACTION_DOWN)) continue;
        // Read before the consumed bit is set below; afterwards every press would look taken.
        // ACTION_DOWN survives, so held queries still see the key.
        const bool taken = binding->flags & ACTION_CONSUMED;
        binding->flags = (binding->flags & ~(ACTION_EVENT | ACTION_RELEASED | ACTION_SINGLE | ACTION_DOUBLE)) |
                         ACTION_CONSUMED;
        if (!taken) pressed = true;
    }
    return pressed;
}

void GAME_INPUT::Refresh()
{
    // All five bits, 0x1F, so slots outside the query mask are taken as well and cannot report an
    // old press once they are selected.
    const int allSlots = (1 << INPUT_SLOTS) - 1;
    for (int action = 0; action < GAME_ACTIONS; ++action) TakePress(action, allSlots);
}

bool GAME_INPUT::Pressed(int action)
{
    return TakePress(action, queryMask);
}

bool GAME_INPUT::PressedMasked(int action, int mask)
{
    return TakePress(action, PlayerSlots(mask));
}

// Takes nothing, so it may be asked repeatedly. The caller's slot variable is written only when
// the result is true.
bool GAME_INPUT::FindDown(int action, int* slot) const
{
    for (int s = 0; s < INPUT_SLOTS; ++s) {
        if (!IsSlotIn(queryMask, s)) continue;
        const ACTION_BINDING* binding = GetBinding(s, action);
        if (binding && (binding->flags & ACTION_DOWN)) {
            if (slot) *slot = s;
            return true;
        }
    }
    return false;
}

bool GAME_INPUT::HeldMasked(int action, int mask) const
{
    const int slotMask = PlayerSlots(mask);
    for (int s = 0; s < INPUT_SLOTS; ++s) {
        if (!IsSlotIn(slotMask, s)) continue;
        const ACTION_BINDING* binding = GetBinding(s, action);
        if (binding && (binding->flags & ACTION_DOWN)) return true;
    }
    return false;
}

float GAME_INPUT::GetAnalog(int action) const
{
    for (int s = 0; s < INPUT_SLOTS; ++s) {
        if (!IsSlotIn(queryMask, s)) continue;
        const ACTION_BINDING* binding = GetBinding(s, action);
        // The lowest slot wins, not the largest deflection: -0.1 in slot 0 hides 1.0 in slot 2.
        if (binding && binding->value != 0.0f) return binding->value;
    }
    return 0.0f;
}

float GAME_INPUT::GetAnalogMasked(int action, int mask) const
{
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        if (!IsSlotIn(mask, i)) continue;
        const ACTION_BINDING* binding = GetBinding(playerSlot[i], action);
        // Returns at the first player in the mask even when the value is 0, so mask 6 reads player
        // 1 and never falls through to player 2.
        return binding ? binding->value : 0.0f;
    }
    return 0.0f;
}

const char* BoundKeyName(const ACTION_BINDING& binding)
{
    return binding.kind == VALUE_KEY ? GetKeyName(binding.code) : nullptr;
}
