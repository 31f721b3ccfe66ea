// The ball's pieces over a small ball model loaded on two null cards: which
// sub-meshes become pieces, dents by strength on every card, one hard hit a
// frame, the burst, the wobble and the mend, the break-up, and the shared
// model left as it was loaded.
#include "tests/game/player/PlayerTestHost.h"
#include "core/Config.h"
#include "game/player/XorbPieces.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/BankTestSupport.h"
#include "render/RenderTestSupport.h"
#include "render/VBuffer.h"
#include "render/model/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace bank_test;
using player_test::FAKE_HOST;

constexpr int ROWS = 12, COLUMNS = 16;
constexpr float PI = std::numbers::pi_v<float>;
constexpr int CARDS = 2;

// A unit sphere of shared vertices, normals outwards.
BANK_MESH SphereMesh()
{
    BANK_MESH mesh;
    mesh.format = BANK_FVF_XYZ | BANK_FVF_NORMAL;
    for (int i = 0; i <= ROWS; ++i)
        for (int j = 0; j <= COLUMNS; ++j) {
            float theta = PI * float(i) / ROWS, phi = 2 * PI * float(j) / COLUMNS;
            float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
            mesh.AddVertex({x, y, z, x, y, z});
        }
    for (int i = 0; i < ROWS; ++i)
        for (int j = 0; j < COLUMNS; ++j) {
            uint16_t a = uint16_t(i * (COLUMNS + 1) + j), b = uint16_t(a + 1), c = uint16_t(a + COLUMNS + 1),
                     d = uint16_t(c + 1);
            for (uint16_t k : {a, b, d, a, d, c}) mesh.indices.push_back(k);
        }
    mesh.subMeshes = {{0, 0, uint16_t(mesh.indices.size()), {}, 0}};
    return mesh;
}

// A square plate over the sphere at direction (x, y, z), its normals
// pointing nowhere in particular.
BANK_ENTITY Plate(const char* name, float x, float y, float z)
{
    BANK_ENTITY e;
    e.name = name;
    e.mesh.format = BANK_FVF_XYZ | BANK_FVF_NORMAL;
    const float corners[4][2] = {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}};
    // The plate's plane: two axes across the direction.
    float ax[3] = {-z, 0, x}, ay[3] = {0, 1, 0};
    if (std::fabs(y) > 0.9f) ax[0] = 1, ax[1] = 0, ax[2] = 0, ay[0] = 0, ay[1] = 0, ay[2] = 1;
    for (const auto& c : corners)
        e.mesh.AddVertex({1.05f * x + c[0] * ax[0] + c[1] * ay[0], 1.05f * y + c[0] * ax[1] + c[1] * ay[1],
                          1.05f * z + c[0] * ax[2] + c[1] * ay[2], 0, 0, 1});
    e.mesh.indices = {0, 1, 2, 0, 2, 3};
    e.mesh.subMeshes = {{0, 0, 6, {}, 0}};
    // Its box as the model stores it: the low face, then the high one, each
    // from (low x, high z) round to (low x, low z).
    e.hasCorners = true;
    for (int k = 0; k < 8; ++k) {
        bool top = k >= 4, highX = k % 4 == 1 || k % 4 == 2, highZ = k % 4 < 2;
        float s = highX ? 0.25f : -0.25f, t = top ? 0.25f : -0.25f, u = highZ ? 0.05f : -0.05f;
        e.corners[size_t(k)] = {1.05f * x + s, 1.05f * y + t, 1.05f * z + u};
    }
    e.flags = ENTITY_STATIC;
    e.collision = COLLISION_NONE;
    e.mass = 10.0f;
    return e;
}

// The core with plates numbered 01, 02 and 04.
MODEL_BANK BallBank()
{
    MODEL_BANK bank;
    bank.materials = {PlainMaterial("Shell")};
    BANK_ENTITY core;
    core.name = "Core";
    core.mesh = SphereMesh();
    core.collision = COLLISION_SPHERE;
    core.radius = 1.0f;
    core.mass = 1.0f;
    core.children = {1, 2, 3};
    core.subtreeCount = 4;
    bank.entities = {core, Plate("Part01", 0, 1, 0), Plate("Part02", 1, 0, 0), Plate("Part04", 0, 0, 1)};
    return bank;
}

