// The XOrb as the player sees it on the first level over the generated data
// tree: a shaded ball with its ring, the speed halo round it, and the shell
// after a blast with plates gone and dents in the core. With
// KESTRIX_SCREENSHOTS=<folder> it writes each frame there as "xorb-*.png".
#include "frontend/Customise.h"
#include "frontend/ProfileSelect.h"
#include "core/Maths.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/settings/LevelConfig.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "render/VideoCard.h"
#include "ui/MenuController.h"
#include "PngFile.h"
#include "TestEnvironment.h"
#include "tests/game/DataTreeTest.h"
#include "tests/platform/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int SETTLE_FRAMES = 12;
constexpr int FLIGHT_FRAMES = 8;
constexpr float CRASH_SPEED = 25.0f;

int Luma(uint32_t p) { return int(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10; }

struct FRAME_PIXELS {
    int w = 0, h = 0;
    std::vector<uint32_t> p;
};

// The pixels where two frames differ by more than a little.
std::vector<size_t> Changed(const FRAME_PIXELS& a, const FRAME_PIXELS& b, int by)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < a.p.size(); ++i)
        if (std::abs(Luma(a.p[i]) - Luma(b.p[i])) > by) out.push_back(i);
    return out;
}

class XorbLookGL : public game_test::DATA_TREE_TEST {
protected:
    XorbLookGL() : DATA_TREE_TEST("xorb-look-gl") {}

    // The frame drawn again without an update and without the read-outs.
    FRAME_PIXELS Draw(const char* shot)
    {
        Game.SetState(GAME_STATE_PLAY_REQUESTED);
        FRAME_PIXELS f;
        f.w = int(ScreenWidth);
        f.h = int(ScreenHeight);
        f.p = game_test::DrawnPicture();
        if (const char* folder = std::getenv("KESTRIX_SCREENSHOTS")) {
            EXPECT_TRUE(test_png::WritePng(std::string(folder) + "/xorb-" + shot + ".png", f.p, f.w, f.h, 1));
        }
        return f;
    }
};

TEST_F(XorbLookGL, AShadedBallWithItsRingAHaloAtSpeedAndAShellThatComesApart)
{
    ASSERT_TRUE(game.LoadMenus());
    ASSERT_TRUE(game.PlayLevel(0, 0));
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    PLAYER& player = *Game.players[0];
    ASSERT_GT(player.pieces.pieces.count, 0) << "the ball model has no numbered plates";

    FRAME_PIXELS ball = Draw("ball");
    player.zoom = 0; // the view from inside: no ball, no ring
    FRAME_PIXELS none = Draw("none");
    player.zoom = 1;

    // The ball and its ring cover a patch of the picture, lit and shaded.
    std::vector<size_t> shape = Changed(ball, none, 8);
    ASSERT_GT(shape.size(), 400u) << "no ball on screen";
    std::vector<int> luma;
    for (size_t i : shape) luma.push_back(Luma(ball.p[i]));
    std::sort(luma.begin(), luma.end());
    EXPECT_GT(luma[luma.size() * 95 / 100] - luma[luma.size() * 5 / 100], 60) << "a flat ball";

    // At 150 km/h the halo lightens the ball's surroundings.
    ASSERT_NE(player.physics, nullptr);
    player.physics->SetLinearVelocity(VECTOR(0, 0, 41.7f), 0);
    FRAME_PIXELS fast = Draw("halo");
    player.physics->SetLinearVelocity(VECTOR(0, 0, 0), 0);
    long lighter = 0;
    for (size_t i = 0; i < fast.p.size(); ++i)
        if (Luma(fast.p[i]) - Luma(ball.p[i]) > 20) ++lighter;
    EXPECT_GT(lighter, 300) << "no halo";

    // A crash on the top plates: one comes off and the core is dented
    // where it was, as hard as the crash.
    for (int i = 0; i < player.pieces.pieces.count; ++i) {
        PHYSICS_CONTACT contact;
        contact.point = player.pieces.pieces[i]->WorldCentre();
        contact.normalVelocity = VECTOR(0, -CRASH_SPEED, 0);
        if (contact.point.y > player.BallPosition().y) player.pieces.QueueImpact(&player, &contact);
    }
    ASSERT_FALSE(player.pieces.impacts.empty());
    size_t crashes = player.pieces.impacts.size();
    for (size_t i = 0; i < crashes; ++i) player.pieces.ProcessImpacts(game_test::FRAME);
    game_test::RunFrames(FLIGHT_FRAMES, [] { return false; });
    FRAME_PIXELS crash = Draw("crash");
    EXPECT_GT(Changed(crash, ball, 8).size(), 200u) << "the crash left the ball as it was";

    // A blast: every plate off, the core dented under each.
    player.pieces.SetState(&player, PIECES_BURST);
    game_test::RunFrames(FLIGHT_FRAMES, [] { return false; });
    player.wobbleTimer = 0;
    EXPECT_FALSE(player.pieces.AnyAttached());
    FRAME_PIXELS burst = Draw("burst");
    player.zoom = 0;
    FRAME_PIXELS without = Draw("burst-none");
    player.zoom = 1;
    EXPECT_GT(Changed(burst, without, 8).size(), 400u) << "the ball went with its plates";
}


