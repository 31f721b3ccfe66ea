// The cheat combos: a key counts only after a frame with every key up, a
// wrong key starts the sequence over, and the sequence has no time limit.
#include "game/input/ComboController.h"
#include "input/Controller.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

class KEYS_DOWN : public CONTROLLER {
public:
    KEYS_DOWN() : CONTROLLER(platform::DIDEVICEINSTANCEA{}) {}
    float GetValue(int type, int index) override { return type == VALUE_KEY && down.count(index) ? 1.0f : 0.0f; }
    std::set<int> down;
};

KEYS_DOWN* Keys = nullptr;
CONTROLLER* TestKeys()
{
    return Keys;
}

class ComboControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Keys = &keys;
        saved = ComboInput;
        ComboInput = TestKeys;
        ComboController.Init();
    }
    void TearDown() override
    {
        ComboController.Clear();
        ComboInput = saved;
        Keys = nullptr;
    }
    void Frame(std::set<int> down, float dt = 1.0f / 60.0f)
    {
        keys.down = std::move(down);
        ComboController.Update(dt);
    }
    void Tap(int key, float gap = 1.0f / 60.0f)
    {
        Frame({key});
        Frame({}, gap);
    }
    bool Activated() const { return ComboController.First()->activated; }

    KEYS_DOWN keys;
    CONTROLLER* (*saved)() = nullptr;
};

} // namespace

TEST_F(ComboControllerTest, InitLeavesTheUnlockComboAlone)
{
    ASSERT_EQ(ComboController.combos.count, 1);
    EXPECT_EQ(ComboController.First()->id, COMBO_UNLOCK_ALL);
    EXPECT_EQ(ComboController.First()->keys.count, 8);
    ComboController.Init();
    EXPECT_EQ(ComboController.combos.count, 1) << "a second Init starts over";
}

TEST_F(ComboControllerTest, TheSequenceTypedKeyByKeyIsRecognised)
{
    Frame({});
    for (int key : UnlockComboKeys) {
        EXPECT_FALSE(Activated());
        Tap(key);
    }
    EXPECT_TRUE(Activated());
    EXPECT_EQ(ComboController.First()->progress, 0);
}

TEST_F(ComboControllerTest, AWrongKeyBetweenStartsItOverAndAHeldKeyCountsOnce)
{
    Frame({});
    for (int i = 0; i < 4; ++i) Tap(UnlockComboKeys[i]);
    EXPECT_EQ(ComboController.First()->progress, 4);
    Tap(0x39); // space: noise
    EXPECT_EQ(ComboController.First()->progress, 0);
    for (int key : UnlockComboKeys) Tap(key);
    EXPECT_TRUE(Activated()) << "typed again after the noise";

    ComboController.ResetAll();
    Frame({});
    Frame({UnlockComboKeys[0]});
    for (int i = 0; i < 10; ++i) Frame({UnlockComboKeys[0]}); // held
    Frame({});
    EXPECT_EQ(ComboController.First()->progress, 1);
    // A second key pressed before the first is released does not count.
    Frame({UnlockComboKeys[1]});
    Frame({UnlockComboKeys[1], UnlockComboKeys[2]});
    Frame({});
    EXPECT_EQ(ComboController.First()->progress, 2);
}

TEST_F(ComboControllerTest, KeysDownInOneFrameCountInCodeOrderAndNoiseInTheSameFrameResets)
{
    Frame({});
    for (int i = 0; i < 2; ++i) Tap(UnlockComboKeys[i]);
    // The third and fourth keys are both L: one frame with L and a key of a
    // lower code (A) compares A first, which starts over.
    Frame({0x1E, UnlockComboKeys[2]});
    Frame({});
    EXPECT_EQ(ComboController.First()->progress, 0);
}

TEST_F(ComboControllerTest, SlowTypingIsNeverTimedOut)
{
    Frame({});
    for (int key : UnlockComboKeys) Tap(key, 30.0f); // half a minute between keys
    EXPECT_TRUE(Activated());
    EXPECT_GT(ComboController.First()->elapsed, 200.0f);
    ComboController.ResetAll();
    EXPECT_FALSE(Activated());
    EXPECT_EQ(ComboController.First()->elapsed, 0.0f);
}

TEST_F(ComboControllerTest, WithoutAControllerEveryKeyReadsUp)
{
    Keys = nullptr;
    for (int i = 0; i < 3; ++i) Frame({});
    EXPECT_FALSE(Activated());
    EXPECT_EQ(ComboController.First()->progress, 0);
}
