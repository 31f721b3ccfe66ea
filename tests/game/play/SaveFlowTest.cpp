// The save flow against the file on disk: its states and messages with the
// storage found, missing, failing and without a per-user folder, with
// SaveWanted clear, as the game's own flow and as a screen pushed on the
// stack.
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "game/play/SaveFlow.h"
#include "ui/MenuController.h"
#include "tests/game/SaveFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drives MENU_SAVE one frame at a time through a table of storage situations and compares its
// state, its message and the name in the saved file at each stage. Prepare sets up the disk and
// the data in memory, Frame advances the flow either directly or through the menu stack, and
// SavedName reads the result back from disk. The flow works on globals shared by all cases, so the
// loop rebuilds them before each flow is created. A second test covers a state number outside the
// valid range.
constexpr float FRAME = 1.0f / 30.0f;

enum class STORAGE { MISSING, FOUND, FAILING, NO_FOLDER };

class SaveFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MenuController.Init();
        SaveData.Reset();
        SaveWanted = true;
        GameInput.acceptPressed = false;
    }
    void TearDown() override
    {
        MenuController.Shutdown();
        SaveWanted = true;
        GameInput.acceptPressed = false;
    }
    // Leaves "New" in memory in each case and "Old" on disk only for FOUND, so the name read back
    // later tells whether the flow wrote. MISSING needs no branch, as the folder is already empty.
    // A failed ASSERT here only returns from this helper; the test itself runs on.
    void Prepare(STORAGE storage)
    {
        if (storage == STORAGE::FOUND) {
            std::snprintf(SaveData.profiles[0].name, sizeof SaveData.profiles[0].name, "Old");
            ASSERT_EQ(SaveData.Save(), SAVE_DONE);
        } else if (storage == STORAGE::FAILING) {
            folder.Block();
        } else if (storage == STORAGE::NO_FOLDER) {
            // Neither variable gives a per-user folder.
            const char* home = std::getenv("HOME");
            // Copied because the pointer from getenv may not survive the changes to the
            // environment below.
            const std::string savedHome = home ? home : "";
            ::unsetenv("XDG_DATA_HOME");
            ::unsetenv("HOME");
            // Must run while both variables are unset; they are put back only afterwards.
            SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
            if (home) ::setenv("HOME", savedHome.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (folder.root / "appdata").c_str(), 1);
        }
        std::snprintf(SaveData.profiles[0].name, sizeof SaveData.profiles[0].name, "New");
    }
    // One frame of the flow, as the game's update or the stack runs it.
    void Frame(MENU_SAVE& flow, bool accept = false)
    {
        GameInput.acceptPressed = accept;
        // A pushed flow gets its frame from the stack, so popping is exercised too.
        if (flow.mode == SAVE_FLOW_PUSHED) MenuController.Update(FRAME);
        else flow.Update(true, FRAME);
        GameInput.acceptPressed = false;
    }
    void Wait(MENU_SAVE& flow, float seconds)
    {
        // Rounds to the nearest frame, as the division can land just under a whole number: 1.1
        // seconds gives 33 frames, not 32.
        for (int i = 0; i < int(seconds / FRAME + 0.5f); ++i) Frame(flow);
    }
    // The name of profile 0 in the file, or "" without a readable one.
    std::string SavedName()
    {
        // A separate object, so that loading does not overwrite the "New" held in the global
        // SaveData.
        SAVE_DATA copy;
        copy.Reset();
        if (copy.Load() != SAVE_DONE) return "";
        return copy.profiles[0].name;
    }

    game_test::SAVE_FOLDER folder{"save-flow"};
};

