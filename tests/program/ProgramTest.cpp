// The built program under the test's X server: it starts in the generated
// data tree, shows text once its menus have loaded, and writes its settings
// back when its window is closed; a second start exits at once. Each run
// has its own per-user and runtime folders. (The menus' road from the
// title is the front end's own test.)
#include "ProgramDriver.h"

#include <sstream>

namespace {

using game_test::ProgramDriverTest;

class ProgramTest : public ProgramDriverTest {
protected:
    void SetUp() override
    {
        ProgramDriverTest::SetUp();
        install = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
        if (!std::filesystem::exists(install / "Menus" / "Menus.spr")) SKIP_OR_FAIL("no generated data tree");
    }
    // The publisher's splash and the menu loader come first.
    bool WaitForText(const std::string& window)
    {
        return WaitUntil([&] { return ShowsTextBetween(window, 0, 480); }, 40);
    }
};

TEST_F(ProgramTest, ShowsItsTitleAndASecondStartLeavesAtOnce)
{
    pid_t first = Start(true);
    std::string window = WindowOf(first);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForText(window)) << "text on the first screens";

    pid_t second = Start();
    EXPECT_EQ(WaitFor(second, 20), 0);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0); // the first is still running

    game_test::Shell("timeout 10 xdotool windowfocus --sync " + window + " key alt+F4");
    EXPECT_EQ(WaitFor(first, 30), 0);
    // The first start copied the installation's settings to the per-user
    // folder, and the shut-down wrote its sections back there.
    EXPECT_NE(Settings().find("[Physics]"), std::string::npos);
    EXPECT_NE(Settings().find("FullScreen=0"), std::string::npos);

    // The switch had the first present report its time since the start.
    std::ifstream errors(root / "stderr.txt");
    std::stringstream log;
    log << errors.rdbuf();
    int milliseconds = -1;
    const size_t at = log.str().find("Start-up: ");
    ASSERT_NE(at, std::string::npos) << log.str();
    EXPECT_EQ(std::sscanf(log.str().c_str() + at, "Start-up: %d ms from process start to the first present",
                          &milliseconds), 1);
    EXPECT_GT(milliseconds, 0);
}

} // namespace
