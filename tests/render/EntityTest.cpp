// Entities: defaults, records read from a bank block, name lookups, the box
// test against a view's camera, subtree drawing, release and the table.
#include "fixtures/SceneRecords.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Keyframe.h"
#include "render/Material.h"
#include "render/View.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Exercises ENTITY both as a hand-built object and as one parsed from bytes. Hand-built entities
// are heap objects filed in the global EntityArray and linked by slot numbers, which is how name
// searches and tree drawing get from parent to child. Parsed ones come from a written spec
// appended to a byte buffer and constructed at the offset the writer returned. EntityArray,
// CurrentView and ShadowPass outlive a test: the fixture resets the first two, and the drawing
// test puts the third back itself.
static_assert(!std::is_copy_constructible_v<ENTITY>, "a copy would share and free the owned blocks twice");

class EntityTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Tests do not delete what they file with Add; the table gives those entities up here.
        FreeEntities();
        // The view a test points this at is a local of the test body, already destroyed when
        // TearDown runs.
        CurrentView = nullptr;
    }

    // A new entity in EntityArray; its index.
    static int Add(ENTITY* entity)
    {
        // Add(1) makes one new slot and returns its number; child lists store that number, not a
        // pointer.
        int slot = EntityArray.Add(1);
        EntityArray[slot] = entity;
        return slot;
    }
    static ENTITY* Named(const char* name)
    {
        auto* e = new ENTITY();
        // strncpy zero-fills the rest of the field but writes no terminator when the text fills
        // it, so names passed here must be shorter than the field.
        std::strncpy(e->name, name, sizeof e->name);
        return e;
    }
    static void SetChildren(ENTITY* e, std::vector<int32_t> children)
    {
        e->childCount = int32_t(children.size());
        // The list comes from Malloc because the entity owns it and Release frees it. The old
        // pointer is overwritten, so use this on an entity that has no list yet.
        e->children = static_cast<int32_t*>(Malloc(int(children.size() * sizeof(int32_t))));
        std::memcpy(e->children, children.data(), children.size() * sizeof(int32_t));
    }
};

TEST_F(EntityTest, DefaultEntity)
{
    ENTITY e;
    EXPECT_STREQ(e.name, "User Entity");
    EXPECT_EQ(e.type, -1);
    EXPECT_EQ(e.childCount, 0);
    EXPECT_EQ(e.children, nullptr);
    EXPECT_EQ(e.trackCount, 0);
    EXPECT_EQ(e.tracks, nullptr);
    EXPECT_EQ(e.transform.kind, TRANSFORM::KIND_VECTORS);
    EXPECT_EQ(e.transform.vectors.scale.x, 1.0f);
    EXPECT_TRUE(e.IsLoaded());
    EXPECT_FALSE(e.IsTransparent());
    EXPECT_FALSE(e.HasGlow());
    // With no block there is nothing to read, and the constructor leaves the defaults in place.
    ENTITY fromNothing(nullptr, 0);
    EXPECT_STREQ(fromNothing.name, "User Entity");
}

