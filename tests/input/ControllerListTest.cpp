#include "VirtualInput.h"

#include <cstring>
#include <vector>

using namespace test_input;
using namespace platform;

namespace {

// The sort keys and names of Controllers, front to back.
std::vector<std::string> ListNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < Controllers.count; ++i) names.push_back(Controllers[i]->instance.tszInstanceName);
    return names;
}

} // namespace

TEST_F(VirtualInputTest, MostCapableControllerComesFirstAndFirstPersonDevicesLast)
{
    Attach(DI8DEVTYPE_MOUSE, 0, 0, 0, "mouse");
    Attach(DI8DEVTYPE_1STPERSON, 2, 2, 0, "first person");
    Attach(DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard");
    Attach(DI8DEVTYPE_GAMEPAD, 2, 10, 1, "gamepad");
    InitControllers();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"gamepad", "keyboard", "mouse", "first person"}));
    EXPECT_EQ(Controllers[0]->sortKey, 88);
    EXPECT_EQ(Controllers[0]->kind, CONTROLLER_JOYSTICK);
    EXPECT_EQ(Controllers[3]->sortKey, -1);
    EXPECT_EQ(Controllers[3]->kind, CONTROLLER_JOYSTICK);
}

TEST(SortControllers, ExchangeSortDecidesTheOrderOfEqualKeys)
{
    struct CASE {
        std::vector<int> keys;  // in enumeration order
        std::vector<int> order; // the resulting order, as enumeration positions
    };
    const CASE cases[] = {
        {{10, 10, 50}, {2, 1, 0}},
        {{0, 10, 10}, {1, 2, 0}},
        {{5, 10, 10, 20}, {3, 2, 1, 0}},
        {{50, 10, 10, 0}, {0, 1, 2, 3}},
        {{}, {}},
    };
    for (const CASE& c : cases) {
        ARRAY<CONTROLLER*> list;
        platform::DIDEVICEINSTANCEA instance{};
        for (size_t i = 0; i < c.keys.size(); ++i) {
            CONTROLLER* controller = list.Add(new CONTROLLER(instance)); // no input object: never created
            controller->sortKey = c.keys[i];
            controller->kind = int(i);
        }
        SortControllers(list, false);
        std::vector<int> order;
        for (int i = 0; i < list.count; ++i) order.push_back(list[i]->kind);
        EXPECT_EQ(order, c.order) << "keys " << ::testing::PrintToString(c.keys);
    }
}

TEST_F(VirtualInputTest, TypeByteChoosesTheControllerOrALogLine)
{
    struct CASE {
        uint32_t type;
        int kind; // -1: no controller
        const char* log;
    };
    const CASE cases[] = {
        {0x12, CONTROLLER_MOUSE, ""},
        {0x13, CONTROLLER_KEYBOARD, ""},
        {0x14, CONTROLLER_JOYSTICK, ""},
        {0x15, CONTROLLER_JOYSTICK, ""},
        {0x0215, CONTROLLER_JOYSTICK, ""}, // subtype bits above the type byte
        {0x18, CONTROLLER_JOYSTICK, ""},
        {0x11, -1, "Unknown controller type 17\n"},
        {0x16, -1, "Unknown controller type 22\n"},
        {0x17, -1, "Unknown controller type 23\n"},
        {0x19, -1, "Unknown controller type 25\n"},
        {0x1C, -1, "Unknown controller type 28\n"},
        {0x10, -1, ""},
        {0x1D, -1, ""},
        {0x00, -1, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        Attach(c.type, 2, 4, 0);
        LogText.clear();
        InitControllers();
        if (c.kind < 0) {
            EXPECT_EQ(Controllers.count, 0);
        } else {
            ASSERT_EQ(Controllers.count, 1);
            EXPECT_EQ(Controllers[0]->kind, c.kind);
        }
        EXPECT_EQ(LogText, c.log);
        ShutdownControllers();
        DetachVirtualInputDevices();
    }
}

TEST_F(VirtualInputTest, DevicesThatCannotBeCreatedAreDroppedInPlace)
{
    Attach(DI8DEVTYPE_GAMEPAD, 2, 4, 0, "pad A").createResult = DIERR_GENERIC;
    Attach(DI8DEVTYPE_GAMEPAD, 2, 4, 0, "pad B").createResult = DIERR_DEVICENOTREG;
    Attach(DI8DEVTYPE_JOYSTICK, 2, 4, 0, "stick");
    Attach(DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard").createResult = E_HANDLE;
    Attach(DI8DEVTYPE_JOYSTICK, 2, 4, 0, "stick 2");
    InitControllers();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"stick", "stick 2"}));
    EXPECT_EQ(CurrentKeyboard, nullptr);
    EXPECT_FALSE(devices[0].opened);
    EXPECT_TRUE(devices[2].acquired);
}

