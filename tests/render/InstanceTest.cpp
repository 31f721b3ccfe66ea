// Instances and their nodes: building from a hierarchy, subtrees, node
// transforms and matrices, levels of detail, lookups and appearance.
#include "core/FatalText.h"
#include "render/Entity.h"
#include "render/Instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An entity that reports itself transparent or glowing.
class LOOK : public ENTITY {
public:
    // The answers are fixed at construction, so a test can place each property on a chosen node
    // without needing materials.
    LOOK(bool transparent_, bool glow_) : transparent(transparent_), glow(glow_) {}
    bool IsTransparent() override { return transparent; }
    bool HasGlow() override { return glow; }
    bool transparent, glow;
};

class InstanceTest : public ::testing::Test {
protected:
    // Entities live in the global EntityArray and outlast a test unless freed here. An INSTANCE
    // local to the test body is already destroyed by then.
    void TearDown() override { FreeEntities(); }

    // Registers the entity in EntityArray and returns its slot. Child lists hold such slots, so
    // children have to be added before their parent.
    static int Add(ENTITY* entity, const char* name, std::vector<int32_t> children = {})
    {
        std::strncpy(entity->name, name, sizeof entity->name - 1);
        if (!children.empty()) {
            entity->childCount = int32_t(children.size());
            entity->children = static_cast<int32_t*>(Malloc(int(children.size() * sizeof(int32_t))));
            std::memcpy(entity->children, children.data(), children.size() * sizeof(int32_t));
        }
        int slot = EntityArray.Add(1);
        EntityArray[slot] = entity;
        return slot;
    }
    // Root A with children B and E; B with children C and D.
    int Tree()
    {
        // Leaves come first because B and A need their slots. From an empty array the slots are C
        // 0, D 1, E 2, B 3 and A 4, so node order A, B, C, D, E can't be mistaken for slot order.
        int c = Add(new ENTITY(), "C"), d = Add(new ENTITY(), "D"), e = Add(new ENTITY(), "E");
        int b = Add(new ENTITY(), "B", {c, d});
        return Add(new ENTITY(), "A", {b, e});
    }
    static std::vector<const char*> Names(const INSTANCE& instance)
    {
        std::vector<const char*> names;
        // A node holds only its entity's slot. The pointers returned are the entities' own name
        // buffers, valid until the entities are freed.
        for (int i = 0; i < instance.nodes.count; ++i) names.push_back(EntityArray[instance.nodes[i]->entity]->name);
        return names;
    }
};