TEST_F(EntityTest, RecordFieldsOfBothTransformKinds)
{
    fixtures::BYTES bytes;
    // Padding puts the records at non-zero offsets, so positions counted from the block and from
    // the record differ.
    bytes.PadTo(12);
    fixtures::ENTITY_SPEC spec;
    spec.name = "Gate";
    spec.flags = 0x1000122;
    spec.centre = {1, 2, 3};
    spec.radius = 4.5f;
    // Nine floats for the vector kind: position, rotation, then scale.
    spec.transform = {1, 2, 3, 0.1f, 0.2f, 0.3f, 2, 2, 2};
    spec.collision = 3;
    spec.mass = 7.5f;
    spec.boxMin = {-1, -2, -3};
    spec.boxMax = {1, 2, 5};
    for (int i = 0; i < 8; ++i) spec.corners.push_back({float(i), float(-i), 0.5f});
    fixtures::TRACK_SPEC track;
    track.channel = 1;
    track.keys = {{0, 0}, {2, 4}};
    spec.tracks = {track, track};
    uint32_t vectorsAt = fixtures::AppendEntity(bytes, spec);
    spec.transformKind = 1;
    // Twelve floats for the matrix kind: three axes, then the translation. The loader supplies the
    // fourth column, so the sixth float lands in m[6], the eighth in m[9] and the last in m[14],
    // with m[3] = 0 and m[15] = 1.
    spec.transform = {1, 0, 0, 0, 0, 1, 0, -1, 0, 7, 8, 9};
    spec.corners.clear();
    uint32_t matrixAt = fixtures::AppendEntity(bytes, spec);
    // Taken after both appends, so that pointer and size cover the finished buffer.
    BANK_BLOCK block = {bytes.data.data(), uint32_t(bytes.Size())};

    ENTITY e(&block, vectorsAt);
    EXPECT_STREQ(e.name, "Gate");
    EXPECT_EQ(e.flags, 0x1000122u);
    EXPECT_EQ(e.transform.kind, TRANSFORM::KIND_VECTORS);
    EXPECT_EQ(e.transform.vectors.position.z, 3.0f);
    EXPECT_EQ(e.transform.vectors.rotation.y, 0.2f);
    EXPECT_EQ(e.transform.vectors.scale.x, 2.0f);
    EXPECT_EQ(e.centre.z, 3.0f);
    EXPECT_EQ(e.sphereRadius, 4.5f);
    EXPECT_EQ(e.collisionType, 3);
    EXPECT_EQ(e.mass, 7.5f);
    // Extents are boxMax minus boxMin: 1 - (-1) = 2 in x and 5 - (-3) = 8 in z.
    EXPECT_EQ(e.extents.x, 2.0f);
    EXPECT_EQ(e.extents.z, 8.0f);
    EXPECT_EQ(e.bounds.corners[7].x, 7.0f);
    EXPECT_EQ(e.bounds.corners[7].y, -7.0f);
    ASSERT_EQ(e.trackCount, 2);
    EXPECT_EQ(e.tracks[1].channel, 1);
    EXPECT_EQ(e.tracks[1].LastTime(), 2.0f);

    ENTITY m(&block, matrixAt);
    EXPECT_EQ(m.transform.kind, TRANSFORM::KIND_MATRIX);
    EXPECT_EQ(m.transform.matrix.m[6], 1.0f);
    EXPECT_EQ(m.transform.matrix.m[9], -1.0f);
    EXPECT_EQ(m.transform.matrix.m[14], 9.0f);
    EXPECT_EQ(m.transform.matrix.m[15], 1.0f);
    EXPECT_EQ(m.transform.matrix.m[3], 0.0f);
    // The setters write the separate vectors, which a matrix transform does not have, so they stop
    // with an error.
    EXPECT_EQ(Fatal([&] { m.SetPos(VECTOR(1, 1, 1)); }), "Unable to SetPos");
    EXPECT_EQ(Fatal([&] { m.SetRot(VECTOR(1, 1, 1)); }), "Unable to SetRot");
}

TEST_F(EntityTest, DamagedRecordsAreFatal)
{
    fixtures::BYTES bytes;
    bytes.PadTo(4);
    fixtures::ENTITY_SPEC spec;
    spec.transformKind = 2;
    uint32_t badKind = fixtures::AppendEntity(bytes, spec);
    spec.transformKind = 0;
    spec.corners.assign(8, {0, 0, 0});
    fixtures::TRACK_SPEC track;
    track.keys = {{0, 0}, {1, 1}};
    spec.tracks = {track}; // read before the corners fail: freed, not leaked
    uint32_t cornersCut = fixtures::AppendEntity(bytes, spec);
    bytes.PatchU32(cornersCut + 68, 0x7FFFFFF0); // the corners lie past the end
    BANK_BLOCK block = {bytes.data.data(), uint32_t(bytes.Size())};
    EXPECT_EQ(Fatal([&] { ENTITY(&block, badKind); }), "Unknown transform type");
    EXPECT_EQ(Fatal([&] { ENTITY(&block, cornersCut); }), "Invalid bank data: entity corners");
    // Only 100 bytes remain from this offset, too few for the fixed part of a record, so the
    // failure comes before any field is used.
    EXPECT_EQ(Fatal([&] { ENTITY(&block, block.size - 100); }), "Invalid bank data: entity record");
}

