// Pickups in a level built from model banks: which objects become pickups,
// what each kind does to the player, fading and the weapons' return.
#include "tests/game/level/LevelFixture.h"

#include "game/settings/GameConfig.h"
#include "game/settings/SpecialConfig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace level_test;

// Records effect numbers in call order and drops their positions. The fixture installs it before
// the test body runs, so effects spawned while a level loads would be recorded too.
class EFFECT_HOST : public OBJECT_HOST {
public:
    void SpawnEffect(int effect, const VECTOR& position) override
    {
        (void)position;
        effects.push_back(effect);
    }
    std::vector<int> effects;
};

using PickupsTest = HostedLevelTest<EFFECT_HOST>;

TEST_F(PickupsTest, ALevelLetterMakesAnObjectAPickupInThatLevelOnly)
{
    // Set before the load, because sorting compares the name's letter with it: at level 1
    // "Power_b" is taken, "SPEED_a" is not, and "physics", with no letter, is taken as well.
    Game.level = 1;
    InitLevel(GAME_TYPE_MULTI_5, {{"Power_b"}, {"SPEED_a", 0, {5, 0, 0}}, {"physics", 0, {9, 0, 0}}});
    PICKUP_LIST& pickups = Game.currentLevel.pickups;
    ASSERT_EQ(pickups.Count(), 2);
    EXPECT_EQ(pickups[0].kind, PICKUP_POWER);
    EXPECT_EQ(pickups[1].kind, PICKUP_PHYSICS);
    // A waiting pickup is a trigger the ball passes through.
    EXPECT_EQ(pickups[0].instance->collisionKind, KIND_PICKUP);
    // Find must return the list's own entry, not a copy, so the addresses are compared.
    EXPECT_EQ(pickups.Find(pickups[0].instance), &pickups[0]);
}

TEST_F(PickupsTest, EachKindDoesItsOwnThingToThePlayer)
{
    PLAYER& player = *Game.players[0];
    struct {
        int kind;
        void (*check)(const PLAYER&);
    } cases[] = {
        {PICKUP_CASH, [](const PLAYER& p) { EXPECT_EQ(p.cash, 100); }},
        {PICKUP_TIME, [](const PLAYER& p) { EXPECT_FLOAT_EQ(p.levelClock, 20.0f); }},
        {PICKUP_POWER, [](const PLAYER& p) { EXPECT_FLOAT_EQ(p.health, 1.0f); }}, // never above full
        {PICKUP_WEAPON, [](const PLAYER& p) {
             EXPECT_GE(p.pendingWeapon, 1);
             EXPECT_LE(p.pendingWeapon, 9);
         }},
        {PICKUP_PHYSICS, [](const PLAYER& p) {
             // Either outcome passes. Both fields are zeroed before the pickup is collected, so a
             // 3 or a 7 can only come from it.
             EXPECT_TRUE(p.anchorCount == 3 || p.airBrakeTime == 7.0f) << p.anchorCount << " " << p.airBrakeTime;
         }},
    };
    InitLevel(GAME_TYPE_LEVEL_SELECT, {});
    for (const auto& c : cases) {
        // One player serves all the cases, so each starts from the same values: the time pickup
        // takes the clock from 30 to 20, and health starts at 0.9 to show the cap at 1.
        player.cash = 0;
        player.levelClock = 30.0f;
        player.health = 0.9f;
        player.pendingWeapon = 0;
        player.anchorCount = 0;
        player.airBrakeTime = 0;
        PICKUP pickup;
        pickup.kind = c.kind;
        pickup.Collect(&player);
        EXPECT_EQ(pickup.state, PICKUP_COLLECTED);
        c.check(player);
    }
}

