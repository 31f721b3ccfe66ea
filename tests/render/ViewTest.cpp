// Views on the null device: the viewport rule, the device viewport and the
// 2D matrix, clearing by what the card has, fog and ambient gating, the
// Begin/Render sequence around CurrentView, the screen copy's keep-alive and
// the glow targets a view gives back.
#include "core/AppWindow.h"
#include "render/Camera.h"
#include "render/Instance.h"
#include "render/Material.h"
#include "render/View.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>

#include <cstring>
#include <string>

namespace {

class ViewTest : public ::testing::Test {
protected:
    // Begin is fatal without a card, so the view is bound to card 0 and target slot 0 first.
    // PrimBuffer has to be ready before a test asks for primitives.
    ViewTest()
    {
        view.SetRenderTarget(0, 0);
        PrimBuffer.Init();
    }
    // CurrentView and the two switches are globals that outlive the fixture. Resetting them here
    // keeps a test that stopped halfway from changing the next one. This body runs before the
    // members are destroyed.
    ~ViewTest() override
    {
        PrimBuffer.Free();
        CurrentView = nullptr;
        EnableFog = EnableLighting = true;
    }

    // Counts calls by name and first argument, which is the state for SetRenderState and the index
    // for LightEnable.
    int Calls(const std::string& name, uint32_t a) const
    {
        int n = 0;
        for (const platform::GRAPHICS_CALL& call : null.script.calls) n += call.name == name && call.a == a;
        return n;
    }
    // Tells whether the state was sent at all since the script was last cleared, whatever its
    // value.
    bool StateSent(D3DRENDERSTATETYPE state) const { return Calls("SetRenderState", state) > 0; }
    D3DVIEWPORT8 DeviceViewport() const
    {
        D3DVIEWPORT8 v = {};
        null.card->device->GetViewport(&v);
        return v;
    }
    // Takes the two x values and then the two y values, as the tables list them, and reorders them
    // into the corners that Set expects.
    static RECTANGLE Rect(float x0, float x1, float y0, float y1)
    {
        RECTANGLE r;
        r.Set(x0, y0, x1, y1);
        return r;
    }

