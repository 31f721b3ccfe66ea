// The view's lists: the filing rules, the drawing order, at most eight
// lights with the insert-and-swap, the sun, the glare, the glow kernels and
// the glow's passes.
#include "core/Maths.h"
#include "InstanceTestSupport.h"
#include "render/ViewEffect.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using instance_test::Draws;
using instance_test::SCENE;

// An instance that records its draws under its own name.
class NAMED : public INSTANCE {
public:
    explicit NAMED(std::string n) : name(std::move(n)) {}
    // Drawing leaves a record in the shared Draws() log, so a test reads the drawing order back
    // from the names.
    void Render() override { Draws().push_back({name, 0, DrawColour, true, true, true, false, true}); }
    std::string name;
};

// Logs a fixed name, which shows where among the instances the view runs its effects.
class EFFECT : public VIEW_EFFECT {
public:
    void Render() override { Draws().push_back({"effect", 0, COLOUR(), true, true, true, false, true}); }
};

class ViewListsTest : public SCENE {
protected:
    // The cast holds only because the lists passed in contain nothing but NAMED instances; filing
    // another kind of instance in them would make it undefined behaviour.
    std::vector<std::string> Order(const ARRAY<VIEW_ITEM*>& list) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.count; ++i) out.push_back(static_cast<NAMED*>(list[i]->instance)->name);
        return out;
    }
    // The fixture owns the light through lights, so the pointer handed back stays good for
    // comparing with the view's records.
    LIGHT* Light(D3DLIGHTTYPE type)
    {
        auto* light = new LIGHT();
        light->light.Type = type;
        lights.emplace_back(light);
        return light;
    }
    // Walks the chain of untextured 2D triangles filed under 15, where AddLight puts a glare. An
    // empty chain has a null head and gives 0. Anything else filed there would be counted too.
    int GlarePrims() const
    {
        int n = 0;
        for (PRIM* p = view.primitives.Head(15, PRIM_TRIANGLES_2D); p; p = p->next) ++n;
        return n;
    }
    std::vector<std::unique_ptr<LIGHT>> lights;
};

TEST_F(ViewListsTest, FilingRules)
{
    struct CASE {
        const char* what;
        float multiplierAlpha;
        uint32_t flags;
        float alpha, fade;
        const ARRAY<VIEW_ITEM*>* list;
    };
    // Read together, the rows give the precedence. A multiplier alpha below 1 sends everything to
    // renderTransList, even an unsorted instance. Otherwise INSTANCE_UNSORTED wins over
    // transparency, as the second row shows with both flags and alpha 0.5. After that the
    // transparent flag, the glow flag, or an alpha or fade below 1 picks renderTransList, and the
    // rest go to renderSortList.
    const CASE cases[] = {
        {"opaque", 1, 0, 1, 1, &view.renderSortList},
        {"unsorted", 1, INSTANCE_UNSORTED | INSTANCE_TRANSPARENT, 0.5f, 1, &view.renderList},
        {"transparent flag", 1, INSTANCE_TRANSPARENT, 1, 1, &view.renderTransList},
        {"alpha 0.999 counts as transparent", 1, 0, 0.999f, 1, &view.renderTransList},
        {"fade 0.5", 1, 0, 1, 0.5f, &view.renderTransList},
        {"glow", 1, INSTANCE_GLOW, 1, 1, &view.renderTransList},
        {"multiplier alpha below 1, opaque", 0.5f, 0, 1, 1, &view.renderTransList},
        {"multiplier alpha below 1, unsorted", 0.5f, INSTANCE_UNSORTED, 1, 1, &view.renderTransList},
    };
    for (const CASE& c : cases) {
        NAMED instance(c.what);
        // All four inputs are written on each pass. The multiplier belongs to the view and would
        // otherwise carry over from the row before.
        instance.flags = c.flags;
        instance.colour.a = c.alpha;
        instance.fade = c.fade;
        view.colourMultiplier.a = c.multiplierAlpha;
        view.Add(&instance, 1.0f);
        EXPECT_EQ(c.list->count, 1) << c.what;
        // A total of one shows that the instance was not filed in a second list as well.
        EXPECT_EQ(view.renderList.count + view.renderSortList.count + view.renderTransList.count, 1) << c.what;
        // The filed items point at the local instance, which dies at the end of this pass, so the
        // lists are emptied first.
        view.renderList.Clear();
        view.renderSortList.Clear();
        view.renderTransList.Clear();
    }
}

