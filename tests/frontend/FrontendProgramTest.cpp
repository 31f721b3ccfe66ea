// The built program from its title screen through the menus and out again,
// under the test's X server with real key presses: the title, the main
// menu, the level select and the arcade and back, then the main menu's quit
// item, which ends the program with status 0 after writing the settings.
// Each screen is told by a mark of its own where the others show nothing;
// every font is the same block font and every text a block.
#include "game/ProgramDriver.h"

#include <string>
#include <vector>

namespace {

using game_test::ProgramDriverTest;

class FrontendProgramTest : public ProgramDriverTest {
protected:
    void SetUp() override
    {
        ProgramDriverTest::SetUp();
        if (!files) return;
        const std::vector<uint8_t> font = fixtures::FontFile(game_test::BlockFont());
        for (const char* name : {"Font15.spr", "Font15b.spr", "Font30b.spr", "Font60.spr"})
            fixtures::WriteFile((files->install() / "Menus" / name).string(), font);
        fixtures::WriteFile((files->install() / "Language" / "English.txf").string(),
                            fixtures::LanguageFile(std::vector<std::string>(400, "XX")));
    }

    // The title's text on the line y = 280.
    bool ShowsTitle(const std::string& w) { return ShowsWhiteIn(w, 250, 266, 390, 294); }
    // The main menu's profile card letter.
    bool ShowsMainMenu(const std::string& w) { return ShowsWhiteIn(w, 40, 378, 110, 406); }
    // The level select's heading.
    bool ShowsLevelSelect(const std::string& w) { return ShowsWhiteIn(w, 0, 28, 120, 56); }

    // The band behind the arcade's theme name.
    bool ShowsArcade(const std::string& w) { return ShowsWhiteIn(w, 500, 180, 600, 192); }

    // Only the one screen's mark is on show.
    bool WaitForScreen(const std::string& w, int screen)
    {
        return WaitUntil([&] {
            const bool shown[4] = {ShowsTitle(w), ShowsMainMenu(w), ShowsLevelSelect(w) && !ShowsArcade(w),
                                   ShowsArcade(w)};
            for (int s = 0; s < 4; ++s)
                if (shown[s] != (s == screen)) return false;
            return true;
        });
    }
};

enum { TITLE, MAIN_MENU, LEVEL_SELECT, ARCADE };

TEST_F(FrontendProgramTest, TitleMainMenuLevelSelectAndQuitThroughTheMenu)
{
    pid_t pid = Start();
    std::string window = WindowOf(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForScreen(window, TITLE)) << "the title screen first";

    Key(window, "Return");
    ASSERT_TRUE(WaitForScreen(window, MAIN_MENU)) << "accept on the title";
    Key(window, "Down Down Return"); // the third item
    ASSERT_TRUE(WaitForScreen(window, LEVEL_SELECT)) << "the level select item";
    Key(window, "Escape");
    ASSERT_TRUE(WaitForScreen(window, MAIN_MENU)) << "back from the level select";
    Key(window, "Up Up Return"); // the first item
    ASSERT_TRUE(WaitForScreen(window, ARCADE)) << "the arcade item";
    Key(window, "Escape");
    ASSERT_TRUE(WaitForScreen(window, MAIN_MENU)) << "back from the arcade";
    Key(window, "Up Return"); // up from the first item to the last
    EXPECT_EQ(WaitFor(pid, 30), 0) << "the quit item ends the program";
    EXPECT_NE(Settings().find("[Physics]"), std::string::npos) << "the settings written back";
}

} // namespace
