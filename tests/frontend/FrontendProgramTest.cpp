// The built program in the generated data tree under the test's X server,
// driven by real key presses: from the title through the profile screen,
// where a name is typed and saved, to the main menu, the level select, the
// arcade and the options (where the music is turned down and saved) and
// back, then out through the main menu's quit item with status 0 and the
// settings written, and a second start that finds the name, and the music
// volume both in the options and in what is heard; and from the level
// select into a level, which loads and plays until the pause menu leads
// back to the main menu, whose quit item ends the program.
// Each screen is told by a mark of its own where the others show nothing.
#include "tests/program/ProgramDriver.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using game_test::ProgramDriverTest;

enum { TITLE, MAIN_MENU, LEVEL_SELECT, ARCADE, SCREENS };

// Regions (640 × 480 layout) that show white text or frames on one screen
// only: the title's footnote, the profile card's letter, the level
// select's heading (the arcade has one there too) and the digit of the
// arcade's level box.
constexpr float MARKS[SCREENS][4] = {
    {270, 434, 420, 446}, {62, 412, 104, 428}, {10, 60, 100, 100}, {603, 282, 615, 298}};
// The profile screen's card: its letter, and the profile's name beside it.
constexpr float PROFILE_LETTER[4] = {70, 180, 100, 208};
constexpr float PROFILE_NAME[4] = {120, 165, 320, 215};
// The options' left arrow beside the value, and the row through the middle
// of the volume slider's fill.
constexpr float OPTIONS_ARROW[4] = {128, 262, 140, 274};
constexpr float SLIDER_FILL[4] = {153, 267, 323, 269};
// Frames of game time (a 30th of a second each) for a screen's fade in: a
// screen shows from halfway through it and takes keys once it is over.
constexpr long SETTLE_FRAMES = 30;
// The main menu's longer fade in after a level.
constexpr long MENU_AFTER_LEVEL_FRAMES = 60;
// The loader's frames, then the level's: this long on end without a menu.
constexpr long WITHOUT_MENUS_FRAMES = 90;
// The level's loader, which ends a frame for each thing it loads, then
// those frames without a menu: about 100 in all; many times over.
constexpr long LEVEL_START_FRAMES = 900;
// A screen's change: the last one's fade out and the next one's fade in,
// a second each, many times over.
constexpr long SCREEN_FRAMES = 300;
// A press taken shows on the screen within a few frames, or once a
// message has stood for its time (from the save loader's accept to the
// profile screen, about 140); one not seen in this many was not taken (it
// landed while a screen still settled in) and is pressed again.
constexpr long PRESS_SHOWN_FRAMES = 450;
// The pause menu's tint is drawn in the frame after the press is taken.
constexpr long PAUSE_SHOWN_FRAMES = 90;
// How long the options' left key is held: a whole scale takes a second.
constexpr long SCALE_FRAMES = 45;
// The loudest sample of an output that is silent.
constexpr int SILENCE = 16;
// Longer than any of the menus' own sounds (a press's sound has played
// out a quarter of a second after the screen it leads to has settled).
constexpr int MENU_SOUND_SECONDS = 1;
// What the sound output writes in a second: 16-bit stereo at 44.1 kHz.
constexpr uintmax_t HEARD_BYTES_PER_SECOND = 44100 * 2 * 2;

class FrontendProgramTest : public ProgramDriverTest {
protected:
    void SetUp() override
    {
        ProgramDriverTest::SetUp();
        install = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
        if (!std::filesystem::exists(install / "Menus" / "Menus.spr")) SKIP_OR_FAIL("no generated data tree");
        stepped = true;
    }

