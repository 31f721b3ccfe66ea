#include "engine/Engine.h"

#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "core/SaveStorage.h"
#include "input/Controller.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsWorld.h"
#include "platform/Com.h"
#include "platform/Process.h"
#include "platform/WindowSystem.h"
#include "render/Entity.h"
#include "render/Material.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/effects/Stream.h"
#include "render/scene/InstanceShadow.h"

#include <algorithm>

CONFIG_GFX* ConfigGfx = nullptr;
CONFIG_SYS* ConfigSys = nullptr;
bool OsIsWinNT = false;
bool OsIsWin9x = false;

namespace {

// Projected shadows find their receiver triangles through the physics world.
void ShadowTrianglesFromPhysics(const VECTOR& centre, float radius, int* count, int* indices, INSTANCE* receiver,
                                int maxIndices)
{
    PhysicsWorld.SphereToTrimesh(centre, radius, count, indices, receiver, maxIndices);
}

bool CardZeroFullScreen()
{
    return VideoCards[0] && VideoCards[0]->settings->FullScreen;
}

// What the controllers need of the window and of card 0's settings.
CONTROLLER_HOST EngineControllerHost()
{
    CONTROLLER_HOST host = {AppWindow ? AppWindow->window : nullptr, false, 640, 480};
    if (VIDEO_CARD* card = VideoCards[0]) {
        host.fullScreen = card->settings->FullScreen;
        host.width = card->settings->Width;
        host.height = card->settings->Height;
    }
    return host;
}

void CheckOperatingSystem()
{
    OsIsWin2000 = OsIsWinNT = OsIsWin9x = false;
    uint32_t version = platform::GetVersion();
    int major = int(version & 0xFF);
    if ((version & 0x80000000u) == 0) {
        if (major == 3 || major == 4) {
            OsIsWinNT = true;
            Log("Windows NT\n");
        } else {
            OsIsWin2000 = true;
            Log("Windows 2000 or Compatible\n");
        }
    } else if (major >= 4) {
        OsIsWin9x = true;
        Log("Windows 95/98 or Millenium Edition\n");
    } else {
        Log("Windows 3.1\n");
    }
    if (!OsIsWin2000 && !OsIsWin9x) FatalError("Unsupported Operating System Encountered\n");
}

template <typename T> void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

} // namespace

void EngineInit()
{
    platform::CoInitialize(nullptr);
    MemoryTrackerInit();
    CheckOperatingSystem();
    if (!ConfigGfx) ConfigGfx = new CONFIG_GFX();
    if (!ConfigSys) ConfigSys = new CONFIG_SYS();
    if (!ConfigPhysics) ConfigPhysics = new CONFIG_PHYSICS("Physics");
    ShadowTriangleQuery = ShadowTrianglesFromPhysics;
    platform::RaiseProcessPriority();
    FileSystem.Path(".");
    SaveStorage.InitDefaults();
}

void GraphicsInit()
{
    Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    // Without a display there is nothing to draw on: said as such.
    if (!Direct3D && platform::NoDisplay()) FatalError("GraphicsInit, %s", platform::NoDisplay());
    if (!Direct3D) FatalError("Unable to create Direct3D interface");

    int cards = std::min<int>(int(Direct3D->GetAdapterCount()), MAX_VIDEO_CARDS);
    // The game and the menus draw on card 0: without it there is nothing to draw on.
    if (cards == 0) FatalError("GraphicsInit, No display adapter found");
    for (int i = 0; i < cards; ++i) VideoCards[i] = new VIDEO_CARD(i);

    FullScreenQuery = CardZeroFullScreen;
    ControllerHost = EngineControllerHost;
    try {
        new APP_WINDOW(); // becomes AppWindow
    } catch (...) {
        // The object is gone with its failed constructor: the shut-down must
        // not find it.
        AppWindow = nullptr;
        throw;
    }

    // Card 0 is always active, whatever the other cards say.
    VideoCards[0]->settings->Active = true;
    for (VIDEO_CARD*& card : VideoCards) {
        if (!card) continue;
        if (card->settings->Active) card->CreateDevice();
        else DeleteAndClear(card);
    }
    PrimBuffer.Init();
    InitControllers();
}

void GraphicsShutdown()
{
    ShutdownControllers();
    StreamManager.Shutdown(); // before anything its thread could touch goes
    FreeMaterials();
    FreeEntities();
    PrimBuffer.Free();
    for (VIDEO_CARD*& card : VideoCards) DeleteAndClear(card);
    DeleteAndClear(AppWindow);
    if (Direct3D) Direct3D->Release();
    Direct3D = nullptr;
}

void EngineShutdown()
{
    SaveStorage.Shutdown();
    FileSystem.ClearPaths();
    DeleteAndClear(ConfigGfx);
    DeleteAndClear(ConfigSys);
    DeleteAndClear(ConfigPhysics); // writes the section back
    // The cards (in GraphicsShutdown) and the physics wrote their sections:
    // each settings file goes to the disk once, now.
    SaveSettingsFiles();
    MemoryTracker.Shutdown();
    StreamManager.Shutdown();
    platform::CoUninitialize();
}