TEST_F(ViewListsTest, SortOrderAndEqualDepths)
{
    NAMED a("a"), b("b"), c("c"), d("d");
    // A fade below 1 would file these in renderTransList instead of the sorted list read below.
    for (NAMED* n : {&a, &b, &c, &d}) n->fade = 1;
    // Far to near; the later of two equal depths first.
    view.Add(&a, 4);
    view.Add(&b, 9);
    view.Add(&c, 4);
    view.Add(&d, 1);
    // Step by step: a gives [a]; b at 9 is farther and goes ahead, [b, a]; c ties with a at 4 and
    // goes before it, [b, c, a]; d at 1 is nearest and goes last.
    EXPECT_EQ(Order(view.renderSortList), (std::vector<std::string>{"b", "c", "a", "d"}));
    view.renderSortList.Clear();

    // Near to far while the multiplier's alpha is not 1, the later first.
    view.colourMultiplier.a = 0.5f;
    view.Add(&a, 4);
    view.Add(&b, 9);
    view.Add(&c, 4);
    view.Add(&d, 1);
    // The same four calls with the comparison turned round: [a], then [a, b], then c before its
    // equal a, [c, a, b], then d at the front. All of them land in renderTransList because of the
    // multiplier.
    EXPECT_EQ(Order(view.renderTransList), (std::vector<std::string>{"d", "c", "a", "b"}));
    view.renderTransList.Clear();
}

TEST_F(ViewListsTest, ListsDrawInTheirOrder)
{
    NAMED unsorted("unsorted"), opaque("opaque"), clear("clear"), glowing("glowing");
    unsorted.flags |= INSTANCE_UNSORTED;
    opaque.fade = 1;
    clear.fade = 0.5f;
    EFFECT effect;
    view.Begin();
    // The calls come in a different order from the expected drawing, so the result can only come
    // from the order in which Render takes the lists.
    view.Add(&clear, 1);
    view.Add(&opaque, 1);
    view.Add(&unsorted, 1);
    // AddViewEffect is static and finds its view through CurrentView, so it has to be called
    // between Begin and Render.
    VIEW::AddViewEffect(&effect);
    // FilingRules shows Add putting a glow-flagged instance in renderTransList, so here the item
    // is placed in the glow list by hand.
    view.renderGlowList.Add(new VIEW_ITEM{1, &glowing});
    view.Render();
    EXPECT_EQ(Names(), (std::vector<std::string>{"unsorted", "effect", "opaque", "clear", "glowing"}));
    // Render empties the list, so an effect has to be added again for each frame.
    EXPECT_EQ(view.viewEffectList.count, 0);

    // With no view current an effect goes nowhere.
    VIEW::AddViewEffect(&effect);
    EXPECT_EQ(view.viewEffectList.count, 0);
}

