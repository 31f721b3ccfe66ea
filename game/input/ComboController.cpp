/*
 * Recognises key sequences typed on a controller's keyboard values. Init registers the unlock
 * sequence, Update feeds the keys to every combo, and a completed one raises its activated flag,
 * which stays up until ResetAll.
 */
#include "game/input/ComboController.h"

#include "core/Memory.h"
#include "input/Controller.h"

#include <cstring>

COMBO_CONTROLLER ComboController;

namespace {

enum : int32_t { DIK_R = 0x13, DIK_O = 0x18, DIK_L = 0x26, DIK_B = 0x30, DIK_A = 0x1E };

CONTROLLER* FirstController()
{
    return Controllers.count > 0 ? Controllers[0] : nullptr;
}

} // namespace

const int32_t UnlockComboKeys[8] = {DIK_R, DIK_O, DIK_L, DIK_L, DIK_B, DIK_A, DIK_L, DIK_L};
// A replaceable source of input; when it is null or returns null, all keys count as up.
CONTROLLER* (*ComboInput)() = FirstController;

void COMBO::Update(float dt)
{
    elapsed += dt;
    bool everyKeyUp = true;
    CONTROLLER* controller = ComboInput ? ComboInput() : nullptr;
    for (int key = 0; controller && key < COMBO_SCANNED_KEYS; ++key) {
        if (controller->GetValue(VALUE_KEY, key) == 0.0f) continue;
        everyKeyUp = false;
        // A press counts only if all keys were up at the previous update, so a held key does not
        // advance the sequence twice.
        if (!allUp || keys.count == 0) continue;
        if (key != keys[progress]) {
            // The wrong key is not tried as a new first key: after R, R the sequence needs another
            // R before O.
            progress = 0;
            continue;
        }
        if (++progress == keys.count) {
            Log("comgo activate  \n");
            activated = true;
            progress = 0;
            return; // the all-up flag stays as it was
        }
    }
    allUp = everyKeyUp;
}

void COMBO_CONTROLLER::Init()
{
    // Keeps a repeated Init from registering the combo twice.
    combos.Clear();
    AddCombo(COMBO_UNLOCK_ALL, UnlockComboKeys, int(sizeof UnlockComboKeys / sizeof UnlockComboKeys[0]));
}

void COMBO_CONTROLLER::AddCombo(int id, const int32_t* keys, int count)
{
    auto* combo = new COMBO;
    combo->id = id;
    for (int i = 0; i < count; ++i) combo->keys.Push(keys[i]);
    combos.Add(combo);
}

void COMBO_CONTROLLER::Update(float dt)
{
    for (int i = 0; i < combos.count; ++i) combos[i]->Update(dt);
}

void COMBO_CONTROLLER::ResetAll()
{
    for (int i = 0; i < combos.count; ++i) {
        COMBO& combo = *combos[i];
        combo.progress = 0;
        combo.elapsed = 0.0f;
        combo.activated = false;
        // Keys held during the reset must be released before a press counts.
        combo.allUp = false;
    }
}