// The mesh's vertex positions (or normals) on a card.
std::vector<VECTOR> Positions(int card, const OBJECT* mesh, bool normals = false)
{
    VERTEX_BUFFER* buffer = VideoCards[card]->VBufferArray[mesh->vertexBufferSlot];
    uint8_t* data = nullptr;
    buffer->Lock(&data, nullptr);
    std::vector<VECTOR> out;
    for (int i = 0; i < buffer->GetCapacity(); ++i) out.push_back(normals ? buffer->GetNormal(i) : buffer->GetPosition(i));
    buffer->Unlock();
    return out;
}

float Distance(const VECTOR& a, const VECTOR& b) { return (a - b).Length(); }

class XorbPiecesTest : public BANK_TEST {
protected:
    void SetUp() override
    {
        BANK_TEST::SetUp();
        script.adapters.push_back(platform::NULL_ADAPTER());
        second = new VIDEO_CARD(1);
        render_test::CreateBareDevice(second);
        second->ReadRenderState();
        // The two shared slots a card's start-up takes, so that the bank's
        // buffers get the same slots on both cards.
        second->VBufferArray.Add(card->VBufferArray.count);
        VideoCards[1] = second;
        ConfigPhysics = new CONFIG_PHYSICS("Physics");
        PhysicsInit();
        bank.Load(Write(WriteModelBank(BallBank())).c_str(), false);
        bank.Build();
        player.host = &game;
        player.number = 0;
        player.ball.AddLOD(bank.firstEntity, 0);
        core = dynamic_cast<OBJECT*>(EntityArray[bank.firstEntity]);
        ASSERT_NE(core, nullptr);
        loaded = Positions(0, core);
        for (int p = 1; p <= 3; ++p) plates.push_back(Positions(0, Mesh(p)));
    }
    void TearDown() override
    {
        player.pieces.Clear();
        player.ball.Clear();
        PhysicsShutdown();
        delete ConfigPhysics;
        ConfigPhysics = nullptr;
        bank.Free();
        VideoCards[1] = nullptr;
        delete second;
        BANK_TEST::TearDown();
    }
    OBJECT* Mesh(int entity) const { return dynamic_cast<OBJECT*>(EntityArray[bank.firstEntity + entity]); }
    XORB_PIECES& Pieces() { return player.pieces; }
    void Hit(const VECTOR& point, float speed)
    {
        PHYSICS_CONTACT contact;
        contact.point = point;
        contact.normalVelocity = VECTOR(0, -speed, 0);
        Pieces().QueueImpact(&player, &contact);
    }
    // Every main-mesh vertex on every card is where the function says.
    template <typename EXPECTED>
    void ExpectMainMesh(EXPECTED expected, const char* what)
    {
        for (int card = 0; card < CARDS; ++card) {
            std::vector<VECTOR> now = Positions(card, core);
            ASSERT_EQ(now.size(), loaded.size());
            for (size_t k = 0; k < now.size(); ++k)
                ASSERT_LT(Distance(now[k], expected(k)), 1e-4f) << what << ", card " << card << ", vertex " << k;
        }
    }

    VIDEO_CARD* second = nullptr;
    ENTITY_BANK bank;
    FAKE_HOST game;
    PLAYER player;
    OBJECT* core = nullptr;
    std::vector<VECTOR> loaded;
    std::vector<std::vector<VECTOR>> plates;
};