TEST_F(ViewListsTest, EightLightsByKindWithTheSwap)
{
    LIGHT* spot = Light(D3DLIGHT_SPOT);
    LIGHT* point = Light(D3DLIGHT_POINT);
    LIGHT* sun = Light(D3DLIGHT_DIRECTIONAL);
    view.Begin();
    view.AddLight(spot);
    view.AddLight(point);
    view.AddLight(sun);
    ASSERT_EQ(view.lightList.count, 3);
    // The directional light was added last and still ends at index 0, so an index in this list
    // says nothing about the order of the AddLight calls.
    EXPECT_EQ(view.lightList[0]->light, sun);
    EXPECT_EQ(view.lightList[1]->light, spot);
    EXPECT_EQ(view.lightList[2]->light, point);
    EXPECT_EQ(view.lightList[0]->priority, 100);
    EXPECT_EQ(view.lightList[0]->light8.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(SunLight, sun);
    view.Render();
    // Lights last for one frame only: Render drops the records, and the next frame has to add them
    // again.
    EXPECT_EQ(view.lightList.count, 0);

    // Eight point lights, then a ninth of lower key: not filed. A
    // directional light takes index 0 and the displaced record is dropped.
    view.Begin();
    std::vector<LIGHT*> points;
    for (int i = 0; i < 8; ++i) points.push_back(Light(D3DLIGHT_POINT));
    for (LIGHT* l : points) view.AddLight(l);
    view.AddLight(Light(D3DLIGHT_SPOT));
    ASSERT_EQ(view.lightList.count, 8);
    LIGHT* second = Light(D3DLIGHT_DIRECTIONAL);
    view.AddLight(second);
    ASSERT_EQ(view.lightList.count, 8);
    EXPECT_EQ(view.lightList[0]->light, second);
    // The new light replaced the record at index 0 and left the others where they were: points[0]
    // is gone and points[1] to points[7] keep their indexes. Shifting the list down would have
    // lost points[7] instead.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(view.lightList[i]->light, points[size_t(i)]) << i;
    EXPECT_EQ(SunLight, sun); // the first directional light stays the sun
    view.Render();

    // A light of no device type is never filed.
    LIGHT* odd = Light(D3DLIGHTTYPE(0));
    view.Begin();
    view.AddLight(odd);
    EXPECT_EQ(view.lightList.count, 0);
    view.Render();

    // The sun goes with its light.
    sun->Release();
    EXPECT_EQ(SunLight, nullptr);
}

TEST_F(ViewListsTest, GlareFromTheAngleToTheLight)
{
    LIGHT* sun = Light(D3DLIGHT_DIRECTIONAL);
    sun->flags = LIGHT_GLARE;
    // Inner and outer are angles in radians, whose cosines bound the fade of the glare.
    sun->glareInner = 0.1f;
    sun->glareOuter = 0.3f;
    sun->glareColour = COLOUR_ARGB(0xFF804020);
    sun->light.Direction = {0, 0, -1}; // shining at the camera, which looks along +z

    view.Begin();
    view.AddLight(sun);
    // AddLight itself queues the glare, so it can be counted before Render.
    EXPECT_EQ(GlarePrims(), 1);
    PRIM* glare = view.primitives.Head(15, PRIM_TRIANGLES_2D);
    ASSERT_NE(glare, nullptr);
    EXPECT_EQ(glare->blend, 1);
    auto* v = reinterpret_cast<PRIM_VERTEX*>(glare->vertices);
    // The light points straight at the camera, so t = 1 and f = (1 - 0.9553) / (0.9950 - 0.9553),
    // about 1.13. Clamped to 1, it leaves the glare colour whole.
    EXPECT_EQ(v[0].colour, 0xFF804020u); // f = 1 after clamping
    EXPECT_EQ(v[4].x, 640.0f);
    EXPECT_EQ(v[4].y, 480.0f);
    view.Render();

    // Part of the way: f = (t - cos outer) / (cos inner - cos outer).
    float angle = 0.2f;
    sun->light.Direction = {std::sin(angle), 0, -std::cos(angle)};
    sun->flags |= LIGHT_GLARE_DIFFUSE;
    sun->light.Diffuse = {1, 1, 1, 1};
    view.Begin();
    view.AddLight(sun);
    // With cos 0.2 = 0.9801, f = (0.9801 - 0.9553) / (0.9950 - 0.9553), about 0.62.
    // LIGHT_GLARE_DIFFUSE takes the colour from the light's diffuse, white here, in place of
    // glareColour.
    float f = (std::cos(angle) - std::cos(0.3f)) / (std::cos(0.1f) - std::cos(0.3f));
    ASSERT_EQ(GlarePrims(), 1);
    // The vertices are fetched again because Begin started a new set of primitives, and the
    // earlier pointer belongs to the last frame.
    v = reinterpret_cast<PRIM_VERTEX*>(view.primitives.Head(15, PRIM_TRIANGLES_2D)->vertices);
    EXPECT_EQ(v[0].colour, COLOUR_ARGB(0xFFFFFFFF).Scale(f).argb);
    view.Render();

    // Looking 90 degrees away: no glare; without the flag: none either.
    sun->light.Direction = {1, 0, 0};
    view.Begin();
    view.AddLight(sun);
    // At a right angle t is 0, far below cos 0.3, so f is negative and no primitive is queued.
    EXPECT_EQ(GlarePrims(), 0);
    sun->light.Direction = {0, 0, -1};
    sun->flags = 0;
    view.AddLight(sun);
    EXPECT_EQ(GlarePrims(), 0);
    view.Render();

    // A view without a camera files the light but draws no glare.
    VIEW bare;
    // This ties the view to its card; Begin is fatal for a view without one.
    bare.SetRenderTarget(0, 0);
    bare.Begin();
    sun->flags = LIGHT_GLARE;
    bare.AddLight(sun);
    EXPECT_EQ(bare.lightList.count, 1);
    EXPECT_EQ(bare.primitives.Head(15, PRIM_TRIANGLES_2D), nullptr);
    bare.Render();
}

TEST(GlowProfiles, WeightsAndKernels)
{
    GlowProfiles g(512, 256);
    STRUCT_ARRAY<float> w;
    g.GetProfile(8, w);
    ASSERT_EQ(w.count, 8);
    for (int i = 0; i < 8; ++i) {
        // Maps the indexes 0 to 7 onto -1 to 1, symmetric about the middle. The weight is the sum
        // of a wide and a narrow bell curve: about 0.21 at either end and 0.46 at the two middle
        // taps.
        double x = (i - 3.5) / 3.5;
        double expected = 2.3 * (0.1 * std::exp(-0.11 * x * x) + 0.11 * std::exp(-4.5 * x * x));
        EXPECT_NEAR(w[i], expected, 1e-6) << i;
    }
    g.GetProfile(2, w);
    ASSERT_EQ(w.count, 84);
    // The 84 weights are 14 groups of six, three that count followed by three zeros.
    for (int i = 0; i < 84; ++i) EXPECT_EQ(w[i] == 0.0f, i % 6 > 2) << i;

    STRUCT_ARRAY<GLOW_TAP> weights, offsets;
    g.BuildKernel(8, weights, offsets, 0);
    int kept = 0;
    g.GetProfile(8, w);
    // BuildKernel leaves out taps weighing 0.01 or less. For this profile the smallest weight is
    // about 0.21, so all eight stay and tap 0 matches w[0].
    for (int i = 0; i < 8; ++i) kept += w[i] > 0.01f;
    ASSERT_EQ(weights.count, kept);
    // Tap 0 is four steps left of the centre: ((0 - 4) / 256 + 1 / 512) × 2.
    EXPECT_FLOAT_EQ(offsets[0].v[0], (-4.0f / 256 + 1.0f / 512) * 2);
    EXPECT_EQ(offsets[0].v[1], 0.0f);
    EXPECT_EQ(weights[0].v[3], w[0]);
    STRUCT_ARRAY<GLOW_TAP> vWeights, vOffsets;
    g.BuildKernel(8, vWeights, vOffsets, 1);
    // The last argument picks the axis: 0 across, 1 down. This comes to -8/256 + 1/256 = -7/256,
    // the same figure as the tap across, (-8/512 + 1/512) × 2.
    EXPECT_FLOAT_EQ(vOffsets[0].v[1], -4.0f / 128 + 1.0f / 256);
    EXPECT_EQ(vOffsets[0].v[0], 0.0f);
    g.BuildKernel(8, vWeights, vOffsets, 2);
    // Mode 2 builds eight taps for each weight kept, 8 × 8 = 64 here.
    EXPECT_EQ(vWeights.count, kept * 8);

    // Too high a profile: logged, no taps.
    g.BuildKernel(9, weights, offsets, 0);
    // The arrays still held taps from the earlier call, so a refused profile empties them and
    // leaves nothing stale to draw with.
    EXPECT_EQ(weights.count, 0);
    EXPECT_EQ(offsets.count, 0);
}

TEST_F(ViewListsTest, GlowNeedsTheScreenTextureAndPadsItsKernels)
{
    view.SetupGlow(true);
    // Without a screen texture there is nothing to size the target from, and the slot stays -1.
    EXPECT_EQ(view.glowTarget, -1);
    EXPECT_FALSE(view.glowOn && view.glowTarget >= 0);

    null.card->ReadDeviceCaps(null.card->device);
    null.card->EnableScreenTexture(true);
    ASSERT_GE(null.card->screenTextureSlot, 0);
    TEXTURE* screenTexture = null.card->TextureArray[null.card->screenTextureSlot];
    view.SetupGlow(true);
    ASSERT_GE(view.glowTarget, 0);
    EXPECT_TRUE(view.glowOn);
    EXPECT_EQ(null.card->TextureArray[view.glowTarget]->width, screenTexture->width / 4);
    EXPECT_EQ(null.card->TextureArray[view.glowTarget]->height, screenTexture->height / 4);
    // Both kernels are padded to an even number of taps. A weight and its offset share an index,
    // so the two arrays have to grow together.
    EXPECT_EQ(view.kernelAWeights.count % 2, 0);
    EXPECT_EQ(view.kernelBWeights.count % 2, 0);
    EXPECT_EQ(view.kernelAWeights.count, view.kernelAOffsets.count);
    int made = view.glowTarget;
    view.SetupGlow(false);
    view.SetupGlow(true);
    EXPECT_EQ(view.glowTarget, made); // made once

    // EnableGlow asks for the glow in this frame only.
    view.EnableGlow(true);
    // The request turns the standing glow off and lives in the flag alone. Begin clears that flag,
    // so a request meant for a frame is made between its Begin and Render, as the next test does.
    EXPECT_FALSE(view.glowOn);
    EXPECT_TRUE(view.flags & VIEW_GLOW_REQUEST);
    view.Begin();
    EXPECT_FALSE(view.flags & VIEW_GLOW_REQUEST);
    view.Render();
}

TEST_F(ViewListsTest, GlowFrameEndsWithTheBlurredQuadOverTheScene)
{
    null.card->ReadDeviceCaps(null.card->device);
    null.card->EnableScreenTexture(true);
    view.Begin();
    view.EnableGlow(true);
    NAMED opaque("opaque");
    opaque.fade = 1;
    view.Add(&opaque, 1);
    view.Render();
    // The scene drawn once, on the screen; the glow's source is a copy of
    // that picture, at the back buffer's size.
    EXPECT_EQ(Names(), (std::vector<std::string>{"opaque"}));
    EXPECT_EQ(view.targetSlot, 0);
    EXPECT_EQ(null.script.Count("CopyRects"), 1);
    ASSERT_GE(view.pictureCopySlot, 0);
    EXPECT_EQ(null.card->TextureArray[view.pictureCopySlot]->width, null.card->TextureArray[0]->width);
    EXPECT_EQ(null.card->TextureArray[view.pictureCopySlot]->height, null.card->TextureArray[0]->height);
    // The picture is cleared as the frame began, not to black.
    EXPECT_EQ(view.clearColour.argb, 0xFFFFFFFFu);
    EXPECT_FALSE(view.flags & (VIEW_GLOW_SOURCE_A | VIEW_GLOW_SOURCE_B));
    EXPECT_EQ(CurrentView, nullptr);

    // After the copy: the glow target's pass (cleared on its first frame,
    // the eight taps across four to a quad), then the taps down in one quad
    // over the screen, before anything of the 2D layer.
    const auto& calls = null.script.calls;
    // The copy divides the call log: the scene comes before it, the glow's own passes after it.
    auto copy = std::find_if(calls.begin(), calls.end(), [](const platform::GRAPHICS_CALL& c) { return c.name == "CopyRects"; });
    ASSERT_NE(copy, calls.end());
    std::vector<std::string> after;
    for (auto c = copy + 1; c != calls.end(); ++c) {
        if (c->name == "SetRenderTarget" || c->name == "Clear" || c->name == "EndScene")
            after.push_back(std::string(c->name));
        else if (c->name == "DrawPrimitiveUP")
            after.push_back("quad of " + std::to_string(c->c) + "-byte vertices");
    }
    const std::string quad = "quad of 52-byte vertices";
    EXPECT_EQ(after, (std::vector<std::string>{"SetRenderTarget", "Clear", quad, quad, "EndScene", "SetRenderTarget",
                                               quad, "EndScene"}));
    EXPECT_EQ(view.primitives.Head(14, PRIM_TEXTURED_2D), nullptr);

    // An offset quad moves by fractions of the screen; slot -1 draws nothing.
    view.Begin();
    view.DrawTextureQuad(3, 0.25f, -0.5f, 2.0f, 2, 5);
    view.DrawTextureQuad(-1, 0, 0, 1, 0, 5);
    PRIM* moved = view.primitives.Head(5, PRIM_TEXTURED_2D);
    ASSERT_NE(moved, nullptr);
    // Slot -1 added nothing to the chain, so the moved quad is alone in it.
    EXPECT_EQ(moved->next, nullptr);
    auto* v = reinterpret_cast<PRIM_VERTEX_TEX*>(moved->vertices);
    // 0.25 × 640 = 160 and -0.5 × 480 = -240. The quad keeps its full width, so its right side is
    // at 160 + 640 = 800, beyond the screen.
    EXPECT_EQ(v[0].x, 160.0f);
    EXPECT_EQ(v[0].y, -240.0f);
    EXPECT_EQ(v[5].x, 800.0f);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu); // brightness clamped
    view.Render();
}

