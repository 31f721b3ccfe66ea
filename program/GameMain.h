#pragma once
// The game's main routine and its one loop: the first screens, the game's
// settings loaded while a loading screen already animates, then frames of
// the screen stack until the quit flag is set; the end of every frame; the
// shut-down in its fixed order; and the file-error hook that shows a
// message on the screen. Everything here runs on the main thread.
#include "ui/MenuHooks.h" // GameQuitRequested
#include "ui/SystemFont.h"

#include <cstdint>

class CONTROLLER;

// The screens the program starts with: the title screen under the menu
// loader with its splash. The title screen belongs to the front end above
// the game, so the program installs this before WinMain runs; null starts
// with an empty stack.
extern void (*StartScreens)();

// A frame never advances the game by more than this.
constexpr float MAX_FRAME_STEP = 0.16666667f;

// The water surface every level with water shows (WaterEffect): a grid of
// 48 × 96 cells, level with the plane through (0, 40, 0) facing up until a
// level gives it its height. Shut-down deletes it.
void CreateWaterEffect();
// From start-up to the end of the main loop.
void GameMain();
// One frame of the loop: the screen stack updated with dt (capped at
// MAX_FRAME_STEP) and drawn, then EndFrame.
void MainLoopFrame(float dt);
// The end of every frame: sound, every controller, the action map, then a
// present on every card (which pumps the window's messages), and with
// stepped frames (the tests' switch, see core/SteppedFrames.h) the game
// clock moved on.
void EndFrame();
// Takes the game and the engine down in their fixed order; safe after a
// start-up that a fatal error cut short.
void ShutdownGame();
// The file system's error hook: draws the text as one frame of its own.
void ShowErrorMessage(int code, const char* text);
// The game's window-message hook: handles nothing (0).
int32_t OnWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam);

// The controller whose identity text is exactly guid among Controllers (the
// first of them), else CurrentKeyboard: the one player 0 plays with.
CONTROLLER* FindPlayerController(const char* guid);
