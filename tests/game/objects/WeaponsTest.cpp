/*
 * Exercises the projectile table of WEAPONS, and the blast helper AttractTowards, by direct calls
 * and without a level around them. A projectile's path is Take, which gives a slot index, then
 * Launch, then Update or ImpactHandler until its slot reads PROJECTILE_FREE again. Contacts are
 * reported by calling ImpactHandler by hand, and time passes only by the seconds given to Update.
 * Each test of the table loads its own WEAPONS, so no slot carries over from one test to the next.
 */
#include "game/objects/Weapons.h"
#include "physics/PhysicsContact.h"
#include "render/Instance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(WeaponsPool, FortySlotsThenExhaustedThenTheFreedSlotIsReused)
{
    WEAPONS weapons;
    weapons.Load();
    // A fresh table hands out its slots from index 0 upwards. ASSERT stops at the first wrong
    // index, because the checks below need a full table.
    for (int i = 0; i < PROJECTILE_SLOTS; ++i) ASSERT_EQ(weapons.Take(WEAPON_ROCKET, 0, -1), i);
    EXPECT_EQ(weapons.Take(WEAPON_ROCKET, 1, -1), -1);
    EXPECT_EQ(weapons.ActiveCount(), PROJECTILE_SLOTS);

    // With 17 the only free slot, the next Take must return it whatever way the table is searched.
    weapons.FreeSlot(17);
    EXPECT_EQ(weapons.Take(WEAPON_MINE, 1, 0), 17);
    const PROJECTILE* reused = weapons.Slot(17);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->type, WEAPON_MINE);
    EXPECT_EQ(reused->owner, 1);
    EXPECT_EQ(reused->target, 0);
    EXPECT_FLOAT_EQ(reused->damage, 0.4f);
    EXPECT_EQ(reused->bounces, 0);

    weapons.Clear();
    EXPECT_EQ(weapons.ActiveCount(), 0);
    EXPECT_EQ(weapons.Take(WEAPON_EMP, 0, -1), 0);
}

TEST(WeaponsPool, IndicesAndTypesOutsideTheTableAreRefused)
{
    WEAPONS weapons;
    weapons.Load();
    EXPECT_EQ(weapons.Take(0, 0, -1), -1);
    EXPECT_EQ(weapons.Take(WEAPON_TYPE_LAST + 1, 0, -1), -1);
    EXPECT_EQ(weapons.Slot(-1), nullptr);
    EXPECT_EQ(weapons.Slot(PROJECTILE_SLOTS), nullptr);
    // FreeSlot returns nothing, so its refusal shows only in the count of 0 at the end.
    weapons.FreeSlot(PROJECTILE_SLOTS + 5);
    EXPECT_FALSE(weapons.Launch(-3, VECTOR(0, 0, 1), 10));
    EXPECT_FALSE(weapons.Launch(0, VECTOR(0, 0, 1), 10)); // slot 0 is free, not readied
    EXPECT_EQ(weapons.ActiveCount(), 0);
}

TEST(WeaponsPool, TheBlindKeepsTheDamageTheSlotLastHeld)
{
    WEAPONS weapons;
    weapons.Load();
    ASSERT_EQ(weapons.Take(WEAPON_DEATH_DISC, 0, -1), 0);
    // Take writes no damage for the blind, so the 0.18 read below was set for the disc. Wiping the
    // damage on freeing or taking a slot would change this result.
    weapons.FreeSlot(0);
    ASSERT_EQ(weapons.Take(WEAPON_BLIND, 0, -1), 0);
    EXPECT_FLOAT_EQ(weapons.Slot(0)->damage, 0.18f);
    EXPECT_FALSE(weapons.Slot(0)->hasModel);
}

