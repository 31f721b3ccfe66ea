// What the level's objects do to a player: a teleport's move and each
// pickup's effect on the ball and its counters. The objects keep their own
// state (game/objects/); the player's side of each meeting is here.
#include "core/Maths.h"
#include "core/Random.h"
#include "game/defs/HudMessages.h"
#include "game/objects/Pickups.h"
#include "game/objects/Teleports.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/SpecialConfig.h"
#include "ui/MenuController.h"

namespace {

constexpr float POWER_HEALTH = 0.25f;
// What the pickups give when no settings are loaded.
constexpr int DEFAULT_CASH = 100;
constexpr int DEFAULT_TIME = 10;
constexpr int DEFAULT_ANCHORS = 3;
constexpr float DEFAULT_AIR_BRAKE_TIME = 7.0f;
// The specials are counted in ninths of all of them.
constexpr int SPECIAL_SHARES = 9;

// A weapon pickup's draw: its message and the weapon it gives.
struct WEAPON_DRAW {
    int message;
    int weapon;
};
constexpr WEAPON_DRAW WEAPON_DRAWS[] = {{22, 1}, {23, 2}, {19, 3}, {21, 4}, {24, 5},
                                        {20, 6}, {25, 7}, {27, 8}, {29, 9}, {26, 10}};
// Draws 0 to 8 come up; the ninth shows a second line.
constexpr int WEAPON_CHOICES = 9;
constexpr int WEAPON_WITH_EXTRA_LINE = 8;

} // namespace

void TELEPORT::MovePlayer(PLAYER* player) const
{
    if (player) player->SetPosition(position, rotation);
}

void PICKUP::Collect(PLAYER* player)
{
    timer = 0.0f;
    state = PICKUP_COLLECTED;
    if (!player) return;
    const GAME_SETTINGS* settings = GameConfig;
    switch (kind) {
    case PICKUP_CASH:
        player->cash += settings ? settings->pickupCash : DEFAULT_CASH;
        player->SetMessage(MESSAGE_CASH, MESSAGE_SLOT_TOP);
        break;
    case PICKUP_SPECIAL: {
        int n = SaveData.GetSpecialCount();
        int total = SpecialConfig ? SpecialConfig->total : 0;
        // With no specials configured every collection is a share of its own.
        bool share = total <= 0 || ((n + 1) * SPECIAL_SHARES) / total != (n * SPECIAL_SHARES) / total;
        player->SetMessage(share ? MESSAGE_SPECIAL_SHARE : MESSAGE_SPECIAL, MESSAGE_SLOT_TOP);
        PLAYER_HOST* game = player->Host();
        SaveData.CollectSpecial(game->Theme(), game->Level(), specialIndex);
        player->SetMessage(MESSAGE_SPECIALS_LEFT, MESSAGE_SLOT_UNDER);
        break;
    }
    case PICKUP_TIME:
        player->levelClock -= float(settings ? settings->pickupTime : DEFAULT_TIME);
        player->SetMessage(MESSAGE_TIME_BONUS, MESSAGE_SLOT_TOP);
        break;
    case PICKUP_POWER:
        player->health = Clamp(player->health + POWER_HEALTH, 0, 1);
        player->SetMessage(MESSAGE_POWER, MESSAGE_SLOT_TOP);
        break;
    case PICKUP_SPEED:
        player->Boost(true);
        player->SetMessage(MESSAGE_SPEED_BOOST, MESSAGE_SLOT_TOP);
        break;
    case PICKUP_PHYSICS:
        if (RandomGenerator.Unit() > 0.5f) {
            player->airBrakeTime = 0.0f;
            player->airBrakeFromPickup = true;
            player->anchorCount = settings ? settings->anchorsPerPickup : DEFAULT_ANCHORS;
            player->SetMessage(MESSAGE_ANCHORS, MESSAGE_SLOT_TOP);
        } else {
            player->anchorCount = 0;
            player->airBrakeTime = settings ? settings->airBrakeTimePerPickup : DEFAULT_AIR_BRAKE_TIME;
            player->SetMessage(MESSAGE_AIR_BRAKE, MESSAGE_SLOT_TOP);
        }
        break;
    case PICKUP_WEAPON: {
        int draw = (int(MenuController.clockB * 9.0f) & 15) % WEAPON_CHOICES;
        player->weaponTimer[0] = 0.0f;
        player->pendingWeapon = WEAPON_DRAWS[draw].weapon;
        player->SetMessage(WEAPON_DRAWS[draw].message, MESSAGE_SLOT_TOP);
        if (draw == WEAPON_WITH_EXTRA_LINE) player->SetMessage(MESSAGE_WEAPON_EXTRA, MESSAGE_SLOT_THIRD);
        break;
    }
    default: break;
    }
}