TEST_F(VirtualInputTest, LastKeyboardAndMouseAcquiredBecomeCurrent)
{
    Attach(DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard 1");
    Attach(DI8DEVTYPE_MOUSE, 0, 0, 0, "mouse 1");
    Attach(DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard 2");
    Attach(DI8DEVTYPE_MOUSE, 0, 0, 0, "mouse 2");
    InitControllers();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"keyboard 1", "keyboard 2", "mouse 1", "mouse 2"}));
    EXPECT_EQ(CurrentKeyboard, Controllers[1]);
    EXPECT_EQ(CurrentMouse, Controllers[3]);
    EXPECT_EQ(devices[0].cooperativeLevel, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(devices[0].dataFormatSize, 256u);
    EXPECT_EQ(devices[1].dataFormatSize, 16u);

    // Unacquiring any keyboard clears the global, whichever it pointed at.
    Controllers[0]->Unacquire();
    EXPECT_EQ(CurrentKeyboard, nullptr);

    ShutdownControllers();
    ShutdownControllers();
    EXPECT_EQ(Controllers.count, 0);
    EXPECT_EQ(DirectInputObject, nullptr);
    EXPECT_EQ(CurrentMouse, nullptr);
}

TEST_F(VirtualInputTest, WithoutAWindowNoKeyboardOrMouseBecomesCurrent)
{
    Host.window = nullptr;
    Attach(DI8DEVTYPE_KEYBOARD);
    Attach(DI8DEVTYPE_MOUSE);
    InitControllers();
    EXPECT_EQ(CurrentKeyboard, nullptr);
    EXPECT_EQ(CurrentMouse, nullptr);
    EXPECT_EQ(devices[0].dataFormatSize, 0u); // never configured
    EXPECT_NE(LogText.find("Invalid parameter \n"), std::string::npos); // Acquire without a format
}

TEST_F(VirtualInputTest, AxesGetTheFullRangeAndObjectsSortByOffset)
{
    platform::VIRTUAL_INPUT_DEVICE& pad = Attach(DI8DEVTYPE_GAMEPAD, 6, 12, 2);
    InitControllers();
    ASSERT_EQ(Controllers.count, 1);
    CONTROLLER* controller = Controllers[0];
    ASSERT_EQ(controller->objects.count, 6 + 12 + 2);
    for (int i = 1; i < controller->objects.count; ++i)
        EXPECT_LT(controller->objects[i - 1]->instance.dwOfs, controller->objects[i]->instance.dwOfs);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(dynamic_cast<CONTROLLER_OBJECT_AXIS*>(controller->objects[i]), nullptr);
        EXPECT_EQ(pad.rangeMin[i], 0);
        EXPECT_EQ(pad.rangeMax[i], 65536);
    }
    EXPECT_NE(dynamic_cast<CONTROLLER_OBJECT_POV*>(controller->objects[6]), nullptr);  // offset 32
    EXPECT_NE(dynamic_cast<CONTROLLER_OBJECT_BUTTON*>(controller->objects[8]), nullptr); // offset 48
    EXPECT_EQ(pad.cooperativeLevel, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_FLOAT_EQ(controller->deadZone, 0.3f);
}

