// The level's fans, teleport destinations and props in a level built from
// model banks, with a host that records what they ask of the game.
#include "tests/game/level/LevelFixture.h"
#include "tests/physics/PhysicsTestSupport.h"

#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace {

using namespace level_test;

struct SOUND {
    int sample;
    float volume;
    bool loop;
};

class RECORDING_HOST : public OBJECT_HOST {
public:
    int PlaySound(int sample, float volume, bool loop) override
    {
        played.push_back({sample, volume, loop});
        return nextChannel;
    }
    void SetChannelVolume(int channel, float volume) override { volumes.push_back({channel, volume, false}); }
    void StopChannel(int channel) override { stopped.push_back(channel); }
    bool FreePlainChannel() const override { return freeChannel; }
    void PlayPositionedSound(int sample, float volume, const VECTOR& point) override
    {
        (void)point;
        positioned.push_back({sample, volume, false});
    }
    int SampleCount() const override { return 64; }
    int PlayerOfBall(const INSTANCE* instance) const override { return instance == ball ? ballPlayer : -1; }
    void CrashStunt(int player, INSTANCE* prop) override
    {
        (void)prop;
        crashes.push_back(player);
    }
    void SparkBurst(const VECTOR& position, float size) override
    {
        (void)position;
        bursts.push_back(size);
    }

    int nextChannel = 7;
    bool freeChannel = true;
    const INSTANCE* ball = nullptr;
    int ballPlayer = 2;
    std::vector<SOUND> played, volumes, positioned;
    std::vector<int> stopped, crashes;
    std::vector<float> bursts;
};

using LevelObjectsTest = HostedLevelTest<RECORDING_HOST>;

// With no settings file the fans take their default power (2) and radius (6):
// BLOW_50_20 pushes with 1 unit along its own z.
TEST_F(LevelObjectsTest, AFanPushesOrPullsInsideItsCylinderOnly)
{
    InitLevel(GAME_TYPE_LEVEL_SELECT, {{"BLOW_50_20"}, {"SUCK_50_20", 0, {100, 0, 0}}, {"blow_50_20", 0, {200, 0, 0}},
                                       {"BLOW_50_20", 0, {200, 0, 0}}, {"BLOWN_AWAY", 0, {300, 0, 0}}});
    FAN_LIST& fans = Game.currentLevel.fans;
    ASSERT_EQ(fans.Count(), 5); // any case; "BLOWN_AWAY" has no numbers: a fan with an empty zone
    struct {
        VECTOR point;
        float z;
    } cases[] = {
        {{0, 0, 10}, 1.0f},     {{5.9f, 0, 0.1f}, 1.0f}, {{6, 0, 10}, 0.0f},   {{0, 0, 20}, 0.0f},
        {{0, 0, -1}, 0.0f},     {{100, 0, 10}, -1.0f},   {{200, 0, 10}, 2.0f}, // two fans in one place add up
        {{300, 0, 10}, 0.0f},
    };
    for (const auto& c : cases) {
        VECTOR force = fans.GetForce(c.point);
        EXPECT_FLOAT_EQ(force.z, c.z) << c.point.x << ", " << c.point.z;
        EXPECT_FLOAT_EQ(force.x, 0.0f);
        EXPECT_FLOAT_EQ(force.w, 1.0f);
    }
    // Fans are invisible and have no body.
    EXPECT_EQ(PhysicsWorld.FindObject(Object(0)), nullptr);
}

TEST_F(LevelObjectsTest, TheFanSoundLoopsLouderNearerTheAxisAndStopsAway)
{
    InitLevel(GAME_TYPE_LEVEL_SELECT, {{"BLOW_50_20"}});
    FAN_LIST& fans = Game.currentLevel.fans;
    fans.GetForce(VECTOR(25, 0, 100)); // 625 of 2500 from the axis, far beyond the fan's own length
    ASSERT_EQ(host.played.size(), 1u);
    EXPECT_EQ(host.played[0].sample, SOUND_SUCTION);
    EXPECT_FLOAT_EQ(host.played[0].volume, 0.75f);
    EXPECT_TRUE(host.played[0].loop);

    fans.GetForce(VECTOR(10, 0, 100)); // the same channel, louder
    EXPECT_EQ(host.played.size(), 1u);
    ASSERT_EQ(host.volumes.size(), 1u);
    EXPECT_EQ(host.volumes[0].sample, 7);
    EXPECT_FLOAT_EQ(host.volumes[0].volume, 0.96f);

    fans.GetForce(VECTOR(0, 0, 100)); // exactly on the axis counts as no fan
    EXPECT_EQ(host.stopped, std::vector<int>{7});
    fans.GetForce(VECTOR(0, 0, 260)); // past the sound zone: nothing more to stop
    EXPECT_EQ(host.stopped.size(), 1u);
}