TEST_F(XorbPiecesTest, NumberedSubMeshesWithoutAGapBecomePiecesLitAsOneSphere)
{
    // Turned and moved: the normals still come out of the ball's centre in
    // the model's own space.
    player.ball.SetPos(VECTOR(3, 1, 0), 0);
    player.ball.SetRot(VECTOR(0, 1.0f, 0.5f), 0);
    Pieces().Build(&player.ball);
    ASSERT_EQ(Pieces().pieces.count, 2); // 01 and 02; 04 follows a gap
    EXPECT_EQ(Pieces().pieces[0]->node, player.ball.FindNode("PART01"));
    EXPECT_EQ(Pieces().pieces[1]->node, player.ball.FindNode("Part02"));
    EXPECT_EQ(Pieces().savedPositions.size(), loaded.size());
    for (int card = 0; card < CARDS; ++card) {
        std::vector<VECTOR> p = Positions(card, Mesh(1)), n = Positions(card, Mesh(1), true);
        for (size_t k = 0; k < p.size(); ++k) EXPECT_LT(Distance(n[k], p[k].GetNormalised()), 1e-4f) << card;
    }
    EXPECT_LT(Distance(Pieces().pieces[0]->centre, VECTOR(0, 1.05f, 0)), 1e-5f);

    // A ball of one node has nothing to shed, and nothing to restore.
    INSTANCE lone;
    lone.AddLOD(bank.firstEntity + 1, 0);
    XORB_PIECES none;
    none.Build(&lone);
    EXPECT_EQ(none.pieces.count, 0);
    EXPECT_TRUE(none.savedPositions.empty());
    none.SetState(&player, PIECES_BURST);
    none.SetState(&player, PIECES_WOBBLE);
    none.SetState(&player, PIECES_MEND);
    none.ReattachAll();
    std::vector<VECTOR> plate = Positions(0, Mesh(1));
    for (size_t k = 0; k < plate.size(); ++k) EXPECT_EQ(Distance(plate[k], plates[0][k]), 0.0f);
}

TEST_F(XorbPiecesTest, DentsReachAndDepthFollowTheStrengthOnEveryCard)
{
    Pieces().Build(&player.ball);
    struct CASE {
        float strength, radius, depth;
    };
    const CASE cases[] = {{10, 0.5f, 0.1f}, {20, 0.75f, 0.2f}, {800, 0.75f, 0.25f}, {0, 0.5f, 0.1f}};
    const VECTOR top(0, 1, 0);
    for (const CASE& c : cases) {
        Pieces().ReattachAll();
        Pieces().Dent(&player, &player.ball, 0, top, c.strength);
        ExpectMainMesh(
            [&](size_t k) {
                float d = Distance(loaded[k], top);
                if (d >= c.radius) return loaded[k];
                VECTOR n = loaded[k].GetNormalised();
                return loaded[k] - n * (c.depth * std::cos(d / c.radius * PI / 2));
            },
            "dent");
        EXPECT_NEAR(Positions(1, core)[0].y, 1 - c.depth, 1e-5f) << c.strength; // the pole goes in all the way
    }
    // A vertex exactly at the reach stays.
    Pieces().ReattachAll();
    Pieces().Dent(&player, &player.ball, 0, VECTOR(0.5f, 1, 0), 10);
    EXPECT_EQ(Positions(0, core)[0].y, 1.0f);
    // The point is in the world: a moved ball is dented where it was hit.
    Pieces().ReattachAll();
    player.ball.SetPos(VECTOR(5, 0, 0), 0);
    player.ball.UpdateMatrices();
    Pieces().Dent(&player, &player.ball, 0, VECTOR(5, 1, 0), 10);
    EXPECT_NEAR(Positions(0, core)[0].y, 0.9f, 1e-5f);
}