TEST_F(EntityTest, FindChildSearchesDepthFirstByNameWithoutCase)
{
    ENTITY* root = Named("Root");
    int rootIndex = Add(root);
    ENTITY* arm = Named("Arm");
    int armIndex = Add(arm);
    ENTITY* hand = Named("Hand");
    int handIndex = Add(hand);
    ENTITY* longName = new ENTITY();
    // Leaves the name without a terminator, so comparisons have to stop at the field's size.
    std::memcpy(longName->name, "ABCDEFGHIJKLMNOP", 16); // all sixteen used
    int longIndex = Add(longName);
    ENTITY* otherHand = Named("hand");
    int otherIndex = Add(otherHand);
    SetChildren(root, {armIndex, longIndex, otherIndex});
    SetChildren(arm, {handIndex});

    EXPECT_EQ(root->FindChild("ROOT"), rootIndex);
    EXPECT_EQ(root->FindChild("HAND"), handIndex); // depth first: before the later "hand"
    // Only the first sixteen characters count, so the trailing "QRS" does not prevent the match.
    EXPECT_EQ(root->FindChild("abcdefghijklmnopQRS"), longIndex);
    EXPECT_EQ(root->FindChild("Foot"), -1);
    // The search covers the entity itself and what lies below it, never its parent.
    EXPECT_EQ(arm->FindChild("Root"), -1);

    SetChildren(hand, {rootIndex}); // a loop from a damaged file ends the search
    EXPECT_EQ(arm->FindChild("Nothing"), -1);
    // Drops hand's child list, which opens the loop again before the fixture empties the table.
    hand->Release();
}

TEST_F(EntityTest, BoxTestAgainstTheCurrentCamera)
{
    render_test::SCREEN_SIZE screen;
    render_test::NULL_CARD null;
    VIEW view;
    CAMERA camera;
    view.SetRenderTarget(0, 0);
    view.SetCamera(&camera);
    camera.Apply(&view);
    // IsVisible receives no view; it reaches the camera through this global.
    CurrentView = &view;

    INSTANCE instance;
    instance.nodes.Add(new PRS());
    struct CASE {
        const char* what;
        VECTOR min, max;
        bool alwaysVisible, visible;
    };
    // A box is rejected only when its corners all lie beyond the same plane. The wide box has no
    // corner in view, yet it stays visible because its corners are outside on opposite sides.
    const CASE cases[] = {
        {"ahead", {-1, -1, 5}, {1, 1, 6}, false, true},
        {"straddling the left plane", {-100, -1, 5}, {0, 1, 6}, false, true},
        {"wider than the view", {-100, -1, 5}, {100, 1, 6}, false, true},
        {"behind", {-1, -1, -6}, {1, 1, -5}, false, false},
        {"beyond the far plane", {-1, -1, 600}, {1, 1, 700}, false, false},
        {"all beyond the left plane", {-100, -1, 5}, {-50, 1, 6}, false, false},
        {"all above", {-1, 50, 5}, {1, 60, 6}, false, false},
        {"behind, but the instance is always visible", {-1, -1, -6}, {1, 1, -5}, true, true},
    };
    ENTITY e;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        e.bounds.Set(c.min, c.max);
        instance.flags = c.alwaysVisible ? INSTANCE_ALWAYS_VISIBLE : 0;
        EXPECT_EQ(e.IsVisible(&instance, 0), c.visible);
    }
    // The node's world matrix moves the box.
    e.bounds.Set(VECTOR(-1, -1, -6), VECTOR(1, 1, -5));
    instance.flags = 0;
    // Shifts the box from z -6..-5 to 14..15, turning the "behind" case into one ahead of the
    // camera.
    instance.nodes[0]->worldMatrix.Translation(VECTOR(0, 0, 20));
    EXPECT_TRUE(e.IsVisible(&instance, 0));
}

TEST_F(EntityTest, TransformMovesTheBoundsAndTheExtentsFollow)
{
    ENTITY e;
    e.bounds.Set(VECTOR(0, 0, 0), VECTOR(2, 1, 1));
    MATRIX turn;
    turn.RotationZ(PI / 2);
    // A quarter turn about z swaps the 2 by 1 sides to 1 by 2. The comparison allows a tolerance
    // because the sine and cosine of PI / 2 are rounded.
    e.Transform(turn);
    EXPECT_NEAR(e.extents.x, 1.0f, 1e-5f);
    EXPECT_NEAR(e.extents.y, 2.0f, 1e-5f);
    EXPECT_NEAR(e.extents.z, 1.0f, 1e-5f);
    EXPECT_EQ(e.extents.w, 1.0f);
}

// Stands in for a drawable entity: RenderTree's virtual call to Render appends the node number to
// a list that the test owns, so the list shows both which nodes were drawn and in what order.
class RECORDING_ENTITY : public ENTITY {
public:
    explicit RECORDING_ENTITY(std::vector<int>* drawn) : drawn(drawn) {}
    void Render(INSTANCE* instance, int node) override
    {
        (void)instance;
        drawn->push_back(node);
    }
    std::vector<int>* drawn;
};