TEST_F(SaveFlowTest, EachStorageAndWishEndsInItsStateWithTheFileAsExpected)
{
    struct CASE {
        const char* name;
        STORAGE storage;
        bool wanted;
        int mode;
        int endState;    // after the check's two seconds and the write
        // The rows ending in SAVE_FLOW_DONE hold -1, which is never compared: the loop moves on
        // before the message check.
        int message;     // shown then
        const char* file; // profile 0's name in the file afterwards; "" none
    } cases[] = {
        {"first save, game's flow", STORAGE::MISSING, true, SAVE_FLOW_GAME, SAVE_FLOW_SAVED, SAVE_DONE_TEXT, "New"},
        {"first save, pushed", STORAGE::MISSING, true, SAVE_FLOW_PUSHED, SAVE_FLOW_SAVED, SAVE_DONE_TEXT, "New"},
        {"over a save, game's flow", STORAGE::FOUND, true, SAVE_FLOW_GAME, SAVE_FLOW_SAVED, SAVE_DONE_TEXT, "New"},
        {"over a save, pushed", STORAGE::FOUND, true, SAVE_FLOW_PUSHED, SAVE_FLOW_SAVED, SAVE_DONE_TEXT, "New"},
        {"failing storage", STORAGE::FAILING, true, SAVE_FLOW_GAME, SAVE_FLOW_FAILED, SAVE_FAILED_TEXT, ""},
        {"failing storage, pushed", STORAGE::FAILING, true, SAVE_FLOW_PUSHED, SAVE_FLOW_FAILED, SAVE_FAILED_TEXT, ""},
        {"no save wanted", STORAGE::FOUND, false, SAVE_FLOW_GAME, SAVE_FLOW_DONE, -1, "Old"},
        {"no save wanted, pushed", STORAGE::FOUND, false, SAVE_FLOW_PUSHED, SAVE_FLOW_DONE, -1, "Old"},
        {"no save wanted, no file", STORAGE::MISSING, false, SAVE_FLOW_GAME, SAVE_FLOW_DONE, -1, ""},
        {"no per-user folder", STORAGE::NO_FOLDER, true, SAVE_FLOW_GAME, SAVE_FLOW_DONE, -1, ""},
        {"no per-user folder, pushed", STORAGE::NO_FOLDER, true, SAVE_FLOW_PUSHED, SAVE_FLOW_DONE, -1, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp before the test body and runs TearDown after it, so
        // tearing down first keeps the two paired for each case.
        TearDown();
        folder.Empty();
        SetUp();
        Prepare(c.storage);
        // Has to follow SetUp, which sets it to true.
        SaveWanted = c.wanted;

        MENU_SAVE* flow = new MENU_SAVE(c.mode);
        // Stands in for the game's own flow. The one made with new is deleted unused in that case,
        // and f never refers to it then.
        MENU_SAVE gameFlow(SAVE_FLOW_GAME);
        MENU_SAVE& f = c.mode == SAVE_FLOW_PUSHED ? *flow : gameFlow;
        if (c.mode == SAVE_FLOW_PUSHED) {
            MenuController.Push(flow, FADE_NONE);
            Frame(f); // activated by the stack
        } else {
            delete flow;
            f.Activate();
        }
        if (c.endState == SAVE_FLOW_DONE) {
            EXPECT_TRUE(f.Finished()) << "ends at once";
            if (c.mode == SAVE_FLOW_PUSHED) {
                EXPECT_EQ(MenuController.Outgoing(), &f) << "pops itself";
                EXPECT_EQ(MenuController.Count(), 0);
            }
            EXPECT_EQ(SavedName(), c.file) << "the file untouched";
            if (c.storage == STORAGE::NO_FOLDER) {
                EXPECT_FALSE(std::filesystem::exists(folder.root / "appdata")) << "nothing written";
                // With XDG_DATA_HOME set again, this ends the state without a folder before the
                // next case.
                SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
            }
            continue;
        }
        EXPECT_EQ(f.state, SAVE_FLOW_CHECK);
        EXPECT_EQ(f.MessageText(), SAVE_CHECK_TEXT);
        Wait(f, 1.0f);
        // Frame 31 of the check, about 1.03 seconds in, so still inside its two seconds.
        Frame(f, true); // an accept while the check shows does nothing
        EXPECT_EQ(f.state, SAVE_FLOW_CHECK);
        EXPECT_EQ(SavedName(), c.storage == STORAGE::FOUND ? "Old" : "") << "nothing written yet";
        // Adds 33 frames for 64 in all, about 2.13 seconds, just past the end of the check.
        Wait(f, 1.1f);
        EXPECT_EQ(f.state, c.endState);
        EXPECT_EQ(f.MessageText(), c.message);
        EXPECT_TRUE(f.messageOnly) << "the continue prompt";
        EXPECT_EQ(SavedName(), c.file);
        EXPECT_FALSE(std::filesystem::exists(folder.Folder() / ".KESTRIX.kestrix-new")) << "no temporary file left";

        Frame(f, true);
        if (c.endState == SAVE_FLOW_SAVED) {
            EXPECT_TRUE(f.Finished());
            if (c.mode == SAVE_FLOW_PUSHED) {
                // The stack needs another frame to pop the finished flow; f is not used after it.
                Frame(f);
                EXPECT_EQ(MenuController.Count(), 0) << "popped";
            }
        } else {
            // Accept tries again: the check once more, and the same failure.
            EXPECT_EQ(f.state, SAVE_FLOW_RECHECK);
            EXPECT_EQ(f.MessageText(), SAVE_RECHECK_TEXT);
            Wait(f, 2.1f);
            EXPECT_EQ(f.state, SAVE_FLOW_FAILED);
        }
    }
}

TEST_F(SaveFlowTest, AnUnknownStateIsFatal)
{
    MENU_SAVE flow(SAVE_FLOW_GAME);
    const char* fatal = nullptr;
    try {
        // The first number past the valid range. The handler takes only a const char*, so an
        // exception of another type would fail the test.
        flow.SetState(SAVE_FLOW_LAST_STATE + 1);
    } catch (const char* text) {
        fatal = text;
    }
    ASSERT_NE(fatal, nullptr);
    EXPECT_STREQ(fatal, "MENU_SAVE::SetState, Unknown state encountered");
    // The flow must still accept a valid state after the throw.
    flow.SetState(SAVE_FLOW_DONE);
    EXPECT_TRUE(flow.Finished());
}

} // namespace