    // The order of these members matters. They are destroyed in reverse, so the view goes first,
    // while the card it hands its glow slot back to still exists.
    render_test::SCREEN_SIZE screen;
    render_test::NULL_CARD null;
    VIEW view;
};

TEST_F(ViewTest, DefaultsAfterConstruction)
{
    VIEW fresh;
    EXPECT_EQ(fresh.card, nullptr);
    EXPECT_EQ(fresh.cardIndex, -1);
    EXPECT_EQ(fresh.viewportRect.x1, 640.0f);
    EXPECT_EQ(fresh.screenRect.y1, 480.0f);
    EXPECT_EQ(fresh.windowScale.x, 1.0f);
    EXPECT_EQ(fresh.nearClip, 0.25f);
    EXPECT_EQ(fresh.farClip, 500.0f);
    EXPECT_EQ(fresh.ambient.argb, 0xFF202020u);
    EXPECT_EQ(fresh.clearColour.argb, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.flags, 0u);
    EXPECT_EQ(fresh.screenCopySlot, -1);
    EXPECT_EQ(fresh.glowTarget, -1);
    EXPECT_STREQ(fresh.renderTransList.name, "RenderTransList");
    EXPECT_STREQ(fresh.viewEffectList.name, "ViewEffectList");

    EXPECT_EQ(view.card, null.card);
    EXPECT_EQ(view.target, null.card->TextureArray[0]);
    // A fresh view has no flags; binding it to the target turned on the depth and stencil clears.
    EXPECT_EQ(view.flags, VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL);
    view.clearColour = COLOUR_ARGB(0x12345678);
    view.fogOn = true;
    view.Init();
    // Init also drops the card, so SetRenderTarget has to follow before the view can begin a frame
    // again.
    EXPECT_EQ(view.card, nullptr);
    EXPECT_FALSE(view.fogOn);
    EXPECT_EQ(view.clearColour.argb, 0x12345678u); // Init leaves it
}

TEST_F(ViewTest, ViewportValidity)
{
    struct CASE {
        float x0, x1, y0, y1;
        int invalid;
    };
    // In these rows a viewport is invalid when it lies wholly off the screen, or when both edges
    // of an axis fall in the same whole pixel: 3.2 and 3.9 both truncate to 3. Overlapping the
    // screen in part is enough, so 639.5 to 641 is valid through pixel 639.
    const CASE cases[] = {
        {0, 640, 0, 480, 0},    {-10, 5, 0, 480, 0},  {3.2f, 3.9f, 0, 480, 1}, {0, 640, 10.1f, 10.9f, 1},
        {-20, -1, 0, 480, 1},   {640, 700, 0, 480, 1}, {0, 640, -50, -0.5f, 1}, {0, 640, 480, 500, 1},
        {639.5f, 641, 0, 480, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << ".." << c.x1 << ", " << c.y0 << ".." << c.y1);
        EXPECT_EQ(view.SetViewport(Rect(c.x0, c.x1, c.y0, c.y1)), c.invalid);
        EXPECT_EQ(view.viewportInvalid, c.invalid == 1);
    }
}

TEST_F(ViewTest, DeviceViewportAndTheTwoDimensionalMatrix)
{
    struct CASE {
        const char* what;
        float screenWidth;     // the 2D screen the game lays out in
        RECTANGLE viewport;
        D3DVIEWPORT8 device;
        float matrixX;         // element 0 of the 2D matrix
    };
    // matrixX is the 2D screen's width over the width the viewport ends up with: 640 / 320 = 2,
    // 640 / 5 = 128 after clipping at 0, 640 / 2 = 320 after widening, 640 / 40 = 16. In the last
    // row the scale is 640 / 800 = 0.8, so x is 100 × 0.8 = 80, the width 400 × 0.8 = 320, and the
    // matrix 800 / 400 = 2.
    const CASE cases[] = {
        {"the whole screen", 640, Rect(0, 640, 0, 480), {0, 0, 640, 480, 0, 1}, 1},
        {"the left half", 640, Rect(0, 320, 0, 480), {0, 0, 320, 480, 0, 1}, 2},
        {"off the left edge starts at 0", 640, Rect(-10, 5, 0, 480), {0, 0, 5, 480, 0, 1}, 128},
        {"narrower than 2 pixels is widened", 640, Rect(0, 1.5f, 0, 480), {0, 0, 2, 480, 0, 1}, 320},
        {"off the right edge stops at the target", 640, Rect(600, 700, 0, 480), {600, 0, 40, 480, 0, 1}, 16},
        {"a larger 2D screen is scaled to the target", 800, Rect(100, 500, 0, 600), {80, 0, 320, 480, 0, 1}, 2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        render_test::SCREEN_SIZE layout(c.screenWidth, c.screenWidth * 0.75f);
        null.card->TextureArray[0]->Create(nullptr, null.card, false); // its ratio to the 2D screen
        // Init wipes what the row before left in the view, and SetRenderTarget then binds it
        // again. The viewport comes after both, or it would be reset.
        view.Init();
        view.SetRenderTarget(0, 0);
        view.SetViewport(c.viewport);
        view.Begin();
        D3DVIEWPORT8 v = DeviceViewport();
        EXPECT_EQ(v.X, c.device.X);
        EXPECT_EQ(v.Y, c.device.Y);
        EXPECT_EQ(v.Width, c.device.Width);
        EXPECT_EQ(v.Height, c.device.Height);
        EXPECT_EQ(v.MaxZ, 1.0f);
        EXPECT_NEAR(view.matrix2D.m[0], c.matrixX, 1e-4f);
        view.Render();
    }
    // The last row made the target under an 800-wide layout, so it is made again once that layout
    // is out of scope.
    null.card->TextureArray[0]->Create(nullptr, null.card, false);
}

TEST_F(ViewTest, WindowShrinksTheTwoDimensionalLayer)
{
    view.SetWindow(Rect(0, 320, 0, 240));
    // 320 / 640 and 240 / 480.
    EXPECT_EQ(view.windowScale.x, 0.5f);
    EXPECT_EQ(view.windowScale.y, 0.5f);
    view.Begin();
    // Window scale 0.5, window over screen rectangle 0.5, viewport 1.
    EXPECT_NEAR(view.matrix2D.m[0], 0.25f, 1e-6f);
    EXPECT_NEAR(view.matrix2D.m[5], 0.25f, 1e-6f);
    view.Render();
}

TEST_F(ViewTest, ClearFlagsFollowWhatTheCardHas)
{
    struct CASE {
        uint32_t flags;
        bool depth, stencil;
        int expected; // -1: no clear at all
    };
    // The expected values are Direct3D's clear bits: target 1, depth 2, stencil 4. A part the card
    // lacks is dropped from the request, so 7 becomes 3 without a stencil and 1 without either
    // buffer. When nothing is left, no Clear is sent.
    const CASE cases[] = {
        {VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL, true, true, 0x7},
        {VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL, true, false, 0x3},
        {VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL, false, false, 0x1},
        {VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL, false, false, -1},
        {VIEW_CLEAR_STENCIL, true, true, 0x4},
        {0, true, true, -1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " depth " << c.depth << " stencil " << c.stencil);
        null.card->hasDepthBuffer = c.depth;
        null.card->hasStencil = c.stencil;
        view.flags = c.flags;
        view.clearColour = COLOUR_ARGB(0xFF102030);
        // Only the calls of the Begin below should be counted, not those of the earlier rows.
        null.script.Clear();
        view.Begin();
        int clears = 0;
        for (const platform::GRAPHICS_CALL& call : null.script.calls) {
            if (call.name != "Clear") continue;
            ++clears;
            EXPECT_EQ(int(call.a), c.expected);
            EXPECT_EQ(call.b, 0xFF102030u);
        }
        EXPECT_EQ(clears, c.expected == -1 ? 0 : 1);
        view.Render();
    }
}

TEST_F(ViewTest, FogAndAmbientAreGatedByTheDebugSwitches)
{
    view.fogOn = true;
    view.fogStart = 2;
    view.fogEnd = 40;
    view.fogColour = COLOUR_ARGB(0xFF8090A0);
    view.SetAmbient(COLOUR_ARGB(0xFF404040));
    view.Begin();
    EXPECT_EQ(null.State(D3DRS_FOGENABLE), 1u);
    EXPECT_EQ(null.State(D3DRS_FOGVERTEXMODE), D3DFOG_LINEAR);
    float start;
    DWORD bits = null.State(D3DRS_FOGEND);
    // Render states carry floats as raw bits, so the DWORD is copied back into a float. The value
    // read is the fog's end, 40.
    std::memcpy(&start, &bits, 4);
    EXPECT_EQ(start, 40.0f);
    EXPECT_EQ(null.State(D3DRS_FOGCOLOR), 0xFF8090A0u);
    EXPECT_EQ(null.State(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(null.State(D3DRS_AMBIENT), 0xFF404040u);
    view.Render();

    // An old value might go unsent merely for being unchanged; a new one makes its absence below
    // the work of the switch.
    view.fogStart = 3;
    EnableFog = false;
    EnableLighting = false;
    null.script.Clear();
    view.Begin();
    EXPECT_EQ(null.State(D3DRS_FOGENABLE), 0u);
    EXPECT_FALSE(StateSent(D3DRS_FOGSTART)); // nothing else of the fog is sent
    EXPECT_EQ(view.fogStart, 3.0f);
    // With lighting off, the view's ambient gives way to full white.
    EXPECT_EQ(null.State(D3DRS_AMBIENT), 0xFFFFFFFFu);
    view.Render();

    EnableLighting = true;
    // A shadow pass gives the same white even with lighting on. The switch is needed only around
    // Begin, which sends the ambient.
    ShadowPass = true;
    view.Begin();
    ShadowPass = false;
    EXPECT_EQ(null.State(D3DRS_AMBIENT), 0xFFFFFFFFu);
    view.Render();
}

TEST_F(ViewTest, BeginAndRenderFrameTheCurrentView)
{
    CAMERA camera;
    view.SetCamera(&camera);
    EXPECT_EQ(CurrentView, nullptr);
    view.Begin();
    EXPECT_EQ(CurrentView, &view);
    EXPECT_EQ(null.script.Count("BeginScene"), 1);

    // A submitted primitive goes to the current view, so this has to happen between Begin and
    // Render.
    PRIM* p = PRIM::SetVertex(PRIM_TRIANGLES_2D, 1);
    p->SetLayer(2);
    PRIM::Submit(p);
    auto* light = new VIEW_LIGHT{};
    light->light8.Type = D3DLIGHT_DIRECTIONAL;
    light->light8.Direction = {0, -1, 0};
    view.lightList.Add(light);
    INSTANCE empty; // draws nothing
    view.renderSortList.Add(new VIEW_ITEM{1.0f, &empty});
    view.receiverList.Add(new VIEW_RECEIVER{&empty});
    view.Render();

    EXPECT_EQ(CurrentView, nullptr);
    EXPECT_EQ(null.script.Count("EndScene"), 1);
    // The one draw is the submitted triangle.
    EXPECT_EQ(null.script.Count("DrawPrimitiveUP"), 1);
    EXPECT_EQ(null.script.Count("SetLight"), 1);
    EXPECT_EQ(Calls("LightEnable", 0), 2); // on for the lists, off at the end
    EXPECT_EQ(view.lightList.count, 0);
    EXPECT_EQ(view.renderSortList.count, 0);
    EXPECT_EQ(view.receiverList.count, 0);

    // The next frame starts with no primitives from the last one.
    view.Begin();
    EXPECT_EQ(view.primitives.Count(), 0);
    view.Render();
}

TEST_F(ViewTest, InvalidViewportDrawsNothingButBuildsTheCameraAndEmptiesTheLists)
{
    CAMERA camera;
    view.SetCamera(&camera);
    // The rectangle starts at 700, right of the 640-wide screen, which makes the viewport invalid.
    view.SetViewport(Rect(700, 800, 0, 480));
    view.Begin();
    EXPECT_EQ(CurrentView, &view);
    PRIM* p = PRIM::SetVertex(PRIM_TRIANGLES_2D, 1);
    p->SetLayer(0);
    PRIM::Submit(p);
    view.lightList.Add(new VIEW_LIGHT{});
    view.Render();
    EXPECT_EQ(null.script.Count("BeginScene"), 0);
    EXPECT_EQ(null.script.Count("Clear"), 0);
    EXPECT_EQ(null.script.Count("DrawPrimitiveUP"), 0);
    // In a Direct3D left-handed perspective matrix this element is 1, as it copies z into w.
    EXPECT_EQ(camera.projectionMatrix.m[11], 1.0f); // built all the same
    // One call against two in a normal frame: the light is never switched on, but the switching
    // off at the end still runs.
    EXPECT_EQ(Calls("LightEnable", 0), 1);
    EXPECT_EQ(view.lightList.count, 0);
    EXPECT_EQ(CurrentView, nullptr);
}

TEST_F(ViewTest, ViewWithoutACardIsFatal)
{
    VIEW lost;
    EXPECT_EQ(Fatal([&] { lost.Begin(); }), "VIDEO_CARD not associated to VIEW");
    // The local view is about to die, so the global must not be left pointing at it.
    CurrentView = nullptr;
}

TEST_F(ViewTest, ScreenCopyStaysOnThreeFramesAfterItsLastUse)
{
    null.card->caps.maxTextureWidth = null.card->caps.maxTextureHeight = 2048;
    null.card->EnableScreenTexture(true);
    ASSERT_GE(null.card->screenTextureSlot, 0);
    TEXTURE* screenTexture = null.card->TextureArray[null.card->screenTextureSlot];

    // Frame N: a material samples the screen copy.
    MATERIAL glass;
    auto* stage = new TEXTURE_STAGE();
    stage->word = STAGE_SCREEN;
    glass.stages.Add(stage);
    view.Begin();
    // Applying a stage that samples the screen is what marks the copy as used, and it does so on
    // the current view.
    glass.Apply(-1);
    EXPECT_EQ(view.screenCopySlot, null.card->screenTextureSlot);
    view.Render();

    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        view.Begin();
        EXPECT_EQ(view.target, frame <= 3 ? screenTexture : null.card->TextureArray[0]);
        view.Render();
        EXPECT_EQ(view.target, null.card->TextureArray[0]); // the picture ends on the screen
        // The slot runs out during the Render of frame 3, after its Begin had already chosen the
        // texture. So frame 3 still draws into the copy, and frame 4 is the first to go straight
        // to the screen.
        EXPECT_EQ(view.screenCopySlot, frame < 3 ? null.card->screenTextureSlot : -1);
    }
}

TEST_F(ViewTest, GlowNeedsItsTargetAndOnlyRealSlotsGoBack)
{
    view.glowOn = true; // without targets the glow stays off
    view.Begin();
    EXPECT_EQ(view.target, null.card->TextureArray[0]);
    view.Render();

    int a = null.card->TextureArray.Add(1);
    null.card->TextureArray[a] = new TEXTURE();
    int count = null.card->TextureArray.count;
    {
        VIEW glowing;
        glowing.SetRenderTarget(0, 0);
        glowing.glowTarget = a; // the picture copy stays -1
    }
    // The view's destructor frees the texture and leaves its slot empty. The array keeps its
    // length, so the other slots' indexes stay valid.
    EXPECT_EQ(null.card->TextureArray[a], nullptr);
    EXPECT_NE(null.card->TextureArray[0], nullptr); // slot 0 was not taken for -1
    EXPECT_EQ(null.card->TextureArray.count, count);
}

TEST(MotionBlurShareTest, TheLastPictureFadesAtTheRatePerSecond)
{
    // The share kept is e^(-rate × seconds), held to at most 0.9. 15 / 30 = 0.5 gives 0.6065,
    // while rate 1 would give e^-0.033 = 0.967 and is cut to 0.9. A rate or time of zero, or a
    // negative rate, gives 0 and not the 1 or more that the formula alone would yield.
    struct CASE {
        float rate, seconds, kept;
    } cases[] = {
        {0, 1.0f / 30, 0},                       // no rate: no blur
        {-5, 1.0f / 30, 0},
        {15, 1.0f / 30, 0.60653066f},            // e^-0.5
        {60, 1.0f / 30, 0.13533528f},            // e^-2
        {60, 1.0f / 120, 0.60653066f},           // the same trail at four times the frames
        {1, 1.0f / 30, 0.9f},                    // never frozen
        {FLT_MIN, 1.0f / 30, 0},                 // too slow to be a blur
        {15, 0, 0},
    };
    for (const CASE& c : cases) EXPECT_NEAR(MotionBlurShare(c.rate, c.seconds), c.kept, 1e-6f) << c.rate;
}

} // namespace