TEST_F(EntityTest, RenderTreeSkipsHiddenAndUnseenSubtrees)
{
    // root(0) -> a(1) -> b(2), c(3)
    std::vector<int> drawn;
    auto* root = new RECORDING_ENTITY(&drawn);
    auto* a = new RECORDING_ENTITY(&drawn);
    auto* b = new RECORDING_ENTITY(&drawn);
    auto* c = new RECORDING_ENTITY(&drawn);
    Add(root);
    int ai = Add(a), bi = Add(b), ci = Add(c);
    SetChildren(root, {ai, ci});
    SetChildren(a, {bi});
    INSTANCE instance;
    // The instance needs one PRS for each entity in the tree, since nodes are matched to entities
    // by their depth-first number.
    for (int i = 0; i < 4; ++i) {
        instance.nodes.Add(new PRS());
        instance.nodes[i]->flags = PRS_VISIBLE;
    }

    struct CASE {
        const char* what;
        uint32_t flags[4];
        bool shadowPass;
        std::vector<int> drawn;
    };
    const CASE cases[] = {
        {"all drawn in node order", {PRS_VISIBLE, PRS_VISIBLE, PRS_VISIBLE, PRS_VISIBLE}, false, {0, 1, 2, 3}},
        {"a hidden node takes its subtree", {PRS_VISIBLE, PRS_VISIBLE | PRS_HIDDEN, PRS_VISIBLE, PRS_VISIBLE}, false, {0, 3}},
        {"an unseen node too", {PRS_VISIBLE, 0, PRS_VISIBLE, PRS_VISIBLE}, false, {0, 3}},
        {"the shadow pass draws unseen nodes", {PRS_VISIBLE, 0, 0, PRS_VISIBLE}, true, {0, 1, 2, 3}},
        {"but never hidden ones", {PRS_HIDDEN, 0, 0, 0}, true, {}},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        for (int i = 0; i < 4; ++i) instance.nodes[i]->flags = k.flags[i];
        ShadowPass = k.shadowPass;
        drawn.clear();
        int counter = 0;
        root->RenderTree(&instance, counter);
        // Reset before the expectations, so the global does not carry over into later cases or
        // tests.
        ShadowPass = false;
        EXPECT_EQ(drawn, k.drawn);
        // Skipped subtrees still advance the counter. With node 1 hidden, a and b use up 1 and 2,
        // so c is still matched with node 3; without that, later siblings would read the wrong
        // node's flags.
        EXPECT_EQ(counter, 4);
    }
}

TEST_F(EntityTest, ReleaseRunsTwiceWithoutHarmAndTheTableEmpties)
{
    ENTITY* e = Named("Owner");
    SetChildren(e, {1, 2, 3});
    e->streamDescriptor = static_cast<uint8_t*>(Malloc(int(STREAM_DESCRIPTOR_SIZE)));
    fixtures::BYTES bytes;
    bytes.PadTo(4);
    fixtures::TRACK_SPEC track;
    track.keys = {{0, 1}, {1, 2}};
    uint32_t at = fixtures::AppendTracks(bytes, {track});
    BANK_BLOCK block = {bytes.data.data(), uint32_t(bytes.Size())};
    e->tracks = ReadTracks(block, 1, at);
    e->trackCount = 1;
    e->flags = ENTITY_NODE_DRIVEN;
    // Setting a rotation by hand also clears ENTITY_NODE_DRIVEN, the only flag set here, which
    // leaves zero.
    e->SetRot(VECTOR(0, 1, 0));
    EXPECT_EQ(e->flags, 0u);
    int slot = Add(e);
    // A camera is filed as an entity too, so the table has to destroy derived types through the
    // base pointer.
    Add(new CAMERA());

    // Release clears each pointer and count along with the memory, which is what lets it run again
    // on the same entity.
    e->Release();
    EXPECT_EQ(e->children, nullptr);
    EXPECT_EQ(e->childCount, 0);
    EXPECT_EQ(e->tracks, nullptr);
    EXPECT_EQ(e->streamDescriptor, nullptr);
    EntityArray.DeleteRange(slot, 1); // Release again, then the destructor's
    EXPECT_EQ(EntityArray[slot], nullptr);

    // The table now holds one null slot and the camera; both must be accepted, and the array's own
    // storage goes as well. TearDown then repeats the call on an empty table.
    FreeEntities();
    EXPECT_EQ(EntityArray.count, 0);
    EXPECT_EQ(EntityArray.items, nullptr);
}

} // namespace
