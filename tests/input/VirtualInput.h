#pragma once
// A fixture that puts virtual devices in place of the machine's and a
// scripted window under the controllers.
#include "core/Memory.h"
#include "input/Controller.h"
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>

namespace test_input {

inline std::string LogText;
inline CONTROLLER_HOST Host;
inline CONTROLLER_HOST ScriptedHost() { return Host; }
inline void CaptureLog(const char* text) { LogText += text; }

class VirtualInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UseVirtualInputOnly(true);
        platform::VirtualDesktop = {};
        savedHost = ControllerHost;
        Host = {reinterpret_cast<platform::WINDOW*>(0x1000), false, 640, 480}; // never looked into
        ControllerHost = ScriptedHost;
        LogText.clear();
        SetLogSink(CaptureLog);
    }
    void TearDown() override
    {
        ShutdownControllers();
        platform::DetachVirtualInputDevices();
        platform::UseVirtualInputOnly(false);
        ControllerHost = savedHost;
        SetLogSink(nullptr);
    }

    // A device with its own instance identity, attached in call order.
    platform::VIRTUAL_INPUT_DEVICE& Attach(uint32_t type, uint32_t axes = 0, uint32_t buttons = 0, uint32_t povs = 0,
                                           const char* name = "Device")
    {
        platform::VIRTUAL_INPUT_DEVICE& device = devices.emplace_back();
        device.instance.dwSize = sizeof(device.instance);
        device.instance.dwDevType = type;
        device.instance.guidInstance = {uint32_t(devices.size()), 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
        std::snprintf(device.instance.tszInstanceName, sizeof(device.instance.tszInstanceName), "%s", name);
        std::snprintf(device.instance.tszProductName, sizeof(device.instance.tszProductName), "%s", name);
        device.axes = axes;
        device.buttons = buttons;
        device.povs = povs;
        platform::AttachVirtualInputDevice(&device);
        return device;
    }

    std::deque<platform::VIRTUAL_INPUT_DEVICE> devices; // stable addresses
    CONTROLLER_HOST (*savedHost)() = nullptr;
};

} // namespace test_input