TEST(ControllerObjects, ObjectTypeIsTheLowByteOfTheTypeWord)
{
    platform::DIDEVICEINSTANCEA instance{};
    CONTROLLER controller(instance);
    const struct {
        uint32_t type;
        int made; // 0 none, 1 axis, 2 button, 3 point of view
    } cases[] = {{0x01, 1}, {0x02, 1}, {0x03, 1}, {0x0502, 1}, {0x04, 2}, {0x08, 2}, {0x0C, 2}, {0x10, 3},
                 {0x40, 3}, {0x80, 3}, {0x00, 0}, {0x20, 0}, {0x05, 0}, {0xFF00, 0}};
    for (const auto& c : cases) {
        int before = controller.objects.count;
        platform::DIDEVICEOBJECTINSTANCEA object{};
        object.dwType = c.type;
        controller.AddObject(object);
        SCOPED_TRACE(c.type);
        if (c.made == 0) {
            EXPECT_EQ(controller.objects.count, before);
            continue;
        }
        ASSERT_EQ(controller.objects.count, before + 1);
        CONTROLLER_OBJECT* made = controller.objects[before];
        EXPECT_EQ(dynamic_cast<CONTROLLER_OBJECT_AXIS*>(made) != nullptr, c.made == 1);
        EXPECT_EQ(dynamic_cast<CONTROLLER_OBJECT_BUTTON*>(made) != nullptr, c.made == 2);
        EXPECT_EQ(dynamic_cast<CONTROLLER_OBJECT_POV*>(made) != nullptr, c.made == 3);
    }
}

TEST(ControllerNames, LongNamesAreCutToFitAndTheIdentityIsTheGuidText)
{
    platform::DIDEVICEINSTANCEA instance{};
    std::memset(instance.tszInstanceName, 'a', 259);
    std::memset(instance.tszProductName, 'b', 259);
    instance.guidInstance = {0x01234567, 0x89ab, 0xcdef, {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}};
    CONTROLLER controller(instance);
    EXPECT_EQ(std::string(controller.name), std::string(255, 'a'));
    EXPECT_STREQ(controller.identity, "{01234567-89ab-cdef-fedc-ba9876543210}");
    EXPECT_FALSE(controller.created);
    EXPECT_EQ(controller.device, nullptr);

    std::strcpy(instance.tszInstanceName, "Pad");
    std::strcpy(instance.tszProductName, "Pad Maker");
    CONTROLLER named(instance);
    EXPECT_STREQ(named.name, "Pad (Pad Maker)");
}

TEST(DirectInputErrors, ResultCodesAreLoggedByName)
{
    static std::string text;
    text.clear();
    SetLogSink([](const char* line) { text += line; });
    LogDirectInputError(platform::DIERR_INPUTLOST, "controller", 42);
    LogDirectInputError(platform::DI_OK, "controller", 7);
    LogDirectInputError(platform::E_ACCESSDENIED, "controller", 9);
    LogDirectInputError(12345, "controller", 1);
    SetLogSink(nullptr);
    EXPECT_EQ(text, "controller(42) : DIERR_INPUTLOST\ncontroller(7) : DI_OK\ncontroller(9) : Unknown\n"
                    "controller(1) : Unknown\n");
    EXPECT_STREQ(DirectInputErrorName(platform::E_POINTER), "E_POINTER");
    EXPECT_STREQ(DirectInputErrorName(platform::DIERR_UNSUPPORTED), "DIERR_UNSUPPORTED");
}

TEST_F(VirtualInputTest, UpdatePollsOnlyPolledDevices)
{
    UpdateControllers(); // empty list: only the timer steps
    Attach(DI8DEVTYPE_JOYSTICK, 2, 2, 0).polled = true;
    Attach(DI8DEVTYPE_JOYSTICK, 2, 2, 0);
    InitControllers();
    UpdateControllers();
    UpdateControllers();
    EXPECT_EQ(devices[0].pollCalls, 2);
    EXPECT_EQ(devices[1].pollCalls, 0);
}

TEST_F(VirtualInputTest, RefusedDataFormatIsFatal)
{
    InitControllers(); // nothing attached yet: only the input object
    platform::VIRTUAL_INPUT_DEVICE& keyboard = Attach(DI8DEVTYPE_KEYBOARD);
    MOUSE mouse(keyboard.instance); // a mouse over a keyboard device
    ASSERT_TRUE(mouse.created);
    LogText.clear();
    try {
        mouse.Acquire();
        FAIL() << "not fatal";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Fatal DirectInput Error\n");
    }
    EXPECT_EQ(LogText.rfind("controller(", 0), 0u);
    EXPECT_NE(LogText.find(") : DIERR_INVALIDPARAM\n"), std::string::npos);
}
