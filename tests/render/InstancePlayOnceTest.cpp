// An instance of a mesh from a bank takes the object's play-once settings;
// mode 1 starts every node still.
#include "BankTestSupport.h"

#include "render/Instance.h"

namespace {

using namespace bank_test;

class InstancePlayOnceTest : public BANK_TEST {};

TEST_F(InstancePlayOnceTest, ARootObjectsPlayOnceModeComesAlong)
{
    // Mode 2 is the contrast to mode 1: the same bank is built for both, so a difference in the
    // nodes' flags can only come from the mode.
    for (uint8_t mode : {uint8_t(1), uint8_t(2)}) {
        MODEL_BANK spec;
        spec.materials = {PlainMaterial("Plain")};
        BANK_ENTITY quad;
        quad.name = "Door";
        quad.type = BANK_OBJECT;
        quad.mesh = QuadMesh(BANK_FVF_XYZ);
        quad.mesh.subMeshes = {{0, 0, 3, {}, 0}};
        quad.mesh.playOnceMode = mode;
        quad.mesh.playOnceFlags = 0x21;
        // Children are indices into spec.entities, so 1 is the hinge and an instance of the door
        // has two nodes.
        quad.children = {1};
        BANK_ENTITY hinge;
        hinge.name = "Hinge";
        hinge.type = BANK_BONE;
        spec.entities = {quad, hinge};

        ENTITY_BANK bank;
        bank.Load(Write(WriteModelBank(spec)).c_str(), false);
        bank.Build();
        {
            // The inner block destroys the instance before bank.Free() runs.
            INSTANCE instance;
            instance.AddLOD(bank.FindEntity("Door"), 0);
            ASSERT_EQ(instance.nodes.count, 2);
            EXPECT_EQ(instance.playOnceMode, mode);
            EXPECT_EQ(instance.playOnceFlags, 0x21);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ((instance.nodes[i]->flags & PRS_ANIMATING) != 0, mode != 1) << int(mode) << " node " << i;

            // A bone root is no object: no play-once.
            instance.AddLOD(bank.FindEntity("Hinge"), 0);
            // The instance still held the door's mode from the first AddLOD, so a zero here shows
            // that the rebuild resets it.
            EXPECT_EQ(instance.playOnceMode, 0);
        }
        bank.Free();
    }
}

} // namespace
