// A level from a model bank file: the ground's collision mesh comes from the
// bank's spatial tree and its polygons name the bank's materials, so a ball
// dropped on either half meets that half's friction and bounce.
#include "render/BankTestSupport.h"

#include "physics/ConfigPhysics.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Instance.h"

#include <memory>
#include <vector>

namespace {

using namespace bank_test;

// Filled by the contact callback while the world steps. It is emptied in SetUp and before each
// drop, so a material met on one half cannot count for the other.
std::vector<MATERIAL*> Met;
void KeepMaterial(INSTANCE*, int, INSTANCE*, int, PHYSICS_CONTACT* contact) { Met.push_back(contact->material); }

class LevelBankTest : public BANK_TEST {
protected:
    void SetUp() override
    {
        BANK_TEST::SetUp();
        std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (root / "KESTRIX.INI").c_str());
        ConfigPhysics = new CONFIG_PHYSICS("Physics");
        PhysicsInit();
        Met.clear();
    }
    void TearDown() override
    {
        // Physics goes first because its objects point at the instances, which are freed next. The
        // test body has already shut physics down once by then, so this is a second call.
        PhysicsShutdown();
        instances.clear();
        delete ConfigPhysics;
        ConfigPhysics = nullptr;
        BANK_TEST::TearDown();
    }
    INSTANCE* Place(int entity, const VECTOR& at)
    {
        instances.push_back(std::make_unique<INSTANCE>());
        instances.back()->AddLOD(entity, 0);
        instances.back()->SetPos(at, 0);
        return instances.back().get();
    }
    // Held by pointer, so the addresses Place returns stay good when the vector grows.
    std::vector<std::unique_ptr<INSTANCE>> instances;
};

TEST_F(LevelBankTest, TheGroundsPolygonsNameTheBanksMaterials)
{
    MODEL_BANK spec;
    spec.materials = {PlainMaterial("Ice"), PlainMaterial("Rubber")};
    spec.materials[0].friction = 1;
    spec.materials[0].bounce = 0;
    spec.materials[1].friction = 5;
    spec.materials[1].bounce = 4;

    BANK_ENTITY ground;
    ground.name = "Ground";
    ground.type = BANK_BONE;
    ground.flags = 0x20; // static for physics
    ground.collision = 1;
    ground.tree.vertices = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}};
    // The two triangles share the diagonal x = z. The first covers x > z and names material 0, the
    // second covers z > x and names material 1; both indices count within the bank.
    ground.tree.polygons = {{{0, 2, 1}, 0, 0}, {{0, 3, 2}, 0, 1}};
    BuildOctree(ground.tree, 4, 1);

    BANK_ENTITY ball;
    ball.name = "Ball";
    ball.type = BANK_BONE;
    ball.collision = 2;
    ball.radius = 0.5f;
    ball.mass = 1;
    spec.entities = {ground, ball};

    ENTITY_BANK bank;
    bank.Load(Write(WriteModelBank(spec)).c_str(), false);
    bank.Build();
    PhysicsWorld.PhysicsContactCallback = KeepMaterial;
    PHYSICS_OBJECT* floor = PhysicsWorld.AddInstance(Place(bank.FindEntity("Ground"), VECTOR(0, 0, 0)));
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floor->bodies[0]->IsMesh());
    EXPECT_EQ(floor->bodies[0]->body, nullptr);

    const float x[2] = {2, -2};
    for (int half = 0; half < 2; ++half) {
        Met.clear();
        // The ball lands at (2, -2) or (-2, 2), about 2.8 from the diagonal, so with a radius of
        // 0.5 it touches one triangle only. Its lowest point starts 0.05 above the ground.
        PHYSICS_OBJECT* dropped = PhysicsWorld.AddInstance(Place(bank.FindEntity("Ball"), VECTOR(x[half], 0.55f, -x[half])));
        // A new body starts asleep; this push wakes it. At speed 1 it covers 0.1 in the update
        // below, more than the 0.05 gap.
        dropped->SetLinearVelocity(VECTOR(0, -1, 0), 0);
        PhysicsWorld.Update(0.1f);
        ASSERT_FALSE(Met.empty()) << half;
        // Polygon materials count from the bank's first one, so they are found in the global array
        // by adding firstMaterial.
        MATERIAL* expected = MaterialArray[bank.firstMaterial + half];
        for (MATERIAL* m : Met) EXPECT_EQ(m, expected) << half;
        EXPECT_EQ(expected->friction, half == 0 ? 1 : 5);
        PhysicsWorld.RemoveObject(dropped);
    }
    PhysicsShutdown(); // before the bank takes its tree away
    bank.Free();
}

} // namespace
