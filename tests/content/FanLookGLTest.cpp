// A career course's fans as a player meets them, in the game over the
// generated data tree: the air's zone itself is never drawn, but beside
// each fan stands a housing whose blades turn, and it shows in the picture
// of a ball rolling up to it.
#include "game/objects/EntityNames.h"
#include "game/objects/Fans.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/VideoCard.h"
#include "tests/game/DataTreeTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The harbour's fourth course: a sucking fan before its jump and a blowing
// one down a straight.
constexpr int THEME = 0, LEVEL = 3;
// How near a fan's housing stands to where its zone starts.
constexpr float HOUSING_REACH = 8.0f;
constexpr int SETTLE_FRAMES = 20;

class FanLookGL : public game_test::DATA_TREE_TEST {
protected:
    FanLookGL() : DATA_TREE_TEST("fan-look-gl") {}

    static std::vector<INSTANCE*> Housings()
    {
        std::vector<INSTANCE*> found;
        SCENE& scene = Game.currentLevel.scene;
        for (int i = 0; i < scene.instances.count; ++i) {
            INSTANCE* instance = scene.instances[i];
            const ENTITY* root = instance && instance->nodes.count ? NodeEntity(instance, 0) : nullptr;
            if (root && std::strncmp(root->name, "FanHousing", sizeof root->name) == 0) found.push_back(instance);
        }
        return found;
    }
};

TEST_F(FanLookGL, EveryFanHasAHousingWithTurningBladesThatThePlayerSees)
{
    ASSERT_TRUE(game.LoadMenus());
    ASSERT_TRUE(game.PlayLevel(THEME, LEVEL)) << "the level did not load";
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });

    const std::vector<INSTANCE*> housings = Housings();
    FAN_LIST& fans = Game.currentLevel.fans;
    ASSERT_GE(fans.Count(), 2);
    std::vector<INSTANCE*> beside;
    for (int f = 0; f < fans.Count(); ++f) {
        const FAN& fan = fans[f];
        SCOPED_TRACE("fan " + std::to_string(f));
        EXPECT_TRUE(fan.instance->nodes[0]->flags & PRS_HIDDEN) << "the air's zone is drawn";
        VECTOR at;
        fan.instance->GetWorldMatrix(0).GetTranslation(at);
        INSTANCE* near = nullptr;
        for (INSTANCE* h : housings) {
            VECTOR p;
            h->GetWorldMatrix(0).GetTranslation(p);
            if (std::hypot(p.x - at.x, p.z - at.z) < HOUSING_REACH) near = h;
        }
        EXPECT_NE(near, nullptr) << "nothing to see beside the fan";
        beside.push_back(near);
    }
    INSTANCE* housing = beside.front();
    ASSERT_NE(housing, nullptr);

    // The blades turn as the level runs; the housing stands still.
    const int blades = housing->FindNode("FanBladesL");
    ASSERT_GT(blades, 0);
    auto turn = [&](int node) {
        VECTOR r;
        housing->nodes[node]->transform.GetRot(r);
        return r;
    };
    const VECTOR blades0 = turn(blades), stand0 = turn(0);
    game_test::RunFrames(4, [] { return false; });
    const VECTOR blades1 = turn(blades), stand1 = turn(0);
    EXPECT_GT(std::abs(blades1.z - blades0.z), 0.1f) << "the blades stand still";
    EXPECT_FLOAT_EQ(stand1.y, stand0.y);

    // A ball carried along by the fan's air, before the housing: the
    // housing is in the picture (hiding it changes many pixels).
    VECTOR p, along = fans[0].force;
    along.y = 0;
    along = along * (1.0f / std::hypot(along.x, along.z));
    housing->GetWorldMatrix(0).GetTranslation(p);
    Game.players[0]->SetPosition(p - along * 10.0f + VECTOR(0, 1, 0), VECTOR(0, std::atan2(along.x, along.z), 0));
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    Game.SetState(GAME_STATE_PLAY_REQUESTED);
    const std::vector<uint32_t> shown = game_test::DrawnPicture();
    for (int n = 0; n < housing->nodes.count; ++n) housing->HideNode(n);
    const std::vector<uint32_t> hidden = game_test::DrawnPicture();
    size_t changed = 0;
    for (size_t i = 0; i < shown.size(); ++i) changed += shown[i] != hidden[i];
    EXPECT_GT(changed, shown.size() / 100) << "the housing is not in the picture";
}

} // namespace
