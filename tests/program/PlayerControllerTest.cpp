// Which controller player 0 plays with: the one whose identity text is the
// saved "ControllerGuid", else the current keyboard.
#include "program/GameMain.h"
#include "input/Controller.h"

#include "input/VirtualInput.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {
class PlayerControllerTest : public test_input::VirtualInputTest {};
} // namespace

TEST_F(PlayerControllerTest, PlayerOnePlaysWithTheSavedControllerElseTheKeyboard)
{
    Attach(DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard");
    Attach(DI8DEVTYPE_GAMEPAD, 2, 4, 0, "pad A");
    Attach(DI8DEVTYPE_GAMEPAD, 2, 4, 0, "pad B");
    InitControllers();
    ASSERT_NE(CurrentKeyboard, nullptr);
    // The second of the two pads.
    CONTROLLER* padB = nullptr;
    int pads = 0;
    for (int i = 0; i < Controllers.count; ++i)
        if (Controllers[i]->kind == CONTROLLER_JOYSTICK && ++pads == 2) padB = Controllers[i];
    ASSERT_NE(padB, nullptr);

    EXPECT_EQ(FindPlayerController(padB->identity), padB);
    EXPECT_EQ(FindPlayerController(""), CurrentKeyboard);
    // A text that names no attached controller: the keyboard.
    EXPECT_EQ(FindPlayerController("{00000009-0000-0000-0000-000000000000}"), CurrentKeyboard);
}