TEST_F(PickupsTest, ACollectedPickupFadesForASecondAndOnlyAWeaponReturnsTenSecondsLater)
{
    Game.level = 0;
    InitLevel(GAME_TYPE_MULTIPLAYER, {{"WEAPON"}, {"POWER", 0, {5, 0, 0}}});
    PICKUP_LIST& pickups = Game.currentLevel.pickups;
    ASSERT_EQ(pickups.Count(), 1); // power pickups only in type 5
    PICKUP& weapon = pickups[0];
    // With no player to reward, the pickup still leaves play, and Find no longer returns it.
    weapon.Collect(nullptr);
    EXPECT_EQ(pickups.Find(weapon.instance), nullptr);
    // The height at collection, which the fading pickup rises above and the returned weapon must
    // have again.
    float rise = weapon.instance->GetPos(0).y;
    pickups.Update(0.5f);
    EXPECT_GT(weapon.instance->GetPos(0).y, rise);
    EXPECT_LT(weapon.instance->GetColour().a, 0.5f);
    // 9.5 seconds since collection, just short of the return; the 0.6 step below makes it 10.1.
    pickups.Update(9.0f);
    EXPECT_EQ(weapon.state, PICKUP_COLLECTED);
    EXPECT_TRUE(host.effects.empty());
    pickups.Update(0.6f);
    EXPECT_EQ(weapon.state, PICKUP_WAITING);
    EXPECT_EQ(host.effects, std::vector<int>{6});
    EXPECT_FLOAT_EQ(weapon.instance->GetPos(0).y, rise);

    PICKUP cash;
    cash.kind = PICKUP_CASH;
    cash.Collect(nullptr);
    cash.Update(1.0f);
    EXPECT_EQ(cash.state, PICKUP_GONE);
}

TEST_F(PickupsTest, ASpecialIsCollectedOncePerProfileAndARestartDoesNotBringItBack)
{
    SpecialConfig = new SPECIAL_CONFIG("SPECIALS", (root / "Special.ini").c_str());
    SpecialConfig->total = 18;
    // Five slots, so index 4, the special added below, is the last valid one.
    SaveData.profiles[0].specials[0].Resize(5);
    Game.theme = 0;
    Game.level = 0;
    LEVEL& level = Game.currentLevel;
    // InitLevel fills only the level and goal banks, so the pickups bank is loaded here, ahead of
    // it.
    level.banks[LEVEL_BANK_PICKUPS].Load(Write(WriteModelBank(LevelBank({{"Special02"}})), "pickups.3df").c_str(), false);
    level.banks[LEVEL_BANK_PICKUPS].Build();
    InitLevel(GAME_TYPE_CAREER, {});
    PICKUP_LIST& pickups = level.pickups;
    pickups.AddAt(PICKUP_SPECIAL, VECTOR(1, 2, 3), VECTOR(0, 0, 0, 0), 4);
    ASSERT_EQ(pickups.Count(), 1);
    EXPECT_NE(PhysicsWorld.FindObject(pickups[0].instance), nullptr);
    // Only the difference is checked, as the count covers whatever the save data already holds.
    int before = SaveData.GetSpecialCount();
    pickups[0].Collect(Game.players[0]);
    EXPECT_TRUE(SaveData.IsSpecialCollected(0, 0, 4));
    EXPECT_EQ(SaveData.GetSpecialCount(), before + 1);
    pickups.Reset();
    EXPECT_EQ(pickups[0].state, PICKUP_COLLECTED);
    // The list's own instances go with their physics objects.
    INSTANCE* own = pickups[0].instance;
    // The list held one entry, so this call empties it and the next has nothing to remove.
    EXPECT_TRUE(pickups.RemoveLast());
    EXPECT_EQ(PhysicsWorld.FindObject(own), nullptr);
    EXPECT_FALSE(pickups.RemoveLast());
    // The fixture's TearDown restores only the weapons setting of the shared save data, so the
    // test undoes its own changes.
    SaveData.profiles[0].specials[0].Resize(0);
    delete SpecialConfig;
    SpecialConfig = nullptr;
}

} // namespace