    void Shown(const std::string& w, bool (&shown)[SCREENS])
    {
        for (int s = 0; s < SCREENS; ++s) shown[s] = ShowsWhiteIn(w, MARKS[s][0], MARKS[s][1], MARKS[s][2], MARKS[s][3]);
        shown[LEVEL_SELECT] = shown[LEVEL_SELECT] && !shown[ARCADE];
    }
    // Only the one screen's mark is on show (SCREENS: none of them).
    bool IsOn(const std::string& w, int screen)
    {
        bool shown[SCREENS];
        Shown(w, shown);
        for (int s = 0; s < SCREENS; ++s)
            if (shown[s] != (s == screen)) return false;
        return true;
    }
    // The pause menu: its tint over the level where nothing of it is drawn
    // (a dark red whatever lies under it), and its white item texts.
    bool IsPaused(const std::string& w)
    {
        return IsTinted(w, 20, 400, 300, 470) && ShowsWhiteIn(w, 430, 195, 640, 340);
    }
    ::testing::AssertionResult WaitForScreen(const std::string& w, int screen)
    {
        return WaitUntil([&] { return IsOn(w, screen); }, SCREEN_FRAMES, "screen " + std::to_string(screen));
    }
    // A key that moves from one screen to another. A press that lands while
    // the screen is still settling in is not taken, so while the first
    // screen alone stays on show the key is pressed again, a few times.
    ::testing::AssertionResult Go(const std::string& w, const char* key, int from, int to)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Tap(w, key);
            if (WaitUntil([&] { return IsOn(w, to); }, PRESS_SHOWN_FRAMES, "screen " + std::to_string(to)))
                return Settled();
            if (!IsOn(w, from)) break;
        }
        const ::testing::AssertionResult shown = WaitForScreen(w, to);
        return shown ? Settled() : shown;
    }
    // A screen shows from halfway through its fade in and takes keys once
    // the fade is over.
    ::testing::AssertionResult Settled() { return WaitFrames(SETTLE_FRAMES); }
    // The profile screen at start-up, after the saved-game loader.
    bool ProfilesShown(const std::string& w)
    {
        return ShowsWhiteIn(w, PROFILE_LETTER[0], PROFILE_LETTER[1], PROFILE_LETTER[2], PROFILE_LETTER[3]) &&
               !IsOn(w, MAIN_MENU);
    }
    // A key pressed until check holds: a press that lands while a screen
    // still settles in or shows its message for its time is not taken.
    template <typename CHECK>
    ::testing::AssertionResult PressUntil(const std::string& w, const char* key, CHECK check, int attempts = 4)
    {
        ::testing::AssertionResult shown = ::testing::AssertionFailure();
        for (int attempt = 0; attempt < attempts && !shown; ++attempt) {
            Tap(w, key);
            shown = WaitUntil(check, PRESS_SHOWN_FRAMES, std::string("what ") + key + " leads to");
        }
        return shown;
    }
    // The pixels of the name on the profile screen's card.
    std::vector<bool> ShownName(const std::string& w)
    {
        return WhiteMask(w, PROFILE_NAME[0], PROFILE_NAME[1], PROFILE_NAME[2], PROFILE_NAME[3]);
    }
    // The options: the left arrow beside the music's slider, and the heading.
    bool OptionsShown(const std::string& w)
    {
        return ShowsWhiteIn(w, OPTIONS_ARROW[0], OPTIONS_ARROW[1], OPTIONS_ARROW[2], OPTIONS_ARROW[3]) &&
               ShowsWhiteIn(w, MARKS[LEVEL_SELECT][0], MARKS[LEVEL_SELECT][1], MARKS[LEVEL_SELECT][2],
                            MARKS[LEVEL_SELECT][3]) &&
               !IsOn(w, MAIN_MENU);
    }
    ::testing::AssertionResult OpenOptions(const std::string& w, const char* keys)
    {
        ::testing::AssertionResult done = Tap(w, keys);
        if (done) done = WaitUntil([&] { return OptionsShown(w); }, SCREEN_FRAMES, "the options");
        return done ? Settled() : done;
    }
    // The music volume the options' slider shows: how far along it its
    // blue fill reaches (0 with no fill).
    float MusicShown(const std::string& w)
    {
        XImage* image = Grab(w, SLIDER_FILL[0], SLIDER_FILL[1], SLIDER_FILL[2], SLIDER_FILL[3]);
        if (!image) return -1.0f;
        int reach = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                const int r = int((p >> 16) & 0xFF), b = int(p & 0xFF);
                if (b > 180 && b - r > 60) reach = std::max(reach, x + 1);
            }
        const float shown = float(reach) / float(image->width);
        XDestroyImage(image);
        return shown;
    }
    // The loudest sample of the next seconds of sound output (written at
    // the pace it plays, which a busy machine only slows); -1 when the
    // output stopped short of them (a failure of the test).
    int LoudestHeardFor(int seconds)
    {
        const uintmax_t from = HeardSoFar(), until = from + uintmax_t(seconds) * HEARD_BYTES_PER_SECOND;
        const game_test::PROGRAM_TIME output = {
            [&] { return long(HeardSoFar() * game_test::PROGRAM_TIME_PER_SECOND / HEARD_BYTES_PER_SECOND); },
            "sound output"};
        // The bound is never reached first: an output that plays gets there
        // on its way.
        const ::testing::AssertionResult heard = WaitOn([&] { return HeardSoFar() >= until; }, output,
                                                        2 * seconds * game_test::PROGRAM_TIME_PER_SECOND,
                                                        "the sound output of " + std::to_string(seconds) + " s");
        if (heard) return LoudestHeard(from, until);
        ADD_FAILURE() << heard.message();
        return -1;
    }
    std::filesystem::path SaveFile() const { return root / "data" / "harrowdel" / "kestrix" / "KESTRIX"; }
    // Accept on the title: the loader looks for a saved game, finds none
    // and opens the profile screen; leaving it saves the new profiles, and
    // accept on the save's message ends on the main menu.
    ::testing::AssertionResult FirstStartToMainMenu(const std::string& w)
    {
        ::testing::AssertionResult shown = PressUntil(w, "Return", [&] { return ProfilesShown(w); });
        if (shown) shown = Settled();
        return shown ? LeaveProfilesSaving(w) : shown;
    }
    ::testing::AssertionResult LeaveProfilesSaving(const std::string& w)
    {
        ::testing::AssertionResult done = PressUntil(w, "Escape", [&] { return std::filesystem::exists(SaveFile()); });
        if (done) done = PressUntil(w, "Return", [&] { return IsOn(w, MAIN_MENU); });
        return done ? Settled() : done;
    }
    // The first start shows the publisher's splash and the menu loader
    // before the title.
    ::testing::AssertionResult WaitForTitle(const std::string& w)
    {
        return WaitUntil([&] { return IsOn(w, TITLE); }, START_FRAMES, "the title");
    }
};

