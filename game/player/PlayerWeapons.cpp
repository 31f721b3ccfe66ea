// A player's weapon controls in split-screen play: the special fire, the
// weapon a pickup handed over, the target lock and the fire button.
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/player/Weapons.h"
#include "game/save/SaveData.h"

namespace {

// The shield runs this long, with its loop.
constexpr float SHIELD_SECONDS = 6.5f;
constexpr int SOUND_SHIELD = 33;
constexpr int SOUND_TARGET_LOCKED = 34;

// The shots a weapon from a pickup comes with (the shield: none, it starts
// at once).
int AmmunitionOf(int weapon)
{
    switch (weapon) {
    case WEAPON_EMP: return 3;
    case WEAPON_ROCKET:
    case WEAPON_DEATH_DISC: return 5;
    case WEAPON_MINE: return 2;
    case WEAPON_SHIELD: return 0;
    default: return 1;
    }
}

// Readies a projectile and launches it at once; a full pool fires nothing.
void FireAndLaunch(WEAPONS& weapons, int type, int player)
{
    int slot = weapons.Fire(type, player);
    if (slot >= 0) weapons.Launch(slot);
}

} // namespace

void PLAYER::WeaponControls(bool specialFire, bool fire)
{
    PLAYER_HOST* game = Host();
    WEAPONS* weapons = game->Weapons();
    bool armed = game->Multiplayer() && SaveData.weapons && weapons;
    if (armed && specialFire) FireAndLaunch(*weapons, WEAPON_BURST, number);

    if (pendingWeapon != WEAPON_NONE) {
        // Only the weapon table's types are weapons.
        if (WeaponInfo(pendingWeapon)) {
            weapon = pendingWeapon;
            ammunition = AmmunitionOf(weapon);
            if (weapon == WEAPON_SHIELD && !(shieldTimer > 0)) {
                shieldTimer = SHIELD_SECONDS;
                if (weaponChannel < 0 || !game->ChannelPlaying(weaponChannel))
                    weaponChannel = game->PlaySound(SOUND_SHIELD, 1.0f, true);
                // Launched, so the rings end with the shield's time.
                if (armed) FireAndLaunch(*weapons, WEAPON_SHIELD, number);
            }
        }
        pendingWeapon = WEAPON_NONE;
    }

    if (weapon == WEAPON_EMP && armed) {
        int found = weapons->FindTarget(number);
        if (found != -1) {
            if (found != target) game->PlaySound(SOUND_TARGET_LOCKED, 1.0f, false);
            target = found;
        }
    } else if (weapon != WEAPON_EMP) {
        target = -1;
        targetTimer = 0;
    }

    if (!game->Multiplayer() || !fire) return;
    if (ammunition > 0) {
        --ammunition;
        if (armed) FireAndLaunch(*weapons, weapon, number);
    } else {
        if (weapon == WEAPON_MINE && armed) weapons->Trigger(WEAPON_MINE, number);
        weapon = WEAPON_NONE;
    }
}