TEST_F(XorbPiecesTest, OneHardHitAFrameKnocksItsPieceOffAndDentsTheBallUnderIt)
{
    Pieces().Build(&player.ball);
    XORB_PIECE& top = *Pieces().pieces[0];
    MATRIX plateWorld = player.ball.GetWorldMatrix(top.node);
    Hit(VECTOR(0, 1.1f, 0), 20);
    Hit(VECTOR(0.1f, 1.1f, 0), 30);
    Hit(VECTOR(1.1f, 0, 0), 20);
    ASSERT_EQ(Pieces().impacts.size(), 3u);

    Pieces().ProcessImpacts(0.1f);
    EXPECT_EQ(Pieces().impacts.size(), 2u);
    EXPECT_FALSE(top.attached);
    EXPECT_TRUE(Pieces().pieces[1]->attached);
    EXPECT_NE(player.ball.nodes[top.node]->flags & PRS_HIDDEN, 0u);
    EXPECT_EQ(game.sparkParents, std::vector<INSTANCE*>{nullptr}); // where it left, not riding along
    PHYSICS_OBJECT* body = PhysicsWorld.FindObject(&top.instance);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->collisionMask, 1u);
    EXPECT_NEAR(body->GetMass(0), 10.0f, 1e-4f);
    EXPECT_EQ(Mesh(1)->collisionType, COLLISION_BOX);
    // The flying piece sits exactly where the plate was.
    std::vector<VECTOR> moved = Positions(0, Mesh(1));
    MATRIX flying = top.instance.GetWorldMatrix(0);
    for (size_t k = 0; k < moved.size(); ++k) {
        VECTOR was = plates[0][k], now = moved[k];
        plateWorld.Transform(was, was);
        flying.Transform(now, now);
        EXPECT_LT(Distance(was, now), 1e-4f) << k;
    }
    // Dented as hard as the hit, under the piece's centre.
    EXPECT_NEAR(Positions(1, core)[0].y, 1 - 0.2f * std::cos(0.05f / 0.75f * PI / 2), 1e-4f);

    // A piece that is off already takes no more hits; the queued one for it
    // leaves it where it flies.
    Hit(VECTOR(0, 1.1f, 0), 50);
    EXPECT_EQ(Pieces().impacts.size(), 2u);

    Pieces().ReattachAll();
    EXPECT_TRUE(top.attached);
    EXPECT_EQ(player.ball.nodes[top.node]->flags & PRS_HIDDEN, 0u);
    EXPECT_EQ(PhysicsWorld.FindObject(&top.instance), nullptr);
    EXPECT_EQ(Mesh(1)->collisionType, COLLISION_NONE);
    EXPECT_EQ(Mesh(1)->flags & ENTITY_STATIC, ENTITY_STATIC);
    std::vector<VECTOR> back = Positions(0, Mesh(1));
    for (size_t k = 0; k < back.size(); ++k) EXPECT_LT(Distance(back[k], plates[0][k]), 1e-5f);
    ExpectMainMesh([&](size_t k) { return loaded[k]; }, "reattached");
}

