// The built program under the test's X server: it starts from its
// installation folder with data files written for the test, shows its title
// screen's text in the written font, and writes its settings back when its
// window is closed; a second start exits at once. Each run has its own
// per-user and runtime folders. (The menus' road from the title is the
// front end's own test.)
#include "ProgramDriver.h"

namespace {

using game_test::ProgramDriverTest;

class ProgramTest : public ProgramDriverTest {
protected:
    // The title's text sits on the line y = 280.
    bool WaitForTitle(const std::string& window)
    {
        return WaitUntil([&] { return ShowsTextBetween(window, 264, 296) && !ShowsTextBetween(window, 176, 208); });
    }
};

TEST_F(ProgramTest, ShowsItsTitleAndASecondStartLeavesAtOnce)
{
    pid_t first = Start();
    std::string window = WindowOf(first);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForTitle(window)) << "the title screen's text";

    pid_t second = Start();
    EXPECT_EQ(WaitFor(second, 20), 0);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0); // the first is still running

    game_test::Shell("xdotool windowfocus --sync " + window + " key alt+F4");
    EXPECT_EQ(WaitFor(first, 30), 0);
    // The first start copied the installation's settings to the per-user
    // folder, and the shut-down wrote its sections back there.
    EXPECT_NE(Settings().find("[Physics]"), std::string::npos);
    EXPECT_NE(Settings().find("FullScreen=0"), std::string::npos);
}

} // namespace
