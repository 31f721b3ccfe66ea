// What a player sees of the first level of every theme (the eight career
// themes, the two arenas and the bowling hall) in the game over the
// generated data tree: a painted sky above, a lit floor with light and dark
// in it, the ball's shadow darkening the floor under it, and no pixel left
// in the clear colour. With KESTRIX_SCREENSHOTS=<folder> it also writes each
// frame there, with its heads-up display, as "level-<theme>.png" at half
// size (tools/screenshots.sh).
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/settings/LevelConfig.h"
#include "ui/MenuController.h"
#include "render/Instance.h"
#include "render/VideoCard.h"
#include "PngFile.h"
#include "TestEnvironment.h"
#include "tests/game/DataTreeTest.h"
#include "tests/platform/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using game_test::FRAME;

constexpr int THEMES = 11, BOWLING = 10;
// A clear colour no generated picture uses: any pixel of it is a hole.
constexpr int CLEAR_RED = 255, CLEAR_GREEN = 0, CLEAR_BLUE = 255;
constexpr uint32_t CLEAR = 0xFF00FF;
constexpr int SETTLE_FRAMES = 12;

int Luma(uint32_t p) { return int(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10; }

struct FRAME_PIXELS {
    int w = 0, h = 0;
    std::vector<uint32_t> p;
    uint32_t At(int x, int y) const { return p[size_t(y * w + x)]; }
};

class ThemeLookGL : public game_test::DATA_TREE_TEST {
protected:
    ThemeLookGL() : DATA_TREE_TEST("theme-look-gl") {}

    // The theme's first level on the play screen, past its intro.
    bool Load(int theme, bool replace)
    {
        Game.multiplayer = 0;
        Game.playerCount = 1;
        Game.tournament = 0;
        Game.type = theme == BOWLING ? GAME_TYPE_BOWLING : GAME_TYPE_LEVEL_SELECT;
        Game.theme = theme == BOWLING ? 0 : theme;
        Game.level = 0;
        for (int r = 0; r < LEVEL_RECORDS; ++r) {
            LEVEL_RECORD& record = LevelConfig->records[r];
            record.ambientRed = CLEAR_RED;
            record.ambientGreen = CLEAR_GREEN;
            record.ambientBlue = CLEAR_BLUE;
            record.fogOn = false;
        }
        if (!game.LoadGame(replace)) return false;
        Game.SetState(GAME_STATE_PLAY_REQUESTED);
        game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
        return true;
    }

    // The current frame drawn again without an update, read back before it
    // is presented; without the heads-up display unless hud.
    FRAME_PIXELS Draw(bool hud)
    {
        if (!hud) Game.SetState(GAME_STATE_PLAY_REQUESTED);
        FRAME_PIXELS f;
        f.w = int(ScreenWidth);
        f.h = int(ScreenHeight);
        f.p = game_test::DrawnPicture();
        return f;
    }

};

TEST_F(ThemeLookGL, EveryThemesFirstLevelShowsSkyLitFloorAndTheBallsShadow)
{
    ASSERT_TRUE(game.LoadMenus());
    const char* shots = std::getenv("KESTRIX_SCREENSHOTS");
    for (int theme = 0; theme < THEMES; ++theme) {
        SCOPED_TRACE("theme " + std::to_string(theme + 1));
        ASSERT_TRUE(Load(theme, theme > 0)) << "the level did not load";
        PLAYER* player = Game.players[0];
        ASSERT_TRUE(player->ball.flags & INSTANCE_HAS_SHADOW) << "the ball has no shadow";

        FRAME_PIXELS lit = Draw(false);
        if (shots) {
            FRAME_PIXELS shot = Draw(true);
            char name[32];
            std::snprintf(name, sizeof name, "/level-%02d.png", theme + 1);
            EXPECT_TRUE(test_png::WritePng(std::string(shots) + name, shot.p, shot.w, shot.h));
            Game.SetState(GAME_STATE_PLAY_REQUESTED);
        }
        // The same frame with the ball's shadow taken away.
        int slot = Game.sprites[GAME_SPRITES_SHADOWS].textureBase;
        player->ball.SetShadow(0, 0, -1);
        FRAME_PIXELS bare = Draw(false);
        player->ball.SetShadow(0, 20.0f, slot);

        // No hole shows the clear colour.
        long holes = std::count(lit.p.begin(), lit.p.end(), CLEAR);
        EXPECT_EQ(holes, 0) << "pixels in the clear colour";

        // The sky along the top is painted, not one flat colour.
        int skyLow = 255, skyHigh = 0;
        for (int y = 0; y < lit.h / 12; ++y)
            for (int x = 0; x < lit.w; x += 2) {
                skyLow = std::min(skyLow, Luma(lit.At(x, y)));
                skyHigh = std::max(skyHigh, Luma(lit.At(x, y)));
            }
        EXPECT_GT(skyHigh - skyLow, 12) << "a flat sky";

        // The floor in front of the camera, under and round the ball, has
        // lit and shaded parts (the middle of the lower third; the spread
        // between its 5th and 95th brightest pixels).
        std::vector<int> floor;
        for (int y = lit.h * 2 / 3; y < lit.h - 4; ++y)
            for (int x = lit.w / 4; x < lit.w * 3 / 4; ++x) floor.push_back(Luma(lit.At(x, y)));
        std::sort(floor.begin(), floor.end());
        int spread = floor[floor.size() * 95 / 100] - floor[floor.size() * 5 / 100];
        EXPECT_GT(spread, 20) << "an evenly lit floor";

        // The shadow: pixels of the lower half that the shadow made darker.
        int darker = 0;
        for (int y = lit.h / 2; y < lit.h; ++y)
            for (int x = 0; x < lit.w; ++x)
                if (Luma(bare.At(x, y)) - Luma(lit.At(x, y)) > 25) ++darker;
        EXPECT_GT(darker, 40) << "no shadow under the ball";
    }
}

} // namespace
