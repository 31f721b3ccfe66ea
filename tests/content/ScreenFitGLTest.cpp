// Every screen fitted to the 640 × 480 frame in every shipped language: the
// title, the main menu, the level select, the arcade ladder, a level with
// its heads-up display, the pause menu and its quit question, drawn by the
// game over the generated data tree. Each text's box (through the font's
// print hook) lies inside the frame, and no two texts overprint each other.
#include "frontend/ArcadeMenu.h"
#include "frontend/LevelSelect.h"
#include "frontend/MainMenu.h"
#include "frontend/TitleScreen.h"
#include "game/play/Game.h"
#include "render/sprites/Font.h"
#include "render/sprites/Language.h"
#include "render/VideoCard.h"
#include "ui/MenuController.h"
#include "TestEnvironment.h"
#include "tests/game/DataTreeGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using game_test::FRAME;

constexpr int SETTLE_FRAMES = 45;
constexpr float FRAME_WIDTH = 640.0f, FRAME_HEIGHT = 480.0f;
// A text's box runs from the top of its line to the bottom of its
// descenders and from its pen to its last advance: boxes of neighbouring
// lines may touch by a few pixels without their letters meeting.
constexpr float SLACK = 1.0f;
// A drop shadow is the same text printed again two pixels off.
constexpr float SHADOW_OFFSET = 3.0f;

struct TEXT_BOX {
    std::string text;
    float x0, y0, x1, y1;
};

std::vector<TEXT_BOX> Printed;

void Record(const char* text, float x0, float y0, float x1, float y1)
{
    std::string s = text;
    if (s.find_first_not_of(' ') == std::string::npos) return;
    for (const TEXT_BOX& b : Printed)
        if (b.text == s && std::fabs(b.x0 - x0) <= SHADOW_OFFSET && std::fabs(b.y0 - y0) <= SHADOW_OFFSET) return;
    Printed.push_back({s, x0, y0, x1, y1});
}

std::string Describe(const TEXT_BOX& b)
{
    char where[96];
    std::snprintf(where, sizeof where, " at (%.0f, %.0f)-(%.0f, %.0f)", double(b.x0), double(b.y0), double(b.x1),
                  double(b.y1));
    return "\"" + b.text + "\"" + where;
}

class ScreenFitGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = game_test::DATA_TREE_GAME::Missing();
        if (!missing.empty()) SKIP_OR_FAIL(missing);
        game.Start();
    }
    void TearDown() override
    {
        FontPrintHook = nullptr;
        game.Stop();
    }

    // The screen settled, then one frame with its texts recorded and checked.
    void Check(const std::string& screen)
    {
        game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
        MenuController.Update(FRAME);
        Printed.clear();
        FontPrintHook = Record;
        MenuController.Draw();
        FontPrintHook = nullptr;
        EndFrame();
        SCOPED_TRACE(screen);
        EXPECT_FALSE(Printed.empty()) << "no text at all";
        for (const TEXT_BOX& b : Printed)
            EXPECT_TRUE(b.x0 >= -SLACK && b.y0 >= -SLACK && b.x1 <= FRAME_WIDTH + SLACK && b.y1 <= FRAME_HEIGHT + SLACK)
                << Describe(b) << " leaves the frame";
        for (size_t i = 0; i < Printed.size(); ++i)
            for (size_t j = i + 1; j < Printed.size(); ++j) {
                const TEXT_BOX &a = Printed[i], &b = Printed[j];
                float across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                float down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                EXPECT_FALSE(across > SLACK && down > SLACK) << Describe(a) << " overprints " << Describe(b);
            }
    }

    game_test::DATA_TREE_GAME game{"screen-fit-gl"};
};

TEST_F(ScreenFitGL, EveryScreenInEveryLanguageKeepsItsTextsApartAndInside)
{
    ASSERT_TRUE(game.LoadMenus());
    const struct {
        int number;
        const char* name;
    } languages[] = {{LANGUAGE_ENGLISH, "English"}, {LANGUAGE_FRENCH, "French"}, {LANGUAGE_GERMAN, "German"},
                     {LANGUAGE_ITALIAN, "Italian"}, {LANGUAGE_SPANISH, "Spanish"}};
    bool first = true;
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        LoadLanguage(language.number);
        if (first) MenuController.Push(new MENU_START(), FADE_NONE);
        else MenuController.Replace(new MENU_START(), FADE_NONE);
        Check("title");
        MenuController.Replace(new MENU_MAIN(), FADE_NONE);
        Check("main menu");
        MenuController.Replace(new MENU_LEVEL_SELECT(), FADE_NONE);
        Check("level select");
        MenuController.Replace(new MENU_ARCADE(), FADE_NONE);
        Check("arcade");
        Game.type = GAME_TYPE_LEVEL_SELECT;
        Game.theme = 0;
        Game.level = 0;
        ASSERT_TRUE(game.LoadGame(true));
        Game.SetState(GAME_STATE_PLAY_REQUESTED);
        Check("heads-up display");
        Game.pauseMenu.Open();
        Check("pause menu");
        Game.pauseMenu.quitConfirm = 1;
        Check("quit question");
        Game.pauseMenu.quitConfirm = 0;
        first = false;
    }
}

} // namespace