TEST_F(InstanceTest, NodesFollowTheHierarchyDepthFirstAndSubtreesEndWhereTheyShould)
{
    INSTANCE instance;
    EXPECT_EQ(instance.flags, INSTANCE_NORMALISE_NORMALS);
    EXPECT_STREQ(instance.nodes.name, "INSTANCE::ChildPRS");
    EXPECT_STREQ(instance.lods.name, "INSTANCE::LOD");
    instance.AddLOD(Tree(), 0);
    std::vector<const char*> names = Names(instance);
    ASSERT_EQ(names.size(), 5u);
    const char* order[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(names[i], order[i]);
    // Only direct children count: C and D for B.
    EXPECT_EQ(instance.nodes[1]->children.count, 2);
    EXPECT_EQ(instance.currentLOD, 0);

    // The result is the index just past the subtree. B at 1 covers C at 2 and D at 3, so it
    // returns 4, which is E and stays visible.
    EXPECT_EQ(instance.HideNode(1), 4);
    const bool hidden[] = {false, true, true, true, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ((instance.nodes[i]->flags & PRS_HIDDEN) != 0, hidden[i]) << i;
    EXPECT_EQ(instance.ShowNode(0), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(instance.nodes[i]->flags & PRS_HIDDEN, 0u) << i;
    // E is a leaf and the last node, so the subtree is one node and the result equals the node
    // count. D, just before it, keeps animating.
    EXPECT_EQ(instance.StopAnimating(4), 5);
    EXPECT_EQ(instance.nodes[4]->flags & PRS_ANIMATING, 0u);
    EXPECT_NE(instance.nodes[3]->flags & PRS_ANIMATING, 0u);

    // The lookup ignores case: "d" finds D at node 3.
    EXPECT_EQ(instance.FindNode("d"), 3);
    EXPECT_EQ(instance.FindNode("Z"), -1);

    instance.gameTag = 7;
    instance.Clear();
    EXPECT_EQ(instance.nodes.count, 0);
    EXPECT_EQ(instance.lods.count, 0);
    EXPECT_EQ(instance.currentLOD, -1);
    EXPECT_EQ(instance.gameTag, 0);
}

// A child list that leads back to an ancestor must not build for ever.
TEST_F(InstanceTest, ACyclicHierarchyStopsBuilding)
{
    // A goes in without children because B's slot isn't known yet; the link back is written by
    // hand once B exists.
    int a = Add(new ENTITY(), "A");
    int b = Add(new ENTITY(), "B", {a});
    EntityArray[a]->childCount = 1;
    EntityArray[a]->children = static_cast<int32_t*>(Malloc(sizeof(int32_t)));
    EntityArray[a]->children[0] = b;
    INSTANCE instance;
    instance.AddLOD(a, 0);
    // The bound allows one node more than there are entities: with just A and B in the array, at
    // most three.
    EXPECT_LE(instance.nodes.count, EntityArray.count + 1);
    // Walking the subtree has to end as well, and may not run past the nodes that were built.
    EXPECT_LE(instance.HideNode(0), instance.nodes.count);
}

TEST_F(InstanceTest, FlagsComeFromWhatTheNodesEntitiesAre)
{
    // Each property sits on a different node, the glow and the emitter on children, so the
    // instance must gather its flags from the whole tree and not from the root alone.
    int glowing = Add(new LOOK(false, true), "Glow");
    auto* emitter = new ENTITY();
    emitter->type = ENTITY_EMITTER;
    int spray = Add(emitter, "Spray");
    int root = Add(new LOOK(true, false), "Root", {glowing, spray});
    INSTANCE instance;
    instance.AddLOD(root, 0);
    EXPECT_EQ(instance.flags & (INSTANCE_TRANSPARENT | INSTANCE_GLOW | INSTANCE_HAS_EMITTER),
              INSTANCE_TRANSPARENT | INSTANCE_GLOW | INSTANCE_HAS_EMITTER);

    // Rebuilding for a plain entity drops the transparency.
    instance.AddLOD(Add(new ENTITY(), "Plain"), 0);
    EXPECT_EQ(instance.flags & INSTANCE_TRANSPARENT, 0u);
    EXPECT_EQ(instance.nodes.count, 1);
}

TEST_F(InstanceTest, FurtherLevelsOfDetailGoBeforeEqualDistances)
{
    INSTANCE instance;
    instance.AddLOD(Add(new ENTITY(), "Near"), 0);
    int a = Add(new ENTITY(), "A"), b = Add(new ENTITY(), "B"), c = Add(new ENTITY(), "C");
    instance.AddLOD(a, 20);
    instance.AddLOD(b, 10);
    instance.AddLOD(c, 20);
    // Level 0 is "Near"; the -1 only fills its place, as the loop starts at 1. Distances are
    // stored squared, 10 as 100 and 20 as 400. C, added after A at the same 20, lands in front of
    // it.
    const int entities[] = {-1, b, c, a};
    const float squared[] = {0, 100, 400, 400};
    ASSERT_EQ(instance.lods.count, 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(instance.lods[i]->entity, entities[i]) << i;
        EXPECT_EQ(instance.lods[i]->distanceSquared, squared[i]) << i;
    }
    EXPECT_EQ(instance.nodes.count, 1) << "only distance 0 rebuilds the nodes";
}

TEST_F(InstanceTest, NodeTransformsAndGivenMatrices)
{
    INSTANCE instance;
    instance.AddLOD(Add(new ENTITY(), "Box"), 0);
    instance.SetPos(VECTOR(1, 2, 3), 0);
    instance.AddPos(VECTOR(1, 1, 1), 0);
    instance.SetRot(VECTOR(0.5f, 0, 0), 0);
    instance.AddRot(VECTOR(0.25f, 0, 0), 0);
    EXPECT_EQ(instance.GetPos(0).y, 3);
    // 0.5, 0.25 and their sum are exact in binary, so plain equality holds.
    EXPECT_EQ(instance.GetRot(0).x, 0.75f);

    MATRIX m;
    m.Translation(VECTOR(7, 8, 9));
    m.m[0] = 2;
    instance.SetMatrix(m, 0);
    EXPECT_TRUE(instance.IsMatrixDriven(0));
    EXPECT_NE(instance.nodes[0]->flags & PRS_DIRTY, 0u);
    EXPECT_EQ(instance.GetPos(0).z, 9) << "a given matrix's translation";
    EXPECT_EQ(instance.GetWorldMatrix(0).m[13], 8);
    // Passing true drops the translation but keeps the rest, here the 2 in m[0].
    MATRIX turned = instance.GetMatrix(0, true);
    EXPECT_EQ(turned.m[12], 0);
    EXPECT_EQ(turned.m[0], 2);

    // Setting the position hands the node back to its transform.
    instance.SetPos(VECTOR(0, 0, 1), 0);
    EXPECT_FALSE(instance.IsMatrixDriven(0));
    EXPECT_EQ(instance.GetPos(0).z, 1);

    // A node whose transform itself is of matrix kind differs from one driven through SetMatrix:
    // SetPos does not take it back but ends in a fatal error, as do the other calls below.
    instance.nodes[0]->transform.kind = TRANSFORM::KIND_MATRIX;
    EXPECT_EQ(Fatal([&] { instance.SetPos(VECTOR(), 0); }), "Unable to SetPos");
    EXPECT_EQ(Fatal([&] { instance.SetRot(VECTOR(), 0); }), "Unable to SetRot");
    EXPECT_EQ(Fatal([&] { instance.SetScale(VECTOR(), 0); }), "Unable to SetScale");
    EXPECT_EQ(Fatal([&] { instance.GetRot(0); }), "Unable to GetRot");
}

TEST_F(InstanceTest, ColourAndFadeRange)
{
    INSTANCE instance;
    EXPECT_EQ(instance.GetColour().a, 1);
    // This is the largest finite float, so by default the fade's far end lies beyond any real
    // distance.
    EXPECT_EQ(instance.fadeFarSquared, 3.4028235e38f);
    // The bytes run alpha, red, green, blue, and each is divided by 255: 0x80 gives 128 / 255.
    instance.SetColour(0x80FF3300);
    COLOUR c = instance.GetColour();
    EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.g, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0);
    // The range is given in plain distances but kept squared: 3 becomes 9 and 5 becomes 25.
    instance.SetFadeRange(3, 5);
    EXPECT_EQ(instance.fadeNearSquared, 9);
    EXPECT_EQ(instance.fadeFarSquared, 25);
}

} // namespace
