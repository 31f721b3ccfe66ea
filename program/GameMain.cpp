#include "program/GameMain.h"

#include "audio/ChannelController.h"
#include "audio/Sfx.h"
#include "core/Memory.h"
#include "core/SteppedFrames.h"
#include "core/Timer.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "engine/Engine.h"
#include "platform/Window.h"
#include "game/input/ComboController.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"
#include "ui/Loading.h"
#include "ui/MenuController.h"
#include "input/Controller.h"
#include "render/Camera.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/scene/Water.h"
#include "render/sprites/Language.h"

#include <cstdio>
#include <cstring>

void (*StartScreens)() = nullptr;

namespace {

constexpr float LOADING_FRAME_STEP = 0.01f;

// The error message's box, in screen units around the screen's middle.
constexpr float ERROR_BOX_LEFT = 32.0f;
constexpr float ERROR_BOX_RIGHT = 608.0f;
constexpr float ERROR_BOX_HALF_HEIGHT = 64.0f;
constexpr int ERROR_TEXT_LENGTH = 256;
constexpr int ERROR_LAYER = 0;

// The big menu font's line spacing.
constexpr int FONT_LINE_SPACING = 4;

template <typename T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

// One frame that animates the loading screens while the settings load.
void LoadingFrame(bool present)
{
    MenuController.Update(LOADING_FRAME_STEP);
    MenuController.Draw();
    if (present) EndFrame();
}

void LoadSettings()
{
    SfxConfig = new SFX_CONFIG("SFX", nullptr);
    LoadingFrame(true);
    GameConfig = new GAME_CONFIG("Settings", nullptr);
    LoadingFrame(true);
    LevelConfig = new LEVEL_CONFIG("Level", nullptr);
    LoadingFrame(true);
    SpecialConfig = new SPECIAL_CONFIG("SPECIALS", "Special.ini");
    LoadingFrame(false);
}


} // namespace

CONTROLLER* FindPlayerController(const char* guid)
{
    for (int i = 0; i < Controllers.count; ++i)
        if (Controllers[i] && std::strcmp(Controllers[i]->identity, guid) == 0) return Controllers[i];
    return CurrentKeyboard;
}

void CreateWaterEffect()
{
    const float cells[2] = {48, 96};
    delete WaterEffect;
    WaterEffect = new WaterWaveEffect(VECTOR(0, 40, 0, 1), VECTOR(0, 1, 0, 1), cells);
}

void GameMain()
{
    StartSteppedFrames();
    TIMER loopTimer;
    MenuController.Init();
    if (StartScreens) StartScreens();
    CreateWaterEffect();
    GameInput.Init();
    LoadingFrame(true);
    LoadSettings();

    loopTimer.Reset();
    // The current profile is the first player's; fresh profiles take their
    // names from the language table.
    SaveData.currentProfile = [] { return Game.players.count > 0 ? Game.players[0]->profile : 0; };
    ProfileNameText = [](int id) { return StringTable.GetString(id); };
    SaveData.Reset();
    // A loaded save's music volume takes effect at once.
    SaveData.onLoaded = [] { MenuController.SetMusicVolume(1.0f); };
    AllLevelsUnlocked = false;
    ComboController.Init();
    // The screens' big font, checked like every menu font.
    LoadMenuFont(MenuController.fonts[FONT_30], "Menus\\Font30.spr", 0, FONT_LINE_SPACING);
    LoadingFrame(false);

    // Player 0 plays with the configured controller, player 1 with the
    // keyboard.
    Game.CreatePlayers(GAME_PLAYERS);
    Game.players[0]->SetDefaultBindings(FindPlayerController(GameConfig->controllerGuid), Game.type);
    Game.players[1]->SetDefaultBindings(CurrentKeyboard, Game.type);

    GameInput.SetActiveSlots(1);
    Game.players[0]->active = false;
    ResetTimeAttack();
    // In full screen there is no desktop to reach: the mouse starts
    // captured and steering.
    if (VideoCards[0] && VideoCards[0]->settings && VideoCards[0]->settings->FullScreen && !Game.mouseControl)
        Game.ToggleMouseControl();

    GameQuitRequested = false;
    // From here every frame looks at the messages: a request to end closes
    // the window, and the shut-down keeps what the run changed.
    platform::QuitSignalsCloseTheWindow();
    while (!GameQuitRequested) MainLoopFrame(loopTimer.Step(true));
}

void MainLoopFrame(float dt)
{
    if (dt > MAX_FRAME_STEP) dt = MAX_FRAME_STEP;
    MenuController.Update(dt);
    MenuController.Draw();
    EndFrame();
}

void EndFrame()
{
    ChannelController.Update();
    UpdateControllers();
    static TIMER inputTimer;
    GameInput.Update(inputTimer.Step(true));
    // A loading screen's frames run as fast as its items load; stepped
    // frames keep game time on their own.
    const bool paced = !MenuController.Loading() && !SteppedFrames();
    for (VIDEO_CARD* card : VideoCards)
        if (card) card->Present(paced);
    EndSteppedFrame();
}

void ShutdownGame()
{
    MenuController.Shutdown();
    ComboController.Clear();
    DeleteAndClear(SfxConfig);
    DeleteAndClear(GameConfig);
    DeleteAndClear(LevelConfig);
    DeleteAndClear(SpecialConfig);
    StringTable.Free();
    Game.Shutdown();
    DeleteAndClear(WaterEffect);
    MenuController.menuSounds.Unload();
    SystemFont.Release();
    SfxShutdown();
    GraphicsShutdown();
    EngineShutdown();
}

void ShowErrorMessage(int code, const char* text)
{
    static VIEW view;
    static CAMERA camera;
    if (!view.card) {
        view.Init();
        view.SetRenderTarget(0, 0);
        view.flags |= VIEW_CLEAR_TARGET;
        view.clearColour = COLOUR_ARGB(0u);
        view.SetCamera(&camera);
    }
    Log("error %d \n", code);
    char message[ERROR_TEXT_LENGTH + 1];
    std::snprintf(message, sizeof message, "%.*s", ERROR_TEXT_LENGTH, text ? text : "");

    // Without a card (an error before the engine started) there is nothing
    // to draw on.
    if (view.card) {
        view.Begin();
        RECTANGLE box;
        box.Set(ERROR_BOX_LEFT, ScreenHeight / 2 - ERROR_BOX_HALF_HEIGHT, ERROR_BOX_RIGHT,
                ScreenHeight / 2 + ERROR_BOX_HALF_HEIGHT);
        SystemFont.PrintBox(box, message, ERROR_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE,
                            COLOUR_ARGB(0xFFFFFFFFu), VECTOR2(1.0f, 1.0f), 0.0f);
        view.Render(true);
    }
    EndFrame();
}

int32_t OnWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam)
{
    (void)message;
    (void)wparam;
    (void)lparam;
    return 0;
}