// The first start names the first profile on the profile screen the loader
// opens, and leaving it saves; then the main menu's items, and its quit.
// The next start loads the save and shows the name and the music volume.
TEST_F(FrontendProgramTest, TitleProfilesMainMenuLevelSelectArcadeOptionsQuitAndTheNextStartKeepsTheNameAndVolume)
{
    pid_t pid = Start();
    std::string window = WindowOf(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForTitle(window)) << "the title screen once the menus have loaded";
    ASSERT_TRUE(PressUntil(window, "Return", [&] { return ProfilesShown(window); })) << "the profile screen";
    ASSERT_TRUE(Settled());
    const std::vector<bool> defaultName = ShownName(window);

    // Down to the name item; back clears the default name a letter at a
    // time, accept types the strip's first character, the row below confirms.
    ASSERT_TRUE(PressUntil(window, "Down Return", [&] { return !ProfilesShown(window); })) << "the name entry";
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Tap(window, "Escape Escape Escape Escape Escape Escape Escape Escape Escape Escape Return Return Return"
                            " Down Return"))
        << "the name typed";
    ASSERT_TRUE(WaitUntil([&] { return ProfilesShown(window); }, SCREEN_FRAMES, "back on the profile screen"));
    ASSERT_TRUE(Settled());
    const std::vector<bool> typedName = ShownName(window);
    EXPECT_NE(typedName, defaultName);
    ASSERT_TRUE(LeaveProfilesSaving(window)) << "leaving the profiles saves them";
    const std::string saved = game_test::INSTALLATION::Read(SaveFile());
    EXPECT_NE(saved.find(std::string("AAA\0", 4)), std::string::npos) << "the typed name on disk";
    EXPECT_EQ(saved.find("Player 1"), std::string::npos);

    ASSERT_TRUE(Tap(window, "Down Down Return")); // the third item
    ASSERT_TRUE(WaitForScreen(window, LEVEL_SELECT)) << "the level select item";
    ASSERT_TRUE(Go(window, "Escape", LEVEL_SELECT, MAIN_MENU)) << "back from the level select";
    ASSERT_TRUE(Tap(window, "Up Up Return")); // the first item
    ASSERT_TRUE(WaitForScreen(window, ARCADE)) << "the arcade item";
    ASSERT_TRUE(Go(window, "Escape", ARCADE, MAIN_MENU)) << "back from the arcade";

    // The options, up from the first item past the last: the music held
    // down to nothing; accept keeps it and saves.
    ASSERT_TRUE(OpenOptions(window, "Up Up Return")) << "the options item";
    EXPECT_GT(MusicShown(window), 0.9f) << "the music at full volume";
    const std::string beforeOptions = game_test::INSTALLATION::Read(SaveFile());
    // A whole scale a second of game time: held for longer than that.
    ASSERT_TRUE(HoldFor(window, "Left", SCALE_FRAMES)) << "the left key held";
    ASSERT_TRUE(WaitUntil([&] { return MusicShown(window) == 0.0f; }, SCREEN_FRAMES, "the music turned down"));
    ASSERT_TRUE(PressUntil(window, "Return", [&] { return game_test::INSTALLATION::Read(SaveFile()) != beforeOptions; }))
        << "accept saves the options";
    ASSERT_TRUE(PressUntil(window, "Return", [&] { return IsOn(window, MAIN_MENU); }));
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Tap(window, "Down")); // down from the options to the last item
    Key(window, "Return");
    EXPECT_EQ(WaitFor(pid, 30), 0) << "the quit item ends the program";
    EXPECT_NE(Settings().find("[Physics]"), std::string::npos) << "the settings written back";

    // The second start's sound output to a file: the title's tune plays at
    // full volume until the save is loaded, which silences it.
    heard = root / "heard.raw";
    pid = Start();
    window = WindowOf(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForTitle(window));
    const int titleTune = LoudestHeardFor(1);
    EXPECT_GT(titleTune, SILENCE) << "the title's tune before the save is loaded";
    // The loader reports the save loaded and waits for accept.
    ASSERT_TRUE(PressUntil(window, "Return", [&] { return ProfilesShown(window); }, 6)) << "the save loaded";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(ShownName(window), typedName)
        << "the name the first start typed";
    // The accept's own sound, at the effects' volume, which the save leaves
    // as it was, plays out first: its tail was still heard after the 30
    // frames of a machine that draws them fast.
    LoudestHeardFor(MENU_SOUND_SECONDS);
    EXPECT_LE(LoudestHeardFor(1), SILENCE) << "the saved music volume reaches the mixer (the tune was " << titleTune
                                           << ")";
    ASSERT_TRUE(PressUntil(window, "Escape", [&] { return IsOn(window, MAIN_MENU); })) << "nothing changed, no save";
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(OpenOptions(window, "Up Up Return"));
    EXPECT_EQ(MusicShown(window), 0.0f) << "the options show the saved music volume";
    ASSERT_TRUE(PressUntil(window, "Escape", [&] { return IsOn(window, MAIN_MENU); })) << "back from the options";
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Tap(window, "Down"));
    Key(window, "Return");
    EXPECT_EQ(WaitFor(pid, 30), 0);
}

