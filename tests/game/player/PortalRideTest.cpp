// A player's ball in a stepping physics world, its contacts reaching its own
// handler as the game routes them: rolled onto a portal's pad it is drawn
// in, carried to the destination the pad's surface names and rolls on from
// there; rolled into a sucking fan's zone it is pulled towards the fan.
#include "tests/game/player/RollingBall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float FRAME = 1.0f / 60.0f;
// The portal as the courses have it: a pad 8 wide and 0.3 high whose
// radius (half its bounding box's diagonal) draws the ball in from about
// 4.4 units.
constexpr float PAD_HALF = 4.0f, PAD_HEIGHT = 0.3f, PAD_RADIUS = 5.66f;

class PortalRide : public player_test::ROLLING_BALL {
protected:
    void SetUp() override
    {
        Open("portal-ride", FRAME, 4, 16);
        int road = Material("ROAD");
        AddMesh("Course", physics_test::Floor(100, 0, uint16_t(road), uint16_t(road)), 0, VECTOR(0, 0, 0));
    }
};

TEST_F(PortalRide, APortalsPadCarriesTheBallToTheDestinationItNamesAndItRollsOnFromThere)
{
    int tele = Material("TELE_A");
    INSTANCE* portal = AddMesh("PORTAL", physics_test::Floor(PAD_HALF, PAD_HEIGHT, uint16_t(tele), uint16_t(tele)),
                               PAD_RADIUS, VECTOR(0, 0, 20));
    game.portals.push_back(portal);
    TELEPORT destination;
    std::snprintf(destination.name, sizeof destination.name, "TELE_A");
    destination.position = VECTOR(30, 1.5f, -40);
    game.teleport = &destination;

    // Before play begins the handling leaves the ball alone, so it rolls
    // on as it was pushed; the portal's sequences run all the same.
    game.state = GAME_STATE_PLAY_REQUESTED;
    Roll(VECTOR(0, 1, 8), VECTOR(0, 0, 8));
    std::vector<int> seen;
    int frames = 0;
    for (; frames < 600 && !(player.state == PLAYER_ROLLING && player.BallPosition().x > 20); ++frames) {
        Frame();
        if (seen.empty() || seen.back() != player.state) seen.push_back(player.state);
    }
    // Drawn in, carried, and rolling again within a couple of seconds.
    EXPECT_EQ(seen, (std::vector<int>{PLAYER_ROLLING, PLAYER_PORTAL_CAPTURED, PLAYER_TELEPORTING, PLAYER_ROLLING}));
    EXPECT_EQ(player.teleport, &destination);
    EXPECT_LT(frames, 240);
    VECTOR at = player.BallPosition();
    EXPECT_NEAR(at.x, 30, 0.1f);
    EXPECT_NEAR(at.z, -40, 0.1f);
    EXPECT_EQ(std::count(game.sounds.begin(), game.sounds.end(), SOUND_TELEPORT), 1);

    // On the floor at the destination, falling again under gravity.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(player.state, PLAYER_ROLLING);
    EXPECT_NEAR(player.BallPosition().y, BALL_RADIUS, 0.1f);
    EXPECT_NEAR(player.BallPosition().z, -40, 1.0f);
}

TEST_F(PortalRide, ASuckingFanPullsTheBallAlongItsAxisTowardsItAndLetsGoOutsideItsZone)
{
    // A fan at z = 30 facing back down -z: its zone reaches 20 units back
    // along the course towards the ball.
    INSTANCE* fan = Place(AddEntity("SUCK_50_20", COLLISION_NONE, 0, VECTOR(0, 0, 0), 0), VECTOR(0, 1, 30));
    fan->SetRot(VECTOR(0, float(M_PI), 0), 0);
    fan->UpdateMatrices();
    ASSERT_NE(game.fans.Add(fan), nullptr);

    // Resting inside the zone: pulled towards the fan once the placement's
    // first second of holding still is over.
    Roll(VECTOR(0, 1, 15), VECTOR(0, 0, 0));
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_GT(player.LinearVelocity().z, 1.0f);
    EXPECT_GT(player.BallPosition().z, 15.2f);

    // Resting beside the zone: left alone.
    Roll(VECTOR(20, 1, 15), VECTOR(0, 0, 0));
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_NEAR(player.LinearVelocity().z, 0.0f, 0.05f);
    EXPECT_NEAR(player.BallPosition().z, 15.0f, 0.05f);
}

} // namespace
