#pragma once
// The profile, options and cheat screens driven through the action map by a
// virtual keyboard, with four players made and the screens of other work
// (the credits) replaced by makers that record the request; the save flows
// pushed are counted.
#include "core/Config.h"
#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "program/GameMain.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/play/SaveFlow.h"
#include "ui/MenuController.h"
#include "input/VirtualInput.h"
#include "render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace frontend_test {

constexpr int KEY_ESCAPE = 1, KEY_RETURN = 28, KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208;
constexpr float FRAME = 1.0f / 60.0f;

inline std::vector<int> Requested;

class REQUESTED_SCREEN : public MENU {
public:
    explicit REQUESTED_SCREEN(int screen) : screen(screen) {}
    int screen;
};

template <int SCREEN>
MENU* Record(int, int, int)
{
    Requested.push_back(SCREEN);
    return new REQUESTED_SCREEN(SCREEN);
}

// Screens on the stack driven by a virtual keyboard through the action map,
// at 640 × 480, with the screen makers put back as they were after each
// test. The makers of the screens a test does not build are its own to set.
class ScreenKeysTest : public test_input::VirtualInputTest {
protected:
    void SetUp() override
    {
        VirtualInputTest::SetUp();
        savedWidth = ScreenWidth;
        savedHeight = ScreenHeight;
        ScreenWidth = 640;
        ScreenHeight = 480;
        keyboard = &Attach(platform::DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard");
        InitControllers();
        GameInput.Init();
        GameInput.SetActiveSlots(0x3);
        MenuController.Init();
        std::copy(std::begin(ScreenMakers), std::end(ScreenMakers), savedMakers);
    }
    void TearDown() override
    {
        MenuController.Shutdown();
        AfterScreens();
        std::copy(std::begin(savedMakers), std::end(savedMakers), ScreenMakers);
        ScreenWidth = savedWidth;
        ScreenHeight = savedHeight;
        VirtualInputTest::TearDown();
    }
    // What a test takes down once its screens are gone.
    virtual void AfterScreens() {}

    // One frame: devices, the action map, then the stack.
    virtual void Frame(float dt = FRAME)
    {
        UpdateControllers();
        GameInput.Update(dt);
        MenuController.Update(dt);
    }
    void Press(int key)
    {
        keyboard->keys[key] = 0x80;
        Frame();
        keyboard->keys[key] = 0;
        Frame();
    }
    // Until no transition runs.
    void Settle()
    {
        for (int i = 0; i < 200 && MenuController.GetFadeType() != FADE_NONE; ++i) Frame(0.05f);
    }

    platform::VIRTUAL_INPUT_DEVICE* keyboard = nullptr;
    float savedWidth = 0, savedHeight = 0;
    SCREEN_MAKER savedMakers[OTHER_SCREENS] = {};
};

class ScreenDriverTest : public ScreenKeysTest {
protected:
    void SetUp() override
    {
        // Settings read from a folder that is not there: every default.
        std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
        ScreenKeysTest::SetUp();
        Game.CreatePlayers(GAME_PLAYERS);
        for (int i = 0; i < Game.players.count; ++i) Game.players[i]->profile = i;
        SaveData.currentProfile = [] { return Game.players.count > 0 ? Game.players[0]->profile : 0; };
        SaveData.Reset();
        AllLevelsUnlocked = false;
        Requested.clear();
        saveFlowsSeen = 0;
        lastSaveFlow = nullptr;
        ScreenMakers[SCREEN_CREDITS] = Record<SCREEN_CREDITS>;
    }
    void AfterScreens() override
    {
        Game.players.Clear();
        SaveData.currentProfile = nullptr;
    }

    // A frame, counting each save flow that comes on top once (it may
    // finish at once).
    void Frame(float dt = FRAME) override
    {
        ScreenKeysTest::Frame(dt);
        MENU* top = MenuController.Top();
        if (dynamic_cast<MENU_SAVE*>(top) && top != lastSaveFlow) ++saveFlowsSeen;
        if (dynamic_cast<MENU_SAVE*>(top)) lastSaveFlow = top;
    }
    void Hold(int key, int frames, float dt = FRAME)
    {
        keyboard->keys[key] = 0x80;
        for (int i = 0; i < frames; ++i) Frame(dt);
        keyboard->keys[key] = 0;
        Frame(dt);
    }
    template <typename SCREEN>
    SCREEN* Open(SCREEN* screen)
    {
        MenuController.Push(screen, FADE_NONE);
        Frame(0.0f);
        return screen;
    }
    static int RequestedOnTop()
    {
        auto* top = dynamic_cast<REQUESTED_SCREEN*>(MenuController.Top());
        return top ? top->screen : -1;
    }

    int saveFlowsSeen = 0;
    MENU* lastSaveFlow = nullptr;
};

} // namespace frontend_test