TEST_F(FrontendProgramTest, ALevelFromTheLevelSelectPlaysAndThePauseMenuLeadsBackToQuit)
{
    pid_t pid = Start();
    std::string window = WindowOf(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForTitle(window));
    ASSERT_TRUE(FirstStartToMainMenu(window));
    ASSERT_TRUE(Tap(window, "Down Down Return"));
    ASSERT_TRUE(WaitForScreen(window, LEVEL_SELECT));

    // The first theme is open on a new profile.
    ASSERT_TRUE(Go(window, "Return", LEVEL_SELECT, SCREENS)) << "the menus give way to the loader";
    // The loader's frames, then the level's: three seconds of game time on
    // end without a menu.
    long clearSince = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const long frame = Reported().frames;
            clearSince = !IsOn(window, SCREENS) ? -1 : clearSince < 0 ? frame : clearSince;
            return clearSince >= 0 && frame - clearSince >= WITHOUT_MENUS_FRAMES;
        },
        LEVEL_START_FRAMES, "the loader and the level without a menu"));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "still running";

    // A press that lands while the loader or the level's fade-in still runs
    // is not taken; one that is keeps the menu up until the next key.
    ::testing::AssertionResult paused = ::testing::AssertionFailure();
    for (int attempt = 0; attempt < 15 && !paused; ++attempt) {
        Tap(window, "Escape");
        paused = WaitUntil([&] { return IsPaused(window); }, PAUSE_SHOWN_FRAMES, "the pause menu");
    }
    ASSERT_TRUE(paused) << "Escape opens the pause menu over the level";
    ASSERT_TRUE(Tap(window, "Up Return")); // from resume up to the main menu item
    ASSERT_TRUE(WaitUntil([&] { return ShowsWhiteIn(window, 226, 308, 286, 332); }, SCREEN_FRAMES,
                          "its question, yes white"));
    ASSERT_TRUE(Tap(window, "Left Return")); // yes
    ASSERT_TRUE(WaitUntil([&] { return IsOn(window, MAIN_MENU); }, START_FRAMES, "the menus loaded again"));
    // The main menu shows from halfway through its fade in, and takes keys
    // once the fade is over.
    ASSERT_TRUE(WaitFrames(MENU_AFTER_LEVEL_FRAMES));
    ASSERT_TRUE(Tap(window, "Up Up Up")); // the menu kept the third item: up past the first to the last
    Key(window, "Return");
    EXPECT_EQ(WaitFor(pid, 30), 0) << "the quit item ends the program";
    EXPECT_NE(Settings().find("[Physics]"), std::string::npos) << "the settings written back";
}

} // namespace