TEST_F(ViewListsTest, LightsOnInstanceNodesRegisterWhenAsked)
{
    auto* lamp = new LIGHT();
    std::strcpy(lamp->name, "Lamp");
    int lampIndex = Add(lamp);
    int root = Probe("Root", {lampIndex});
    INSTANCE instance;
    instance.flags |= INSTANCE_ALWAYS_VISIBLE;
    instance.AddLOD(root, 0);
    instance.SetRot(VECTOR(0, 1.5707964f, 0), 1);
    instance.SetPos(VECTOR(1, 2, 3), 1);

    view.Begin();
    instance.Draw();
    // Without INSTANCE_LIGHTS, drawing an instance leaves the lights on its nodes out of the view.
    EXPECT_EQ(view.lightList.count, 0);
    view.Render();

    instance.flags |= INSTANCE_LIGHTS;
    view.Begin();
    instance.Draw();
    ASSERT_EQ(view.lightList.count, 1);
    // This refers into the view's own record, so it must be read before Render drops the list.
    const D3DLIGHT8& copy = view.lightList[0]->light8;
    // A quarter turn about y carries the forward axis +z onto +x, which gives the direction (1, 0,
    // 0).
    EXPECT_NEAR(copy.Direction.x, 1.0f, 1e-6f); // the third row of the node's matrix
    EXPECT_NEAR(copy.Direction.z, 0.0f, 1e-6f);
    EXPECT_EQ(copy.Position.y, 2.0f);
    view.Render();
}

