// The designer's keys for placing the career specials of the level being
// played, read from the keyboard at the start of every player frame. They
// rewrite the specials' file from ordinary number keys, so they answer only
// when the program was started with its debug switch; the save goes to the
// per-user folder, never to the installation.
#include "game/player/Player.h"

#include "core/AppWindow.h"
#include "core/Config.h"
#include "game/objects/Pickups.h"
#include "game/player/PlayerHost.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"
#include "input/Controller.h"

namespace {

// DirectInput key codes of the number row.
enum : int {
    DIK_5 = 0x06,
    DIK_6 = 0x07,
    DIK_7 = 0x08,
    DIK_8 = 0x09,
    DIK_9 = 0x0A,
    DIK_0 = 0x0B,
};
// With Control the number keys are the debug menu's.
constexpr int DIK_LCONTROL = 0x1D, DIK_RCONTROL = 0x9D;
constexpr uint8_t KEY_DOWN = 0x80;
constexpr uint8_t KEY_HANDLED = 0x01; // the game's mark; it stays while the key is held

// A key that went down since it was last handled; it is marked handled.
bool PressedOnce(KEYBOARD& keyboard, int key)
{
    uint8_t& state = keyboard.keys[key];
    if (!(state & KEY_DOWN) || (state & KEY_HANDLED)) return false;
    state |= KEY_HANDLED;
    return true;
}

void RemoveEveryPlacedPickup(PICKUP_LIST* pickups)
{
    if (pickups)
        while (pickups->RemoveLast()) {
        }
}

} // namespace

void PLAYER::UpdateSpecialsKeys()
{
    if (!DebugMenuKeys || !CurrentKeyboard || !SpecialConfig) return;
    KEYBOARD& keyboard = *CurrentKeyboard;
    if ((keyboard.keys[DIK_LCONTROL] | keyboard.keys[DIK_RCONTROL]) & KEY_DOWN) return;
    PLAYER_HOST* game = Host();
    PICKUP_LIST* pickups = game->Pickups();
    const int theme = game->Theme(), level = game->Level();
    const bool careerLevel = theme >= 0 && level >= 0 && level < LEVELS_PER_THEME &&
                             theme * LEVELS_PER_THEME + level < SPECIAL_LOADED_RECORDS;
    const int record = theme * LEVELS_PER_THEME + level;

    if (PressedOnce(keyboard, DIK_5) && careerLevel) {
        const VECTOR at = BallPosition();
        if (SpecialConfig->AddPosition(record, at) && pickups)
            pickups->AddAt(PICKUP_SPECIAL, at, VECTOR(0, 0, 0, 1), SpecialConfig->records[record].positions.count - 1);
    }
    if (PressedOnce(keyboard, DIK_6) && careerLevel) {
        const int count = SpecialConfig->records[record].positions.count;
        if (count > 0) {
            SpecialConfig->Truncate(record, count - 1);
            if (pickups) pickups->RemoveLast();
        }
    }
    if (PressedOnce(keyboard, DIK_7) && careerLevel) {
        SpecialConfig->Truncate(record, 0);
        RemoveEveryPlacedPickup(pickups);
    }
    if (PressedOnce(keyboard, DIK_8)) SpecialConfig->SaveBeside(IniBasePath);
    if (PressedOnce(keyboard, DIK_9)) {
        SpecialConfig->Load();
        RemoveEveryPlacedPickup(pickups);
        if (careerLevel && pickups) {
            const SPECIAL_RECORD& placed = SpecialConfig->records[record];
            for (int i = 0; i < placed.positions.count; ++i)
                pickups->AddAt(PICKUP_SPECIAL, placed.positions[i], VECTOR(0, 0, 0, 1), i);
        }
    }
    if (PressedOnce(keyboard, DIK_0)) pickupsEnabled = !pickupsEnabled;
}
