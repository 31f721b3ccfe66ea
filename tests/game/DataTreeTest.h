#pragma once
// The fixture of the tests that run a game of their own over the generated
// data tree, and the picture a frame of it draws.
#include "TestEnvironment.h"
#include "tests/game/DataTreeGame.h"
#include "tests/platform/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace game_test {

// Skipped (failed where the tools are required) without a display or the
// data tree; the game started before each test and stopped after it.
class DATA_TREE_TEST : public ::testing::Test {
protected:
    // prefix: the scratch folder's name.
    explicit DATA_TREE_TEST(std::string prefix) : game(std::move(prefix)) {}
    void SetUp() override
    {
        std::string missing = DATA_TREE_GAME::Missing();
        if (!missing.empty()) SKIP_OR_FAIL(missing);
        game.Start();
    }
    void TearDown() override { game.Stop(); }

    DATA_TREE_GAME game;
};

// The screens drawn and read back before the frame is presented, then the
// frame ended.
inline std::vector<uint32_t> DrawnPicture()
{
    MenuController.Draw();
    std::vector<uint32_t> pixels =
        graphics_test::ReadBackBuffer(VideoCards[0]->device, int(ScreenWidth), int(ScreenHeight));
    EndFrame();
    return pixels;
}

} // namespace game_test