TEST_F(XorbPiecesTest, APieceFliesInTheBoxItsModelStores)
{
    // The top plate's box turned by 30 degrees about y, as a model may store
    // it: 0.6 along its own x, 0.1 high and 0.4 along its own z.
    const float turn = PI / 6, c = std::cos(turn), s = std::sin(turn);
    const VECTOR ownX(c, 0, -s), ownY(0, 1, 0), ownZ(s, 0, c), middle(0, 1.05f, 0);
    VECTOR corners[8];
    for (int k = 0; k < 8; ++k) {
        bool top = k >= 4, highX = k % 4 == 1 || k % 4 == 2, highZ = k % 4 < 2;
        corners[k] = middle + ownX * (highX ? 0.3f : -0.3f) + ownY * (top ? 0.05f : -0.05f) +
                     ownZ * (highZ ? 0.2f : -0.2f);
    }
    Mesh(1)->bounds.SetCorners(corners);
    // The side plate's box is flat, without an edge across the plate: no
    // frame to turn by.
    VECTOR flat[8];
    for (int k = 0; k < 8; ++k)
        flat[k] = VECTOR(1.05f, k >= 4 ? 0.25f : -0.25f, k % 4 < 2 ? 0.25f : -0.25f);
    Mesh(2)->bounds.SetCorners(flat);
    Pieces().Build(&player.ball);
    XORB_PIECE& piece = *Pieces().pieces[0];
    MATRIX plateWorld = player.ball.GetWorldMatrix(piece.node);
    piece.Detach(&player, middle, 0, 0, false);
    ASSERT_FALSE(piece.attached);

    // Off the ball it keeps the turn: its own axes are the box's edges,
    // reversed, the last first; its body's box is the plate's, not a box
    // round the turned one.
    MATRIX flying = piece.instance.GetWorldMatrix(0);
    const VECTOR rows[3] = {ownZ * -1.0f, ownY * -1.0f, ownX * -1.0f};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(flying.m[r * 4 + k], (&rows[r].x)[k], 1e-5f) << r << k;
    EXPECT_NEAR(Mesh(1)->extents.x, 0.4f, 1e-5f);
    EXPECT_NEAR(Mesh(1)->extents.y, 0.1f, 1e-5f);
    EXPECT_NEAR(Mesh(1)->extents.z, 0.6f, 1e-5f);
    // Each corner of a flying plate stands where it stood on the ball.
    auto expectWhereItWas = [&](int p, MATRIX onBall, MATRIX inFlight) {
        std::vector<VECTOR> moved = Positions(0, Mesh(p + 1));
        for (size_t k = 0; k < moved.size(); ++k) {
            VECTOR was = plates[size_t(p)][k], now = moved[k];
            onBall.Transform(was, was);
            inFlight.Transform(now, now);
            EXPECT_LT(Distance(was, now), 1e-4f) << p << " " << k;
        }
    };
    expectWhereItWas(0, plateWorld, flying);

    // A flat box's piece flies along the model's axes, where the plate was.
    XORB_PIECE& side = *Pieces().pieces[1];
    MATRIX sideWorld = player.ball.GetWorldMatrix(side.node);
    side.Detach(&player, VECTOR(1.05f, 0, 0), 0, 0, false);
    ASSERT_FALSE(side.attached);
    expectWhereItWas(1, sideWorld, side.instance.GetWorldMatrix(0));

    Pieces().ReattachAll();
    for (int p = 0; p < 2; ++p) {
        std::vector<VECTOR> back = Positions(0, Mesh(p + 1));
        for (size_t k = 0; k < back.size(); ++k) EXPECT_LT(Distance(back[k], plates[size_t(p)][k]), 1e-5f) << p;
    }
}

TEST_F(XorbPiecesTest, TheBurstShedsTheWobbleRipplesFromTheSavedShellAndTheMendBringsOnlyTheBurstsBack)
{
    Pieces().Build(&player.ball);
    Hit(VECTOR(1.1f, 0, 0), 20); // piece 2 off by a hit
    Pieces().ProcessImpacts(0.1f);
    game.sparkParents.clear();

    Pieces().SetState(&player, PIECES_BURST);
    EXPECT_FALSE(Pieces().pieces[0]->attached);
    EXPECT_TRUE(Pieces().pieces[0]->detachedByEffect);
    EXPECT_FALSE(Pieces().pieces[1]->detachedByEffect);
    EXPECT_EQ(game.sparkParents, std::vector<INSTANCE*>{&player.ball}); // riding on the ball
    EXPECT_EQ(Pieces().vertexCount, int(loaded.size()));

    // Two pieces count the wobble twice a frame; each ripple step is drawn
    // afresh from the saved shell.
    const int n = int(loaded.size());
    for (int frame = 1, steps = 0; frame <= 6; ++frame) {
        Pieces().SetState(&player, PIECES_WOBBLE);
        int phase = Pieces().wobblePhase;
        EXPECT_EQ(phase, 2 * frame / 5) << frame; // a step at every fifth count
        if (phase == steps) continue;
        steps = phase;
        ExpectMainMesh(
            [&](size_t k) {
                int j = (phase + int(k)) % (n + 1);
                return Pieces().savedPositions[k] -
                       loaded[k].GetNormalised() * (0.25f * std::cos(float(j) * 0.25f * PI / 2));
            },
            "ripple");
    }

    Pieces().SetState(&player, PIECES_MEND);
    EXPECT_TRUE(Pieces().pieces[0]->attached);
    EXPECT_FALSE(Pieces().pieces[0]->detachedByEffect);
    EXPECT_FALSE(Pieces().pieces[1]->attached); // knocked off by a hit: stays off
    ExpectMainMesh([&](size_t k) { return loaded[k]; }, "mended");
}