TEST_F(LevelObjectsTest, TeleportsAreFoundByTheirWholeNameInAnyCaseFirstInSceneOrder)
{
    InitLevel(GAME_TYPE_LEVEL_SELECT,
              {{"TELE_A", 0, {1, 2, 3}}, {"TELE_A", 0, {4, 5, 6}}, {"TELE_AB", 0, {7, 8, 9}}, {"PORTAL01"}});
    TELEPORT_LIST& teleports = Game.currentLevel.teleports;
    ASSERT_EQ(teleports.Count(), 3);
    TELEPORT* a = teleports.Find("tele_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position.x, 1.0f);
    EXPECT_EQ(a->position.z, 3.0f);
    EXPECT_EQ(teleports.Find("TELE_AB")->position.x, 7.0f);
    EXPECT_EQ(teleports.Find("TELE"), nullptr);
    EXPECT_EQ(teleports.Find("PORTAL01"), nullptr); // not a destination name
    EXPECT_EQ(teleports.Find(nullptr), nullptr);
    EXPECT_TRUE(Object(0)->nodes[0]->flags & PRS_HIDDEN);
}

PHYSICS_CONTACT Hit(INSTANCE* other, float speed)
{
    PHYSICS_CONTACT contact;
    contact.otherInstance = other;
    contact.normalVelocity = VECTOR(0, speed, 0, 0);
    return contact;
}

TEST_F(LevelObjectsTest, APropSoundsByTheStrengthOfTheHitAtMostTwiceASecond)
{
    InitLevel(GAME_TYPE_LEVEL_SELECT, {{"Crate", COLLISION_BOX}});
    LEVEL_PROP_LIST& props = Game.currentLevel.props;
    ASSERT_EQ(props.Count(), 1);
    INSTANCE* crate = Object(0);
    EXPECT_EQ(crate->collisionKind, KIND_PROP);
    int base = PROP_SOUND_BASE + props[0].sound;

    struct {
        float speed;
        bool free;
        float wait;
        int sounds; // after this hit
        float volume;
    } hits[] = {
        {0.4f, true, 0, 0, 0},     // too gentle
        {3.0f, false, 0, 0, 0},    // no free channel: nothing, and no cooldown either
        {1.0f, true, 0, 1, 0.5f},  // heard
        {4.0f, true, 0.4f, 1, 0},  // within half a second of the last
        {4.0f, true, 0.2f, 2, 1},  // the cooldown is over
    };
    for (const auto& h : hits) {
        if (h.wait > 0) props.Update(h.wait);
        host.freeChannel = h.free;
        PHYSICS_CONTACT contact = Hit(nullptr, h.speed);
        GAME::CollisionCallback(crate, 0, nullptr, 0, &contact);
        ASSERT_EQ(int(host.positioned.size()), h.sounds) << "hit at " << h.speed;
        if (h.volume > 0) {
            EXPECT_EQ(host.positioned.back().sample, base);
            EXPECT_FLOAT_EQ(host.positioned.back().volume, h.volume);
        }
    }
}

TEST_F(LevelObjectsTest, ABoxPropSlidesWithItsOwnFrictionAndASphereNeverSlides)
{
    InitLevel(GAME_TYPE_LEVEL_SELECT, {{"Crate", COLLISION_BOX}, {"Rock", COLLISION_SPHERE, {5, 0, 0}}});
    dContact box{}, sphere{};
    box.surface.mu = sphere.surface.mu = 0.1;
    PHYSICS_CONTACT contact = Hit(nullptr, 0);
    contact.contact = &box;
    GAME::CollisionCallback(Object(0), 0, nullptr, 0, &contact);
    contact.contact = &sphere;
    GAME::CollisionCallback(Object(1), 0, nullptr, 0, &contact);
    EXPECT_FLOAT_EQ(float(box.surface.mu), 0.9f);
    EXPECT_EQ(float(sphere.surface.mu), FLT_MAX);
}

TEST_F(LevelObjectsTest, AKnockedPropGivesOneCrashStuntAfterFiveUnitsAndBreaksUpWhenHitTooFast)
{
    InitLevel(GAME_TYPE_LEVEL_SELECT, {{"Crate", COLLISION_BOX}});
    LEVEL_PROP& prop = Game.currentLevel.props[0];
    PHYSICS_OBJECT& object = *PhysicsWorld.FindObject(Object(0));
    PHYSICS_BODY& body = *object.bodies[0];
    INSTANCE ball;
    host.ball = &ball;
    PHYSICS_CONTACT contact = Hit(&ball, 0);
    prop.ImpactHandler(&contact);
    EXPECT_EQ(prop.lastPlayer, 2);

    // Moved 4 units, then 1 more while awake: one stunt for the hitter.
    object.EnableBody(0);
    prop.Update(0.0f);
    body.SetPosition(VECTOR(4, 0, 0));
    prop.Update(0.0f);
    EXPECT_TRUE(host.crashes.empty());
    body.SetPosition(VECTOR(4, 0, 1));
    object.EnableBody(0);
    prop.Update(0.0f);
    body.SetPosition(VECTOR(4, 0, 3));
    object.EnableBody(0);
    prop.Update(0.0f);
    EXPECT_EQ(host.crashes, std::vector<int>{2});

    // Faster than 200 km/h: a burst, and the prop leaves play until the reset.
    body.SetLinearVelocity(VECTOR(60, 0, 0));
    prop.Update(0.0f);
    EXPECT_EQ(host.bursts, std::vector<float>{5.0f});
    EXPECT_TRUE(object.BodyAsleep(0));
    EXPECT_GT(body.GetPosition().x, 999999.0f);
    Game.currentLevel.props.Reset();
    EXPECT_FLOAT_EQ(body.GetPosition().x, 0.0f);
    EXPECT_EQ(prop.lastPlayer, PROP_NO_PLAYER);
}

// The level start lets the world settle before play whether or not the
// level has props: a body dropped above the floor is resting on it after.
using PropSettleTest = physics_test::PhysicsTest;

TEST_F(PropSettleTest, TheWorldSettlesBeforePlayEvenWithoutProps)
{
    Add(Sized(COLLISION_BOX, 100, 2, 100, ENTITY_STATIC), VECTOR(0, -1, 0));
    PHYSICS_OBJECT* ball = Add(Sphere(0.5f), VECTOR(0, 5, 0));
    ball->EnableBody(0); // a new body rests until woken
    LEVEL_PROP_LIST props;
    ASSERT_EQ(props.Count(), 0);
    props.Reset();
    EXPECT_NEAR(ball->bodies[0]->GetPosition().y, 0.5f, 0.05f);
    EXPECT_EQ(PhysicsWorld.substeps, 16);
}

} // namespace
