// Gates: passing in order and out of order, alternatives of one number,
// the level without gates, and the fatal theme checks.
#include "tests/core/FatalText.h"
#include "game/level/Gate.h"
#include "render/Entity.h"
#include "render/Instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds named objects and a gate list over them, and counts the list's announcements. It owns the
// instances and remembers the entity indices, so both outlast the list's use of them.
struct GATE_FIXTURE : ::testing::Test {
    std::vector<int> entities;
    std::vector<std::unique_ptr<INSTANCE>> instances;
    GATE_LIST list;
    int announced = 0;

    void SetUp() override
    {
        // The lambda captures nothing; it reaches the fixture through the context pointer set on
        // the next line.
        list.announce = [](void* self) { ++static_cast<GATE_FIXTURE*>(self)->announced; };
        list.announceContext = this;
    }
    ~GATE_FIXTURE() override
    {
        // Users go before what they use: the list, then the instances, then the entities their
        // LODs refer to.
        list.Free();
        instances.clear();
        for (int e : entities) EntityArray.DeleteRange(e, 1);
    }
    INSTANCE* Object(const char* name, const VECTOR& at = VECTOR(1, 2, 3))
    {
        auto* entity = new ENTITY();
        // The name belongs to the entity, so the list has to reach it through the instance's LOD.
        std::strncpy(entity->name, name, sizeof entity->name - 1);
        int index = EntityArray.Add(1);
        EntityArray[index] = entity;
        entities.push_back(index);
        instances.push_back(std::make_unique<INSTANCE>());
        INSTANCE* instance = instances.back().get();
        instance->AddLOD(index, 0);
        instance->SetPos(at, 0);
        return instance;
    }
};

TEST_F(GATE_FIXTURE, GatesCountOnlyInOrderAndANumberSwitchesOffTogether)
{
    // Case and zero padding do not matter: "gate02" and "GATE02" are both number 2, and "GATE3" is
    // number 3. A name such as ROCK is refused with null.
    INSTANCE* g1 = Object("GATE01");
    INSTANCE* g2a = Object("gate02");
    INSTANCE* g2b = Object("GATE02");
    INSTANCE* g3 = Object("GATE3");
    EXPECT_EQ(list.Add(Object("ROCK")), nullptr);
    for (INSTANCE* g : {g1, g2a, g2b, g3}) ASSERT_NE(list.Add(g), nullptr);
    EXPECT_EQ(list.Find(g3)->number, 3);

    EXPECT_FALSE(list.ImpactHandler(g2a, "GATE")); // out of order
    EXPECT_FALSE(list.ImpactHandler(g1, "ROCK"));  // not a gate surface
    EXPECT_TRUE(list.ImpactHandler(g1, "GATE"));
    EXPECT_FALSE(list.ImpactHandler(g1, "GATE")); // already passed
    EXPECT_TRUE(list.ImpactHandler(g2b, "GATE"));
    // Passing one gate of a number activates its twin too, but only the gate that was hit is
    // marked as the player's.
    EXPECT_TRUE(list.Find(g2a)->activated);
    EXPECT_FALSE(list.Find(g2a)->activatedByPlayer);
    EXPECT_TRUE(list.Find(g2b)->activatedByPlayer);
    EXPECT_FALSE(list.ImpactHandler(g2a, "GATE")); // the alternative counts once
    // One announcement for number 1 and one for number 2; the refused hits made none.
    EXPECT_EQ(announced, 2);
    EXPECT_FALSE(list.AllActivated());
    EXPECT_TRUE(list.ImpactHandler(g3, "GATE"));
    EXPECT_TRUE(list.AllActivated());
    EXPECT_EQ(list.nextExpected, 4);

    list.Reset();
    EXPECT_EQ(list.nextExpected, 1);
    EXPECT_FALSE(list.Find(g1)->activated);
}

TEST_F(GATE_FIXTURE, NoGatesIsDoneAndGateZeroNeverIs)
{
    EXPECT_TRUE(list.AllActivated());
    // A name without digits gives number 0. Counting starts at 1, so this gate's turn never comes
    // and the list stays unfinished.
    INSTANCE* g0 = Object("GATE");
    list.Add(g0);
    EXPECT_EQ(list.Find(g0)->number, 0);
    EXPECT_FALSE(list.ImpactHandler(g0, "GATE"));
    EXPECT_FALSE(list.AllActivated());
}

TEST_F(GATE_FIXTURE, UnknownThemesAreRefusedAtSetUpAndNeverInsideTheStep)
{
    INSTANCE* g1 = Object("GATE01");
    list.Add(g1);
    list.theme = 8; // the last theme with gate models: its gates switch off
    EXPECT_EQ(Fatal([&] { EXPECT_TRUE(list.ImpactHandler(g1, "GATE")); }), "(nothing thrown)");
    list.theme = 9;
    // The gate added above matters here: the error comes from the gate's own reset, which the
    // list's Reset reaches.
    EXPECT_EQ(Fatal([&] { list.Reset(); }), "GATE::Reset, unknown game enum");
}

} // namespace
