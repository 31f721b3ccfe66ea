#include "input/ActionBinding.h"
#include "input/Controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A controller whose every value is what the test says.
class SCRIPTED_CONTROLLER : public CONTROLLER {
public:
    SCRIPTED_CONTROLLER() : CONTROLLER(platform::DIDEVICEINSTANCEA{}) {}
    float GetValue(int type, int index) override
    {
        lastType = type;
        lastIndex = index;
        return value;
    }
    float value = 0.0f;
    int lastType = 0, lastIndex = 0;
};

struct FRAME {
    float value;
    float dt;
    int flags;          // expected after the update
    int reader = 0;     // 1 takes the press, 2 takes the event, after checking
};

void TakePress(ACTION_BINDING& b)
{
    if (b.flags & ACTION_DOWN)
        b.flags = (b.flags & ~(ACTION_DOUBLE | ACTION_SINGLE | ACTION_RELEASED | ACTION_EVENT)) | ACTION_CONSUMED;
}
void TakeEvent(ACTION_BINDING& b)
{
    if (b.flags & ACTION_EVENT) b.flags = (b.flags & ~ACTION_EVENT) | ACTION_CONSUMED;
}

void RunFrames(const std::vector<FRAME>& frames, ACTION_BINDING binding = {})
{
    SCRIPTED_CONTROLLER controller;
    for (size_t i = 0; i < frames.size(); ++i) {
        controller.value = frames[i].value;
        binding.Update(&controller, frames[i].dt);
        EXPECT_EQ(binding.flags, frames[i].flags) << "frame " << i;
        if (frames[i].reader == 1) TakePress(binding);
        if (frames[i].reader == 2) TakeEvent(binding);
    }
}

const int D = ACTION_DOWN, E = ACTION_EVENT, R = ACTION_RELEASED, S = ACTION_SINGLE, W = ACTION_DOUBLE,
          C = ACTION_CONSUMED;

} // namespace

TEST(ActionBinding, DownMeansStrictlyAboveOneHalfAndValuesAreClamped)
{
    const struct {
        float read, value;
        bool down;
    } cases[] = {{0.5f, 0.5f, false},  {0.50001f, 0.50001f, true}, {0.6f, 0.6f, true}, {128.0f, 1.0f, true},
                 {-3.0f, 0.0f, false}, {NAN, 0.0f, false},          {1.0f, 1.0f, true}, {0.0f, 0.0f, false}};
    for (const auto& c : cases) {
        SCRIPTED_CONTROLLER controller;
        controller.value = c.read;
        ACTION_BINDING binding;
        binding.kind = VALUE_AXIS;
        binding.code = 3;
        binding.Update(&controller, 0.04f);
        EXPECT_EQ(binding.value, c.value) << c.read;
        EXPECT_EQ((binding.flags & ACTION_DOWN) != 0, c.down) << c.read;
        EXPECT_EQ(controller.lastType, VALUE_AXIS);
        EXPECT_EQ(controller.lastIndex, 3);
    }
}

TEST(ActionBinding, HeldKeyRepeatsAfterHalfASecondThenEveryTenth)
{
    // Steady 0.04 s frames with a reader that takes every event.
    SCRIPTED_CONTROLLER controller;
    controller.value = 1.0f;
    ACTION_BINDING binding;
    std::vector<int> eventFrames;
    for (int frame = 1; frame <= 22; ++frame) {
        binding.Update(&controller, 0.04f);
        if (binding.flags & ACTION_EVENT) eventFrames.push_back(frame);
        TakeEvent(binding);
    }
    EXPECT_EQ(eventFrames, (std::vector<int>{1, 13, 16, 19, 22}));
    // Exactly representable steps pin "strictly greater": held 0.5 is not enough.
    ACTION_BINDING exact;
    eventFrames.clear();
    for (int frame = 1; frame <= 25; ++frame) {
        exact.Update(&controller, 1.0f / 32);
        if (exact.flags & ACTION_EVENT) eventFrames.push_back(frame);
        TakeEvent(exact);
    }
    EXPECT_EQ(eventFrames, (std::vector<int>{1, 17, 21, 25}));
}

TEST(ActionBinding, StateMachineFrameByFrame)
{
    const float T = 0.125f, t = 0.0625f; // exact in binary
    // No reader: the press event stays set until someone takes it.
    SCOPED_TRACE("single press: the window closes after more than 0.2 s");
    RunFrames({{1, T, D | E}, {0, T, E | R}, {0, t, E | R}, {0, t, E | S}, {0, t, E | S}});
    SCOPED_TRACE("double press inside the window");
    RunFrames({{1, T, D | E}, {0, T, E | R}, {1, t, D | E | W}, {0, t, E | R | W}});
    SCOPED_TRACE("a new press on the frame the window closes is single");
    RunFrames({{1, T, D | E}, {0, T, E | R}, {1, T, D | E | S}});
    SCOPED_TRACE("a release on a long frame closes the window at once");
    RunFrames({{1, T, D | E}, {0, 0.25f, E | S}});
    SCOPED_TRACE("a taken press opens no window and no new press while held");
    RunFrames({{1, T, D | E, 1}, {1, T, D | C}, {0, T, 0}, {0, T, 0}, {1, T, D | E}});
    SCOPED_TRACE("a taken event counts as a taken press");
    RunFrames({{1, T, D | E, 2}, {1, T, D | C}, {0, T, 0}});
    SCOPED_TRACE("taking the press clears the window bits");
    RunFrames({{1, T, D | E}, {0, T, E | R}, {1, t, D | E | W, 1}, {1, t, D | C}, {0, t, 0}});
}

TEST(ActionBinding, LatchedBindingWaitsForTheReleaseWithoutEvents)
{
    ACTION_BINDING binding;
    binding.flags = ACTION_LATCHED;
    RunFrames({{1, 0.3f, ACTION_LATCHED}, {1, 0.3f, ACTION_LATCHED}, {0.5f, 0.1f, 0}, {0, 0.5f, 0}, {1, 0.1f, D | E}},
        binding);
    // Latched while up: cleared on the next update.
    ACTION_BINDING up;
    up.flags = ACTION_LATCHED;
    RunFrames({{0, 0.1f, 0}}, up);
}

TEST(ActionBinding, WithoutAControllerTheLastValueKeepsRunning)
{
    SCRIPTED_CONTROLLER controller;
    controller.value = 0.8f;
    ACTION_BINDING binding;
    binding.Update(&controller, 0.25f);
    ASSERT_EQ(binding.flags, D | E);
    binding.flags &= ~E;
    binding.Update(nullptr, 0.25f);
    EXPECT_EQ(binding.value, 0.8f);
    EXPECT_EQ(binding.held, 0.5f);
    EXPECT_EQ(binding.flags, D);
    binding.Update(nullptr, 0.25f);
    EXPECT_EQ(binding.flags, D | E); // auto-repeat from the kept value
    EXPECT_EQ(binding.repeat, 0.0f);
}

TEST(InputSlot, UpdatesEveryBindingWithItsController)
{
    SCRIPTED_CONTROLLER controller;
    controller.value = 1.0f;
    INPUT_SLOT slot;
    slot.controller = &controller;
    for (int i = 0; i < 3; ++i) slot.bindings.Add(new ACTION_BINDING());
    slot.Update(0.1f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slot.bindings[i]->flags, D | E);
        EXPECT_EQ(slot.bindings[i]->code, -1);
    }
    slot.controller = nullptr;
    controller.value = 0.0f;
    slot.Update(0.1f); // bindings keep their value
    EXPECT_EQ(slot.bindings[0]->flags, D | E);
}