TEST_F(XorbPiecesTest, TheBreakUpShedsEverythingAndHidesTheBall)
{
    game.state = GAME_STATE_PLAY;
    Pieces().Build(&player.ball);
    player.state = PLAYER_ROLLING;
    player.SetAnimState(PLAYER_LOST);
    EXPECT_EQ(game.breakUpWaves, std::vector<INSTANCE*>{&player.ball});
    EXPECT_EQ(player.BallAlpha(true), 1.0f);
    Pieces().Explode(&player);
    EXPECT_FALSE(Pieces().AnyAttached());
    EXPECT_EQ(game.sparkParents.size(), 2u);
    EXPECT_EQ(player.BallAlpha(true), 0.0f);
    // Two full dents under each: the second measured from where the first
    // left the shell.
    float once = 1 - 0.25f * std::cos(0.05f / 0.75f * PI / 2);
    float twice = once - 0.25f * std::cos((1.05f - once) / 0.75f * PI / 2);
    EXPECT_NEAR(Positions(0, core)[0].y, twice, 1e-4f);
    Pieces().ReattachAll();
    EXPECT_EQ(player.BallAlpha(true), 1.0f);
}

TEST_F(XorbPiecesTest, ClearingLeavesTheSharedModelAsItWasLoaded)
{
    Pieces().Build(&player.ball);
    VECTOR centre = Pieces().pieces[0]->centre;
    Hit(VECTOR(1.1f, 0, 0), 90); // still waiting when the level goes
    Pieces().SetState(&player, PIECES_BURST);
    ASSERT_EQ(Pieces().impacts.size(), 1u);
    Pieces().Clear();
    EXPECT_EQ(Pieces().pieces.count, 0);
    EXPECT_TRUE(Pieces().impacts.empty());
    EXPECT_EQ(Mesh(1)->collisionType, COLLISION_NONE);
    EXPECT_EQ(Mesh(2)->flags & ENTITY_STATIC, ENTITY_STATIC);
    for (int p = 0; p < 2; ++p) {
        std::vector<VECTOR> now = Positions(1, Mesh(p + 1));
        for (size_t k = 0; k < now.size(); ++k) EXPECT_LT(Distance(now[k], plates[size_t(p)][k]), 1e-5f);
    }
    ExpectMainMesh([&](size_t k) { return loaded[k]; }, "cleared");
    // Built again over the same model: the same pieces in the same places.
    Pieces().Build(&player.ball);
    ASSERT_EQ(Pieces().pieces.count, 2);
    EXPECT_LT(Distance(Pieces().pieces[0]->centre, centre), 1e-5f);
}

TEST(XorbHalo, SpeedAndAirBrakeGlowsRiseWithSpeedAndStopShortOfFull)
{
    struct CASE {
        int state;
        bool airBrake;
        float airBrakeTime, speed, intensity;
        int sprite;
    };
    const CASE cases[] = {
        {PLAYER_ROLLING, false, 0, 27.0f, 0.0f, 0},            // below 100 km/h
        {PLAYER_ROLLING, false, 0, 34.722223f, 0.5f, 0},       // 125 km/h
        {PLAYER_ROLLING, false, 0, 80.0f, 0.9f, 0},            // capped
        {PLAYER_GOAL_HELD, false, 0, 80.0f, 0.0f, 0},          // only while rolling
        {PLAYER_GOAL_HELD, true, 0.25f, 4.1666667f, 0.5f, 2}, // the air brake in any state
        {PLAYER_ROLLING, true, 0.0f, 40.0f, 0.0f, 2},          // just pressed
    };
    PLAYER player;
    for (const CASE& c : cases) {
        player.state = c.state;
        player.airBrakeSound = c.airBrake;
        player.airBrakeSoundTime = c.airBrakeTime;
        int sprite = -1;
        float half = 0;
        EXPECT_NEAR(player.HaloIntensity(c.speed, sprite, half), c.intensity, 1e-4f) << c.speed;
        if (c.intensity > 0) {
            EXPECT_EQ(sprite, c.sprite) << c.speed;
        }
    }
}

} // namespace