// Each type's answer to its contacts: on which step of contact (two reports
// a step) the projectile bursts; 0 for none within the four tried. Discs and
// grenades burst at the report that finds three bounces counted.
TEST(WeaponsContacts, EachTypeBurstsOnItsCountedContact)
{
    struct CASE {
        int type;
        int burstsOnContact;
    };
    const CASE cases[] = {
        {WEAPON_EMP, 1},          {WEAPON_ROCKET, 1},        {WEAPON_ENERGY_CHARGE, 1},
        {WEAPON_DEFORM_CHARGE, 1}, {WEAPON_DEATH_DISC, 3},    {WEAPON_MATTER_GRENADE, 3},
        {WEAPON_MINE, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        WEAPONS weapons;
        weapons.Load();
        INSTANCE model;
        int slot = weapons.Take(c.type, 0, -1);
        ASSERT_GE(slot, 0);
        // ImpactHandler finds the projectile by comparing instance addresses, so the slot must
        // point at the same model that is passed in below.
        weapons.Slot(slot)->instance = &model;
        ASSERT_TRUE(weapons.Launch(slot, VECTOR(0, 0, 2), 30));
        // Launch keeps a unit direction: (0, 0, 2) is stored with z = 1.
        EXPECT_FLOAT_EQ(weapons.Slot(slot)->direction.z, 1.0f);
        int burst = 0;
        for (int contact = 1; contact <= 4 && !burst; ++contact) {
            PHYSICS_CONTACT hit;
            hit.point = VECTOR(0, 0, float(contact));
            // Two reports in one step count once.
            weapons.ImpactHandler(&model, 0, &hit);
            weapons.ImpactHandler(&model, 0, &hit);
            // The state has to be read before Update, which turns an exploding slot into a free
            // one. A disc still flies after steps 1 and 2 and explodes in step 3, so burst becomes
            // 3 and ends the loop.
            if (weapons.Slot(slot)->state == PROJECTILE_EXPLODING) burst = contact;
            weapons.Update(1.0f / 60);
        }
        EXPECT_EQ(burst, c.burstsOnContact);
        if (burst) {
            EXPECT_EQ(weapons.Slot(slot)->state, PROJECTILE_FREE);
        }
    }
}

TEST(WeaponsContacts, AContactOnAnotherInstanceChangesNoSlot)
{
    WEAPONS weapons;
    weapons.Load();
    INSTANCE model, other;
    int slot = weapons.Take(WEAPON_ROCKET, 0, -1);
    weapons.Slot(slot)->instance = &model;
    weapons.Launch(slot, VECTOR(1, 0, 0), 10);
    PHYSICS_CONTACT hit;
    weapons.ImpactHandler(&other, 0, &hit);
    weapons.ImpactHandler(nullptr, 0, &hit);
    EXPECT_EQ(weapons.Slot(slot)->state, PROJECTILE_FLYING);
    EXPECT_EQ(weapons.Slot(slot)->contactCount, 0);
    // Reports that match no slot, even one with a null instance, are still counted.
    EXPECT_EQ(weapons.impacts, 2);
}

TEST(WeaponsFlight, ProjectilesEndByAgeAsTheirTypeSays)
{
    struct CASE {
        int type;
        float lastSecond; // still flying at this age, gone a moment later
    };
    const CASE cases[] = {{WEAPON_EMP, 20}, {WEAPON_ROCKET, 15}, {WEAPON_MINE, 9}, {WEAPON_DEFORM_CHARGE, 12}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        WEAPONS weapons;
        weapons.Load();
        int slot = weapons.Take(c.type, 0, -1);
        weapons.Launch(slot, VECTOR(0, 0, 1), 10);
        // One long step takes the projectile to just under its age limit, and the next crosses it:
        // a rocket goes from 14.99 to 15.01 seconds.
        weapons.Update(c.lastSecond - 0.01f);
        EXPECT_EQ(weapons.Slot(slot)->state, PROJECTILE_FLYING);
        weapons.Update(0.02f);
        EXPECT_EQ(weapons.Slot(slot)->state, PROJECTILE_FREE);
    }
}

TEST(WeaponsBlast, AttractFadesToTheEdgeAndNeverDividesByZero)
{
    struct CASE {
        VECTOR to;
        bool pushes;
        bool inner;
        float strength;
    };
    // With a radius of 6 and a strength of 10, k is 1 - distance / 6. At 4.5 it is 0.25, and twice
    // that gives 5; from k = 0.5 inwards the strength is full. Where nothing is pushed, out still
    // has length 1.
    const CASE cases[] = {
        {VECTOR(0, 0, 1), true, true, 10},    // inner half: the whole strength
        {VECTOR(4.5f, 0, 0), true, false, 5}, // k = 0.25: half of it
        {VECTOR(0, 6, 0), false, false, 1},   // the edge: nothing
        {VECTOR(0, 9, 0), false, false, 1},   // outside
        {VECTOR(0, 0, 0), true, true, 10},    // the same point: straight up
    };
    for (const CASE& c : cases) {
        VECTOR out;
        bool inner = false;
        EXPECT_EQ(AttractTowards(out, inner, VECTOR(0, 0, 0), c.to, 6, 10), c.pushes);
        EXPECT_EQ(inner, c.inner);
        EXPECT_FALSE(std::isnan(out.x) || std::isnan(out.y) || std::isnan(out.z));
        EXPECT_NEAR(out.Length(), c.strength, 1e-4f);
    }
    // A radius of 0 must be refused before the distance is divided by it.
    VECTOR out;
    bool inner = false;
    EXPECT_FALSE(AttractTowards(out, inner, VECTOR(0, 0, 0), VECTOR(1, 0, 0), 0, 10));
}

} // namespace
