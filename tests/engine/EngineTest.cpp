// Engine start-up and shut-down over the null device and null windows: the
// cards made and kept, the settings written back, and a shut-down after a
// start-up that a fatal error cut short.
#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "engine/Engine.h"
#include "physics/ConfigPhysics.h"
#include "platform/GraphicsNull.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Material.h"
#include "render/Primitive.h"
#include "render/RenderTestSupport.h"
#include "render/VideoCard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using render_test::Mode;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        script.adapters.clear();
        platform::UseNullGraphics(&script);
        platform::UseNullWindowsForTesting(true);
    }

    void TearDown() override
    {
        GraphicsShutdown();
        EngineShutdown();
        platform::UseNullGraphics(nullptr);
        platform::UseNullWindowsForTesting(false);
        platform::ResetWindowsForTesting();
        platform::SetVersionForTesting(0);
        QuitRequested = WindowActive = false;
        FullScreenQuery = nullptr;
    }

    void Adapters(int n)
    {
        for (int i = 0; i < n; ++i) {
            platform::NULL_ADAPTER a;
            a.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
            a.textureFormats = {D3DFMT_A8R8G8B8};
            a.modes = {Mode(640, 480), Mode(800, 600)};
            script.adapters.push_back(a);
        }
    }

    void WriteSettings(const std::string& text) { settings.Write(text); }
    std::string ReadSettings() { return settings.Read(); }

    render_test::SCRATCH_SETTINGS settings{"engine", "KESTRIX.INI"};
    platform::NULL_GRAPHICS_SCRIPT script;
};

TEST_F(EngineTest, AtMostFourCardsAndCardZeroAlwaysActive)
{
    struct CASE {
        const char* what;
        int adapters;
        const char* settings;
        bool kept[4];
    };
    const CASE cases[] = {
        {"no card active: card 0 is", 2, "", {true, false, false, false}},
        {"only card 1 active: card 0 as well", 2,
         "[Video Card (Adapter 1)]\nActive=1\nFullScreen=0\n", {true, true, false, false}},
        {"six adapters, all active: four cards", 6,
         "[Video Card (Adapter 0)]\nActive=1\nFullScreen=0\n[Video Card (Adapter 1)]\nActive=1\nFullScreen=0\n"
         "[Video Card (Adapter 2)]\nActive=1\nFullScreen=0\n[Video Card (Adapter 3)]\nActive=1\nFullScreen=0\n"
         "[Video Card (Adapter 4)]\nActive=1\nFullScreen=0\n",
         {true, true, true, true}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        script.adapters.clear();
        script.Clear();
        Adapters(c.adapters);
        WriteSettings(std::string("[Video Card (Adapter 0)]\nFullScreen=0\n") + c.settings);
        EngineInit();
        GraphicsInit();
        for (int i = 0; i < MAX_VIDEO_CARDS; ++i) {
            EXPECT_EQ(VideoCards[i] != nullptr, c.kept[i]) << i;
            if (VideoCards[i]) {
                EXPECT_NE(VideoCards[i]->device, nullptr) << i;
            }
        }
        EXPECT_NE(AppWindow, nullptr);
        EXPECT_NE(PrimBuffer.blocks[0], nullptr);
        GraphicsShutdown();
        EngineShutdown();
        EXPECT_EQ(AppWindow, nullptr);
        EXPECT_EQ(Direct3D, nullptr);
        EXPECT_EQ(PrimBuffer.blocks[0], nullptr);
        for (VIDEO_CARD* card : VideoCards) EXPECT_EQ(card, nullptr);
        QuitRequested = false; // the window closed with the shut-down
    }
}

TEST_F(EngineTest, GraphicsShutDownFreesTheMaterialAndEntityTables)
{
    Adapters(1);
    WriteSettings("[Video Card (Adapter 0)]\nFullScreen=0\n");
    EngineInit();
    GraphicsInit();
    MaterialArray.Add(1);
    int m = MaterialArray.Add(1);
    MaterialArray[m] = new MATERIAL();
    MaterialArray[m]->stages.Add(new TEXTURE_STAGE());
    int e = EntityArray.Add(2);
    EntityArray[e] = new ENTITY();
    EntityArray[e + 1] = new CAMERA();
    EntityArray[e]->children = static_cast<int32_t*>(Malloc(4));
    EntityArray[e]->childCount = 1;
    GraphicsShutdown();
    EXPECT_EQ(MaterialArray.count, 0);
    EXPECT_EQ(MaterialArray.items, nullptr);
    EXPECT_EQ(EntityArray.count, 0);
    EXPECT_EQ(EntityArray.items, nullptr);
}

TEST_F(EngineTest, InactiveCardsSaveTheirSectionsAndShutDownWritesPhysics)
{
    Adapters(2);
    WriteSettings("[Video Card (Adapter 0)]\nFullScreen=0\n[Physics]\nCOF_Med=0.5\n");
    EngineInit();
    GraphicsInit();
    // Card 1 was deleted at start-up: its section is there already.
    EXPECT_NE(ReadSettings().find("[Video Card (Adapter 1)]\nActive=0\n"), std::string::npos);
    EXPECT_EQ(ReadSettings().find("COR_Low"), std::string::npos);
    ConfigPhysics->friction[1] = 0.25f;
    GraphicsShutdown();
    EngineShutdown();
    EXPECT_EQ(ConfigPhysics, nullptr);
    std::string text = ReadSettings();
    EXPECT_NE(text.find("COF_Low=0.250000"), std::string::npos);
    EXPECT_NE(text.find("COF_Med=0.500000"), std::string::npos);
    EXPECT_NE(text.find("[Video Card (Adapter 0)]\nFullScreen=0\nActive=1\n"), std::string::npos);
}

TEST_F(EngineTest, StartUpFailuresAreFatalWithTheirTexts)
{
    platform::SetVersionForTesting(0x00000004u); // NT 4.0
    EXPECT_EQ(Fatal(EngineInit), "Unsupported Operating System Encountered\n");
    platform::SetVersionForTesting(0x80000003u); // 3.1
    EXPECT_EQ(Fatal(EngineInit), "Unsupported Operating System Encountered\n");
    platform::SetVersionForTesting(0x80000004u); // the 95 family
    EXPECT_EQ(Fatal(EngineInit), "(nothing thrown)");
    EXPECT_TRUE(OsIsWin9x);

    // No adapter: nothing to draw on.
    EXPECT_EQ(Fatal(GraphicsInit), "GraphicsInit, No display adapter found");
    EXPECT_EQ(AppWindow, nullptr);
}

TEST_F(EngineTest, ShutDownAfterAFatalErrorMidwayStillWritesEverything)
{
    Adapters(1);
    WriteSettings("[Video Card (Adapter 0)]\nFullScreen=0\n");
    script.fail = [](const platform::GRAPHICS_CALL& call) {
        return call.name == "CreateDevice" ? D3DERR_NOTAVAILABLE : D3D_OK;
    };
    EngineInit();
    std::string text = Fatal(GraphicsInit);
    EXPECT_NE(text.find("D3DFAIL"), std::string::npos) << text;
    GraphicsShutdown();
    EngineShutdown();
    EXPECT_EQ(AppWindow, nullptr);
    EXPECT_EQ(FileSystem.PathCount(), 0);
    std::string settings = ReadSettings();
    EXPECT_NE(settings.find("[Physics]"), std::string::npos);
    EXPECT_NE(settings.find("[Video Card (Adapter 0)]"), std::string::npos);
}

} // namespace