TEST(Light, DefaultsAndRecords)
{
    LIGHT fresh;
    EXPECT_EQ(fresh.type, ENTITY_LIGHT);
    EXPECT_EQ(fresh.light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(fresh.light.Range, 20.0f);
    EXPECT_EQ(fresh.light.Attenuation1, 1.0f);
    EXPECT_EQ(fresh.light.Diffuse.a, 0.0f);
    EXPECT_EQ(fresh.glareInner, 0.0f);
    EXPECT_EQ(fresh.glareOuter, 0.0f);
    EXPECT_EQ(fresh.glareColour.argb, 0xFFFFFFFFu);

    struct CASE {
        int32_t kind;
        D3DLIGHTTYPE type;
    };
    // Kinds 0, 1 and 2 map to device types; any other number here, negative included, becomes 0,
    // the type that AddLight refuses.
    const CASE cases[] = {{0, D3DLIGHT_DIRECTIONAL}, {1, D3DLIGHT_POINT}, {2, D3DLIGHT_SPOT}, {3, D3DLIGHTTYPE(0)},
                          {-1, D3DLIGHTTYPE(0)}};
    for (const CASE& c : cases) {
        fixtures::BYTES block;
        block.PadTo(4);
        fixtures::ENTITY_SPEC spec;
        spec.type = ENTITY_LIGHT;
        uint32_t at = fixtures::AppendEntity(block, spec);
        block.PadTo(at + ENTITY_RECORD_SIZE);
        block.PatchU32(at + 264, uint32_t(c.kind));
        // PatchU32 takes an integer, so the float's bits are copied over unchanged; a plain
        // conversion would store 35 and not the pattern of 35.0f.
        auto f32 = [&](uint32_t offset, float value) {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            block.PatchU32(at + offset, bits);
        };
        f32(268, 1.0f);
        f32(272, 0.5f);
        f32(276, 0.0f);
        f32(280, 35.0f);
        f32(300, 0.4f);
        f32(304, 0.8f);
        f32(308, 2.0f);
        f32(312, 0.1f);
        block.PatchU32(at + 320, 0xFF112233u);
        // Holds a bare pointer into the block's bytes, so it is made after the last write; growing
        // the block later could move them.
        BANK_BLOCK b{block.data.data(), uint32_t(block.data.size())};
        LIGHT light(&b, at);
        EXPECT_EQ(light.light.Type, c.type) << c.kind;
        EXPECT_EQ(light.HasDeviceType(), c.type != 0) << c.kind;
        // Diffuse is the colour times the float at 308: 1 × 2, 0.5 × 2 and 0 × 2, with no clamp at
        // 1. Alpha is 1 and takes no part in the scaling, and light.colour keeps the plain 0.5.
        EXPECT_EQ(light.light.Diffuse.r, 2.0f);
        EXPECT_EQ(light.light.Diffuse.g, 1.0f);
        EXPECT_EQ(light.light.Diffuse.b, 0.0f);
        EXPECT_EQ(light.light.Diffuse.a, 1.0f);
        EXPECT_EQ(light.colour.g, 0.5f);
        EXPECT_EQ(light.light.Range, 35.0f);
        EXPECT_EQ(light.light.Phi, 0.8f);
        EXPECT_EQ(light.glareInner, 0.1f);
        EXPECT_EQ(light.glareColour.argb, 0xFF112233u);
    }
}

} // namespace