// The paint shop's ball, entered from the profiles through black and
// turned through a whole revolution: at every angle it is drawn whole, no
// side of its outline cut back and none of its area lost.
TEST_F(XorbLookGL, ThePaintShopBallIsWholeAtEveryAngle)
{
    ASSERT_TRUE(game.LoadMenus());
    MenuController.Push(new MENU_PROFILE_SELECT(0), FADE_NONE);
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    auto* shop = new MENU_CUSTOMISE(0);
    MenuController.Push(shop, FADE_BLACK);
    ASSERT_TRUE(game_test::RunFrames(90, [] { return !MenuController.Outgoing(); }));
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    const int shell = shop->preview.shownShell;
    ASSERT_GE(shell, 0) << "no ball in the paint shop";
    auto frame = [] {
        FRAME_PIXELS f;
        f.w = int(ScreenWidth);
        f.h = int(ScreenHeight);
        f.p = game_test::DrawnPicture();
        return f;
    };
    struct OUTLINE {
        size_t area;
        int width, height;
    };
    std::vector<OUTLINE> outlines;
    constexpr int STEPS = 24;
    for (int step = 0; step < STEPS; ++step) {
        const float angle = 2.0f * PI * float(step) / STEPS;
        shop->preview.Pose(angle);
        FRAME_PIXELS with = frame();
        shop->preview.Clear();
        FRAME_PIXELS without = frame();
        shop->preview.Show(shell);
        std::vector<size_t> ball = Changed(with, without, 8);
        ASSERT_GT(ball.size(), 400u) << "no ball at step " << step;
        int x0 = with.w, x1 = -1, y0 = with.h, y1 = -1;
        for (size_t i : ball) {
            const int x = int(i % size_t(with.w)), y = int(i / size_t(with.w));
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        outlines.push_back({ball.size(), x1 - x0, y1 - y0});
    }
    OUTLINE most{0, 0, 0};
    for (const OUTLINE& o : outlines) {
        most.area = std::max(most.area, o.area);
        most.width = std::max(most.width, o.width);
        most.height = std::max(most.height, o.height);
    }
    for (size_t step = 0; step < outlines.size(); ++step) {
        const OUTLINE& o = outlines[step];
        EXPECT_GE(float(o.area), 0.88f * float(most.area)) << "step " << step;
        EXPECT_GE(float(o.width), 0.92f * float(most.width)) << "step " << step;
        EXPECT_GE(float(o.height), 0.92f * float(most.height)) << "step " << step;
    }
}

} // namespace
