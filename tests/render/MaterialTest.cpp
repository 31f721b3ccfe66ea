// Materials on the null device: what Apply leaves on the device for each
// material flag in each drawing context, the alpha-reference decisions, the
// texture stages, next-material chains, records read from a bank block,
// animation channels, transparency and the table's shut-down.
#include "core/AppWindow.h"
#include "fixtures/SceneRecords.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "render/VBuffer.h"
#include "render/View.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A texture that remembers which image was asked of it.
class FRAME_TEXTURE : public TEXTURE {
public:
    // Returning null keeps real textures out of the test; the recorded frame and palette are what
    // gets checked.
    IDirect3DBaseTexture8* GetBaseTexture(int frame, int palette) override
    {
        askedFrame = frame;
        askedPalette = palette;
        return nullptr;
    }
    // Still -1 after an Apply means that the texture was never asked for an image.
    int askedFrame = -1, askedPalette = -1;
};

// The drawing context an instance sets up around its entities.
struct CONTEXT {
    // The defaults are the ordinary case: everything switched on, not mirrored, no shadow pass and
    // no tint. A test changes only the field it is about.
    bool lighting = true, enableLighting = true, fog = true, enableFog = true, viewFog = true;
    bool depthWrite = true, depthTest = true, mirrored = false, shadowPass = false;
    float alpha = 1;
};

// Tests call Apply and then read the states back from the null card. Most materials are locals;
// those added to MaterialArray must come from new, because the destructor frees the table.
class MaterialTest : public ::testing::Test {
protected:
    MaterialTest()
    {
        view.SetRenderTarget(0, 0);
        // This colour comes back as the expected ambient state, 0xFF303030, wherever a material
        // takes its ambient light from the view.
        view.SetAmbient(COLOUR_ARGB(0xFF303030));
        PrimBuffer.Init();
        view.Begin();
        // Four is also the number of stages a material read from a record may keep, which the
        // record test relies on.
        null.card->caps.simultaneousTextures = 4;
    }
    ~MaterialTest() override
    {
        // Render closes what Begin opened in the constructor, and the primitive buffer is freed
        // only after that.
        view.Render();
        PrimBuffer.Free();
        FreeMaterials();
        // The drawing switches, the render mode and the two map textures are globals that outlive
        // the fixture. Without these resets one test's context would leak into the next.
        Reset(CONTEXT());
        RenderMode = 3;
        EnvironmentMapTexture = SpecularMapTexture = -1;
    }

    // Copies a context into the globals and the view field that Apply reads. Only the alpha of
    // DrawColour varies, so a tint changes transparency and never the colour.
    void Reset(const CONTEXT& c)
    {
        DrawLighting = c.lighting;
        EnableLighting = c.enableLighting;
        DrawFog = c.fog;
        EnableFog = c.enableFog;
        view.fogOn = c.viewFog;
        DrawDepthWrite = c.depthWrite;
        DrawDepthTest = c.depthTest;
        DrawMirrored = c.mirrored;
        ShadowPass = c.shadowPass;
        DrawColour = COLOUR(1, 1, 1, c.alpha);
    }

    // A texture of frames in a new slot of the card.
    int AddTexture(TEXTURE* texture)
    {
        // Add returns the index of the new slot, which holds nothing until it is filled. Tests
        // also use such unfilled slots on purpose.
        int slot = null.card->TextureArray.Add(1);
        null.card->TextureArray[slot] = texture;
        return slot;
    }
    // Comes from new and is handed to a material's stage list; the tests never delete it
    // themselves. Texture -1 means none.
    static TEXTURE_STAGE* Stage(uint32_t word, int texture = -1)
    {
        auto* stage = new TEXTURE_STAGE();
        stage->word = word;
        stage->texture = texture;
        return stage;
    }
    static int Add(MATERIAL* m)
    {
        int slot = MaterialArray.Add(1);
        MaterialArray[slot] = m;
        return slot;
    }

    // Members are built in this order and destroyed in reverse, so the null card is there before
    // the view and outlasts it.
    render_test::SCREEN_SIZE screen;
    render_test::NULL_CARD null;
    VIEW view;
};

TEST_F(MaterialTest, DefaultsOfThePlainMaterial)
{
    // Other tests set only the fields they are about and count on these defaults for the rest,
    // above all flags 0 and a base alpha of 1.
    MATERIAL m;
    EXPECT_STREQ(m.name, "NO NAME");
    EXPECT_EQ(m.material.Diffuse.r, 1.0f);
    EXPECT_EQ(m.material.Specular.b, 1.0f);
    EXPECT_EQ(m.material.Emissive.g, 0.0f);
    EXPECT_EQ(m.material.Power, 50.0f);
    EXPECT_EQ(m.baseColour.a, 1.0f);
    EXPECT_EQ(m.friction, 6);
    EXPECT_EQ(m.bounce, 3);
    EXPECT_EQ(m.flags, 0u);
    EXPECT_STREQ(m.stages.name, "TextureStage");
    EXPECT_STREQ(m.tracks.name, "KeyframeController");
}

// Every expectation is the plain result with a few fields changed, so each case also checks that
// its flag leaves the other states alone.
TEST_F(MaterialTest, ApplyLeavesTheStatesOfEachFlagInEachContext)
{
    // The write mask has one bit per channel: red 1, green 2, blue 4 and alpha 8.
    constexpr DWORD RGB = 7, RGBA = 15, ALPHA = 8;
    struct RESULT {
        DWORD lighting, ambient, cull, zfunc, zwrite, source, destination, write, reference, function, fog, colourSource;
    };
    // Reference 254 with GREATER passes only pixels of alpha 255. With reference 0 the same
    // function drops only those of alpha 0.
    const RESULT plain = {1, 0xFF303030, D3DCULL_CCW, D3DCMP_LESSEQUAL, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                          RGB, 254, D3DCMP_GREATER, 1, D3DMCS_COLOR1};
    struct CASE {
        const char* what;
        uint32_t flags;
        float baseAlpha;
        CONTEXT context;
        RESULT expected;
    };
    // Copies plain and lets the lambda alter the copy, so no case can disturb the baseline of
    // another.
    auto with = [&plain](auto change) {
        RESULT r = plain;
        change(r);
        return r;
    };
    CONTEXT noLighting, noEnable, unlitSelf, mirrored, noDepthTest, shadow, noFogSwitch, viewWithoutFog, tinted, noWrite;
    noLighting.lighting = false;
    noEnable.enableLighting = false;
    unlitSelf.lighting = false;
    mirrored.mirrored = true;
    noDepthTest.depthTest = false;
    shadow.shadowPass = true;
    noFogSwitch.enableFog = false;
    viewWithoutFog.viewFog = false;
    tinted.alpha = 0.5f;
    noWrite.depthWrite = false;
    // Cases that combine flags show which one wins. GREATEREQUAL with reference 0 lets every pixel
    // through, even one whose alpha is 0.
    const CASE cases[] = {
        {"opaque", 0, 1, CONTEXT(), plain},
        {"half transparent", 0, 0.5f, CONTEXT(), with([](RESULT& r) { r.reference = 0; })},
        {"tinted half transparent", 0, 1, tinted, with([](RESULT& r) { r.reference = 0; })},
        {"no depth writes from the instance", 0, 1, noWrite, with([](RESULT& r) { r.zwrite = 0; })},
        {"two-sided", MATERIAL_TWO_SIDED, 1, mirrored, with([](RESULT& r) { r.cull = D3DCULL_NONE; })},
        {"mirrored", 0, 1, mirrored, with([](RESULT& r) { r.cull = D3DCULL_CW; })},
        {"no depth test", 0, 1, noDepthTest, with([](RESULT& r) { r.zfunc = D3DCMP_ALWAYS; })},
        {"instance unlit", 0, 1, noLighting, with([](RESULT& r) { r.lighting = 0; r.ambient = 0xFF303030; })},
        {"lighting switched off", 0, 1, noEnable, with([](RESULT& r) { r.lighting = 0; })},
        {"self-lit without lighting", MATERIAL_SELF_LIT, 1, unlitSelf, with([](RESULT& r) {
             // Device lighting stays on although the instance is unlit; the material is lit fully
             // by a white ambient instead. The colour comes from the material and not from the
             // vertices.
             r.ambient = 0xFFFFFFFF; r.fog = 0; r.colourSource = D3DMCS_MATERIAL; })},
        {"self-lit with lighting keeps the view's ambient", MATERIAL_SELF_LIT, 1, CONTEXT(), with([](RESULT& r) {
             r.fog = 0; r.colourSource = D3DMCS_MATERIAL; })},
        {"shadow pass", 0, 1, shadow, with([](RESULT& r) { r.fog = 0; r.colourSource = D3DMCS_MATERIAL; })},
        {"fog switched off", 0, 1, noFogSwitch, with([](RESULT& r) { r.fog = 0; })},
        {"view without fog", 0, 1, viewWithoutFog, with([](RESULT& r) { r.fog = 0; })},
        {"additive", MATERIAL_ADDITIVE, 1, CONTEXT(), with([](RESULT& r) {
             r.destination = D3DBLEND_ONE; r.zwrite = 0; r.fog = 0; r.reference = 0; })},
        {"additive with the opaque reference", MATERIAL_ADDITIVE | MATERIAL_OPAQUE_REFERENCE, 1, CONTEXT(),
         with([](RESULT& r) { r.destination = D3DBLEND_ONE; r.zwrite = 0; r.fog = 0; })},
        {"transparent", MATERIAL_TRANSPARENT, 1, CONTEXT(), with([](RESULT& r) { r.reference = 0; })},
        {"glow", MATERIAL_GLOW, 1, CONTEXT(), with([](RESULT& r) {
             r.write = RGBA; r.reference = 0; r.function = D3DCMP_GREATEREQUAL; })},
        {"glow without depth writes", MATERIAL_GLOW, 1, noWrite, with([](RESULT& r) {
             r.write = RGBA; r.reference = 0; r.function = D3DCMP_GREATEREQUAL; r.zwrite = 0; })},
        {"destination-alpha additive", MATERIAL_DEST_ALPHA_ADD, 1, CONTEXT(), with([](RESULT& r) {
             // Blends like additive but keeps reference 254, unlike MATERIAL_ADDITIVE, which
             // lowers it to 0.
             r.source = D3DBLEND_DESTALPHA; r.destination = D3DBLEND_ONE; r.zwrite = 0; r.fog = 0; })},
        {"replace", MATERIAL_REPLACE, 1, CONTEXT(), with([](RESULT& r) {
             // ONE and ZERO overwrite the target without blending.
             r.source = D3DBLEND_ONE; r.destination = D3DBLEND_ZERO; r.reference = 0; r.function = D3DCMP_GREATEREQUAL; })},
        {"additive wins over glow", MATERIAL_ADDITIVE | MATERIAL_GLOW, 1, CONTEXT(), with([](RESULT& r) {
             // Blending and the write mask are those of additive, RGB only, yet the glow flag
             // still sets the compare function.
             r.destination = D3DBLEND_ONE; r.zwrite = 0; r.fog = 0; r.reference = 0;
             r.function = D3DCMP_GREATEREQUAL; })},
        {"all four channels", MATERIAL_WRITE_RGBA, 1, CONTEXT(), with([](RESULT& r) { r.write = RGBA; })},
        {"alpha only", MATERIAL_WRITE_ALPHA_ONLY | MATERIAL_WRITE_RGBA, 1, CONTEXT(), with([](RESULT& r) {
             // Alpha-only beats the flag for all four channels, so the mask is 8 and not 15.
             r.write = ALPHA; r.reference = 0; r.function = D3DCMP_GREATEREQUAL; })},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Start every case from the opposite of what it expects.
        Reset(CONTEXT());
        MATERIAL inverse;
        // Leaves additive blending, no culling, material colours, no fog and an alpha-only mask on
        // the device. A state that Apply failed to set would keep that value and fail the plain
        // case.
        inverse.flags = MATERIAL_ADDITIVE | MATERIAL_TWO_SIDED | MATERIAL_SELF_LIT | MATERIAL_WRITE_ALPHA_ONLY;
        // The argument is a vertex buffer slot, and -1 stands for none.
        inverse.Apply(-1);

        // The case's context is set only after the inverse material has been drawn, so the inverse
        // always starts from the default context.
        Reset(c.context);
        MATERIAL m;
        m.flags = c.flags;
        m.baseColour.a = c.baseAlpha;
        m.Apply(-1);
        const RESULT& e = c.expected;
        EXPECT_EQ(null.State(D3DRS_LIGHTING), e.lighting);
        // With lighting off the device does not use the ambient, so its value is not compared.
        if (e.lighting) {
            EXPECT_EQ(null.State(D3DRS_AMBIENT), e.ambient);
        }
        EXPECT_EQ(null.State(D3DRS_CULLMODE), e.cull);
        EXPECT_EQ(null.State(D3DRS_ZFUNC), e.zfunc);
        // Depth stays enabled even without a depth test; the ALWAYS function takes its place.
        // Switching depth off would also stop depth writes, which the "no depth test" case still
        // expects.
        EXPECT_EQ(null.State(D3DRS_ZENABLE), 1u);
        EXPECT_EQ(null.State(D3DRS_ZWRITEENABLE), e.zwrite);
        EXPECT_EQ(null.State(D3DRS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(null.State(D3DRS_SRCBLEND), e.source);
        EXPECT_EQ(null.State(D3DRS_DESTBLEND), e.destination);
        EXPECT_EQ(null.State(D3DRS_COLORWRITEENABLE), e.write);
        EXPECT_EQ(null.State(D3DRS_ALPHAREF), e.reference);
        EXPECT_EQ(null.State(D3DRS_ALPHAFUNC), e.function);
        EXPECT_EQ(null.State(D3DRS_ALPHATESTENABLE), 1u);
        EXPECT_EQ(null.State(D3DRS_FOGENABLE), e.fog);
        EXPECT_EQ(null.State(D3DRS_DIFFUSEMATERIALSOURCE), e.colourSource);
        EXPECT_EQ(null.State(D3DRS_AMBIENTMATERIALSOURCE), e.colourSource);
        // Base alpha and context alpha are multiplied: 1 * 0.5 for the tinted case gives 0.5, the
        // same as the half-transparent material without a tint.
        EXPECT_FLOAT_EQ(m.material.Diffuse.a, c.baseAlpha * c.context.alpha);
        EXPECT_FLOAT_EQ(m.material.Ambient.a, m.material.Diffuse.a);
    }
}

TEST_F(MaterialTest, AlphaReferenceDecisionsInOrder)
{
    // Only the translucent mark matters, since no geometry is drawn. The buffer lives in a slot of
    // the card, because Apply takes a slot number.
    auto* translucent = new VERTEX_BUFFER();
    translucent->translucent = true;
    int vb = null.card->VBufferArray.Add(1);
    null.card->VBufferArray[vb] = translucent;

    struct CASE {
        const char* what;
        uint32_t flags;
        uint32_t firstStage; // 0: no stage
        int vertexBuffer;
        DWORD reference;
    };
    // Each case adds something that overrules the one before: 254 by default, 0 for translucent
    // vertices, 254 again by the flag and 0 by the first stage.
    const CASE cases[] = {
        {"opaque", 0, 0, -1, 254},
        {"translucent vertices", 0, 0, vb, 0},
        {"the opaque reference beats translucent vertices", MATERIAL_OPAQUE_REFERENCE, 0, vb, 254},
        {"the stage override beats the opaque reference", MATERIAL_OPAQUE_REFERENCE, STAGE_NORMAL_MATRIX, -1, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        MATERIAL m;
        m.flags = c.flags;
        if (c.firstStage) m.stages.Add(Stage(c.firstStage));
        m.Apply(c.vertexBuffer);
        EXPECT_EQ(null.State(D3DRS_ALPHAREF), c.reference);
        EXPECT_EQ(null.State(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATER));
    }
}

TEST_F(MaterialTest, FirstStageOverrideBlendsByDestinationAlpha)
{
    MATERIAL m;
    // A first stage of this kind changes the blending of the whole material: destination alpha
    // plus one, without depth writes or fog, though no material flag is set.
    m.stages.Add(Stage(STAGE_NORMAL_MATRIX));
    m.Apply(-1);
    EXPECT_EQ(null.State(D3DRS_SRCBLEND), DWORD(D3DBLEND_DESTALPHA));
    EXPECT_EQ(null.State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(null.State(D3DRS_COLORWRITEENABLE), 7u);
    EXPECT_EQ(null.State(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(null.State(D3DRS_FOGENABLE), 0u);
    // The same material is applied again, so the states must follow its present flags. This flag
    // turns the source back to source alpha and opens the alpha channel.
    m.flags = MATERIAL_ADD_WRITES_ALPHA;
    m.Apply(-1);
    EXPECT_EQ(null.State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(null.State(D3DRS_COLORWRITEENABLE), 15u);
}

TEST_F(MaterialTest, StageCoordinatesAndColourOperations)
{
    struct CASE {
        const char* what;
        uint32_t word;
        bool afterTemporary;       // a temporary-register stage comes first
        DWORD transformFlags, coordinateIndex, colourOp, arg1, arg2, alphaArg2;
        // Elements m[0][0] and m[3][0] of the transform. The stage's own matrix gets a 3 in the
        // first place, so 3 means that matrix was used, 1 means identity, and other numbers come
        // from a matrix Apply built.
        float matrix0, matrix12;   // of the stage's texture transform
    };
    // The generation mode sits in the high bits, and the low bits hold a coordinate set, which is
    // why the reflection case expects the mode combined with 1.
    const DWORD normal = D3DTSS_TCI_CAMERASPACENORMAL;
    // COUNT2 and COUNT3 give the number of coordinates the transform puts out; reflection needs
    // three for a direction. The sphere map scales and shifts by 0.5, so a normal component of -1
    // lands at 0 and one of 1 lands at 1.
    const CASE cases[] = {
        {"plain", 0, false, D3DTTFF_DISABLE, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_DIFFUSE, 1, 0},
        {"animated", STAGE_ANIMATED, false, D3DTTFF_COUNT2, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT,
         D3DTA_DIFFUSE, 3, 0},
        {"sphere map", STAGE_SPHERE_MAP, false, D3DTTFF_COUNT2, normal, D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_CURRENT,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, 0.5f, 0.5f},
        {"reflection", STAGE_REFLECTION, false, D3DTTFF_COUNT3, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1,
         D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 1, 0},
        {"screen", STAGE_SCREEN, false, D3DTTFF_COUNT2, normal, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT,
         D3DTA_DIFFUSE, 0.25f, 0.5f},
        {"normal through the stage matrix", STAGE_NORMAL_MATRIX, false, D3DTTFF_COUNT2, normal, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_DIFFUSE, 3, 0},
        {"add", STAGE_ADD, false, D3DTTFF_DISABLE, 0, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_DIFFUSE, 1, 0},
        {"bump", STAGE_BUMP, false, D3DTTFF_DISABLE, 0, D3DTOP_BUMPENVMAP, D3DTA_TEXTURE, D3DTA_CURRENT,
         D3DTA_DIFFUSE, 1, 0},
        {"into the temporary register", STAGE_TO_TEMP, false, D3DTTFF_DISABLE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
         D3DTA_CURRENT, D3DTA_DIFFUSE, 1, 0},
        {"environment map after the temporary", STAGE_ENVIRONMENT_MAP, true, D3DTTFF_DISABLE, 1, D3DTOP_MULTIPLYADD,
         D3DTA_TEMP, D3DTA_TEXTURE, D3DTA_CURRENT, 1, 0},
        {"add on a later stage takes the diffuse alpha", STAGE_ADD, true, D3DTTFF_DISABLE, 1, D3DTOP_ADD,
         D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_DIFFUSE, 1, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        MATERIAL m;
        m.bumpScale = 0.75f;
        // The stage writing to the temporary register must come first, as the environment map then
        // reads that register as an argument. It also moves the stage under test to index 1.
        if (c.afterTemporary) m.stages.Add(Stage(STAGE_TO_TEMP));
        TEXTURE_STAGE* stage = Stage(c.word);
        stage->matrix.m[0] = 3;
        m.stages.Add(stage);
        m.Apply(-1);
        int i = c.afterTemporary ? 1 : 0;
        EXPECT_EQ(null.StageState(i, D3DTSS_TEXTURETRANSFORMFLAGS), c.transformFlags);
        EXPECT_EQ(null.StageState(i, D3DTSS_TEXCOORDINDEX), c.coordinateIndex);
        EXPECT_EQ(null.StageState(i, D3DTSS_COLOROP), c.colourOp);
        EXPECT_EQ(null.StageState(i, D3DTSS_COLORARG1), c.arg1);
        EXPECT_EQ(null.StageState(i, D3DTSS_COLORARG2), c.arg2);
        EXPECT_EQ(null.StageState(i, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(null.StageState(i, D3DTSS_ALPHAARG2), c.alphaArg2);
        EXPECT_EQ(null.StageState(i, D3DTSS_RESULTARG), c.word == STAGE_TO_TEMP ? DWORD(D3DTA_TEMP) : DWORD(D3DTA_CURRENT));
        // MULTIPLYADD computes arg0 + arg1 * arg2, here the current colour plus the temporary
        // register times the texture.
        if (c.colourOp == D3DTOP_MULTIPLYADD) {
            EXPECT_EQ(null.StageState(i, D3DTSS_COLORARG0), DWORD(D3DTA_CURRENT));
        }
        if (c.word == STAGE_BUMP) {
            float scale;
            // Stage states are DWORDs, so a float travels as its bit pattern. memcpy turns it back
            // into a float without breaking the aliasing rules.
            DWORD bits = null.StageState(i, D3DTSS_BUMPENVMAT11);
            std::memcpy(&scale, &bits, 4);
            EXPECT_EQ(scale, 0.75f);
            EXPECT_EQ(null.StageState(i, D3DTSS_BUMPENVMAT01), 0u);
        }
        EXPECT_EQ(null.StageState(i, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
        // The texture transforms have consecutive numbers, one per stage, so the stage index can
        // simply be added.
        D3DMATRIX transform = null.Transform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + i));
        EXPECT_EQ(transform.m[0][0], c.matrix0);
        EXPECT_EQ(transform.m[3][0], c.matrix12);
        // The stage after the last is switched off.
        EXPECT_EQ(null.StageState(i + 1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
        // The switched-off stage also gets its own coordinate set back, so nothing is left over
        // from an earlier material with more stages.
        EXPECT_EQ(null.StageState(i + 1, D3DTSS_TEXCOORDINDEX), DWORD(i + 1));
    }
}

TEST_F(MaterialTest, StageTexturesTheirFramesAndTheirAddressing)
{
    auto* animated = new FRAME_TEXTURE();
    animated->frames = 4;
    animated->frameTime = 0.25f;
    animated->palettes = 3;
    animated->flags = TEXTURE_FLAG_CLAMP;
    int animatedSlot = AddTexture(animated);
    auto* still = new FRAME_TEXTURE();
    still->frames = 4;
    still->frameTime = 0;
    still->flags = TEXTURE_FLAG_BORDER;
    int stillSlot = AddTexture(still);
    auto* environment = new FRAME_TEXTURE();
    EnvironmentMapTexture = AddTexture(environment);
    // This slot is inside the table but holds no texture, unlike -1 and 9999, which lie outside
    // it.
    int emptySlot = null.card->TextureArray.Add(1);

    MATERIAL m;
    m.stages.Add(Stage(0, animatedSlot));
    m.stages.Add(Stage(0, stillSlot));
    // An environment stage ignores the texture it names and takes EnvironmentMapTexture. That is
    // why the environment texture is asked for frame 0 and stage 2 wraps although the named
    // texture clamps.
    m.stages.Add(Stage(STAGE_ENVIRONMENT_MAP, animatedSlot));
    // The time must be set before Apply, which picks the frame from it: 1.3 / 0.25 is 5.2, so five
    // whole frames have played.
    m.SetTime(1.3f);
    m.Apply(-1);
    EXPECT_EQ(animated->askedFrame, 1); // 5 frames played, 5 mod 4
    EXPECT_EQ(animated->askedPalette, 0);
    EXPECT_EQ(still->askedFrame, 0);    // no frame time: the first frame
    EXPECT_EQ(environment->askedFrame, 0);
    EXPECT_EQ(null.StageState(0, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(null.StageState(1, D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_BORDER));
    EXPECT_EQ(null.StageState(2, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_WRAP));

    // Stages whose slot holds nothing draw untextured and the rest carries on.
    MATERIAL gaps;
    gaps.stages.Add(Stage(0, -1));
    gaps.stages.Add(Stage(STAGE_ADD, emptySlot));
    gaps.stages.Add(Stage(0, 9999));
    // Clears the calls recorded so far, so the count covers this one Apply.
    null.script.Clear();
    gaps.Apply(-1);
    EXPECT_EQ(null.script.Count("SetTexture"), 4); // three stages and the one switched off
    EXPECT_EQ(null.StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
    EXPECT_EQ(null.StageState(2, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(null.StageState(3, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
}

TEST_F(MaterialTest, SolidRenderModeDrawsEveryMaterialUntextured)
{
    int slot = AddTexture(new FRAME_TEXTURE());
    MATERIAL m;
    m.stages.Add(Stage(0, slot));
    // The fixture's destructor puts the mode back to 3.
    RenderMode = 2;
    null.script.Clear();
    m.Apply(-1);
    EXPECT_EQ(null.StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(null.StageState(0, D3DTSS_TEXCOORDINDEX), 0u);
    // The single call belongs to switching off stage 0. The material's own texture is never asked
    // for an image.
    ASSERT_EQ(null.script.Count("SetTexture"), 1);
    EXPECT_EQ(static_cast<FRAME_TEXTURE*>(null.card->TextureArray[slot])->askedFrame, -1);
}

TEST_F(MaterialTest, NextMaterialChainsEndAtTheLastMaterialReached)
{
    MaterialArray.Add(1); // slot 0 stays empty: a next material of 0 is none
    auto* first = new MATERIAL();
    auto* second = new MATERIAL();
    auto* third = new MATERIAL();
    int a = Add(first), b = Add(second), c = Add(third);
    // The flags serve as markers. A cull mode of NONE shows that second was drawn, CCW that it was
    // first, and additive blending that it was third.
    second->flags = MATERIAL_TWO_SIDED;
    third->flags = MATERIAL_ADDITIVE;
    // Always applies first, so a different cull mode can only come from following the chain.
    auto drawnCull = [&] {
        first->Apply(-1);
        return null.State(D3DRS_CULLMODE);
    };

    first->sequenceMode = MATERIAL_USE_NEXT; // use limit 0: always the next
    first->nextMaterial = b;
    EXPECT_EQ(drawnCull(), DWORD(D3DCULL_NONE));
    first->useLimit = 1; // not used up yet: itself
    EXPECT_EQ(drawnCull(), DWORD(D3DCULL_CCW));
    first->useLimit = 0;

    second->sequenceMode = MATERIAL_USE_NEXT; // a loop first -> second -> first
    // Following the links must stop when they lead back to the start. Here second is the last
    // material reached before the loop closes, so it is the one drawn.
    second->nextMaterial = a;
    EXPECT_EQ(drawnCull(), DWORD(D3DCULL_NONE));

    second->nextMaterial = c; // a chain of two
    first->Apply(-1);
    EXPECT_EQ(null.State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));

    for (int broken : {0, -5, 4000}) { // none, or no such slot: the last material found
        SCOPED_TRACE(broken);
        second->nextMaterial = broken;
        EXPECT_EQ(drawnCull(), DWORD(D3DCULL_NONE));
    }
    // A slot that exists but is empty ends the chain just like a number outside the table.
    int empty = MaterialArray.Add(1);
    second->nextMaterial = empty;
    EXPECT_EQ(drawnCull(), DWORD(D3DCULL_NONE));

    // The substitute forgets the vertex buffer it was asked for.
    auto* translucent = new VERTEX_BUFFER();
    translucent->translucent = true;
    int vb = null.card->VBufferArray.Add(1);
    null.card->VBufferArray[vb] = translucent;
    // Mode 0 makes second the end of the chain. The translucent buffer would give reference 0 if
    // it were passed along; 254 shows that second was applied without it.
    second->sequenceMode = 0;
    first->Apply(vb);
    EXPECT_EQ(null.State(D3DRS_ALPHAREF), 254u);
}

TEST_F(MaterialTest, RecordFieldsStagesAndTracks)
{
    fixtures::BYTES bytes;
    // Keeps the record away from offset 0, so a reader that ignored the given offset would fail.
    bytes.PadTo(16);
    fixtures::MATERIAL_SPEC spec;
    spec.name = "Chrome";
    // The record's bits are not the material's own flags and have to be translated: four bits are
    // set here and three flags are expected.
    spec.flags = 0x1 | 0x2 | 0x8 | 0x40;
    // The order is alpha, red, green, blue: alpha is 0x80, or 128 / 255, and red is 0x10.
    spec.colour = 0x80102030;
    spec.emissive = 1.5f;
    spec.bump = 0.25f;
    spec.kept = 9;
    spec.friction = 2;
    spec.bounce = 5;
    spec.mode = 2;
    spec.useLimit = 3;
    spec.kept16a = 0x1234;
    spec.next = 4;
    spec.kept8a = 7;
    spec.kept8b = 8;
    spec.kept16b = 0x5678;
    fixtures::TRACK_SPEC offset;
    // This channel drives element 8 of the stage's matrix. Its keys run from 0 at time 0 to 1 at
    // time 1, so time 0.5 gives 0.5.
    offset.channel = 12;
    offset.keys = {{0, 0}, {1, 1}};
    // Five stages, one more than the card takes, so the last must be dropped. Only the second has
    // a track, and it has no texture.
    spec.stages = {{0x1, 2, {}}, {0x2, -1, {offset}}, {0, 0, {}}, {0, 1, {}}, {0, 2, {}}};
    fixtures::TRACK_SPEC alpha;
    // Drives the base alpha. The keys fall from 1 at time 0 to 0 at time 2, so at time 0.5 the
    // value is 1 - 0.5 / 2 = 0.75.
    alpha.channel = 21;
    alpha.keys = {{0, 1}, {2, 0}};
    spec.tracks = {alpha};
    uint32_t at = fixtures::AppendMaterial(bytes, spec);
    // The block only points into the byte vector, so it is built after the record has been
    // appended; growing the vector can move its storage.
    BANK_BLOCK block = {bytes.data.data(), uint32_t(bytes.Size())};

    // The last two numbers are bases for indices in the record: next material 4 becomes 14 and
    // texture 2 becomes 102. A texture of -1 stays -1.
    MATERIAL m(block, at, 10, 100);
    EXPECT_STREQ(m.name, "Chrome");
    EXPECT_EQ(m.flags, MATERIAL_TWO_SIDED | MATERIAL_TRANSPARENT | MATERIAL_ADDITIVE);
    EXPECT_FLOAT_EQ(m.material.Diffuse.r, 1.0f); // stages make the colour white
    EXPECT_FLOAT_EQ(m.material.Diffuse.a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(m.material.Ambient.g, 1.0f);
    EXPECT_EQ(m.material.Specular.r, 0.0f);
    EXPECT_EQ(m.material.Emissive.r, 1.0f); // clamped to 1
    EXPECT_EQ(m.bumpScale, 0.25f);
    EXPECT_EQ(m.keptFloat, 9.0f);
    EXPECT_EQ(m.friction, 2);
    EXPECT_EQ(m.bounce, 5);
    EXPECT_EQ(m.sequenceMode, 2);
    EXPECT_EQ(m.useLimit, 3);
    EXPECT_EQ(m.useCount, 0);
    EXPECT_EQ(m.nextMaterial, 14);
    EXPECT_EQ(m.kept16a, 0x1234);
    EXPECT_EQ(m.kept8a, 7);
    EXPECT_EQ(m.kept8b, 8);
    EXPECT_EQ(m.kept16b, 0x5678);
    ASSERT_EQ(m.stages.count, 4); // the card takes four at once
    EXPECT_EQ(m.stages[0]->word, 0x1u);
    EXPECT_EQ(m.stages[0]->texture, 102);
    EXPECT_EQ(m.stages[1]->texture, -1);
    EXPECT_EQ(m.stages[1]->word, 0x80000002u); // tracks make it animated
    ASSERT_EQ(m.stages[1]->tracks.count, 1);
    ASSERT_EQ(m.tracks.count, 1);

    // One call reaches the material's own tracks and those of its stages, so both values below are
    // already worked out.
    m.SetTime(0.5f);
    EXPECT_FLOAT_EQ(m.stages[1]->matrix.m[8], 0.5f);
    EXPECT_FLOAT_EQ(m.baseColour.a, 0.75f);
    m.AddTime(0.5f);
    EXPECT_FLOAT_EQ(m.time, 1.0f);
    EXPECT_FLOAT_EQ(m.stages[1]->time, 1.0f);

    spec.stages.clear();
    // A next material of 0 means none and must stay 0 without the base of 10 added.
    spec.next = 0;
    // 0.5 * 255 is 127.5, cut down to 127, so the float read back is 127 / 255 and not exactly
    // 0.5.
    spec.emissive = 0.5f;
    uint32_t plainAt = fixtures::AppendMaterial(bytes, spec);
    // The second record may have moved the bytes, so the old pointer must not be used any more.
    block = {bytes.data.data(), uint32_t(bytes.Size())};
    MATERIAL plain(block, plainAt, 10, 100);
    EXPECT_EQ(plain.nextMaterial, 0);
    EXPECT_FLOAT_EQ(plain.material.Diffuse.r, 0x10 / 255.0f); // no stages: the record's colour
    EXPECT_FLOAT_EQ(plain.material.Emissive.g, 127 / 255.0f);

    BANK_BLOCK cut = block;
    // Ends the block 100 bytes after the record's start, which is too short for it. The reader has
    // to check the whole record against the block's size, not just its offset.
    cut.size = at + 100;
    EXPECT_EQ(Fatal([&] { MATERIAL(cut, at, 0, 0); }), "Invalid bank data: material record");
}

TEST_F(MaterialTest, EmissiveChannelAndCopies)
{
    MATERIAL m;
    // With a single key the track has one value for all times, so SetTime(2) below still gives
    // 0.5.
    auto* glowTrack = new KEYFRAME_TRACK();
    glowTrack->channel = MATERIAL_CHANNEL_EMISSIVE;
    glowTrack->keyCount = 1;
    // The memory starts zeroed, so every field of the key except the value set below is 0.
    glowTrack->keys = static_cast<KEYFRAME_KEY*>(Calloc(1, sizeof(KEYFRAME_KEY)));
    glowTrack->keys[0].scalar.value = 0.5f;
    m.tracks.Add(glowTrack);
    m.stages.Add(Stage(STAGE_ADD, 3));
    m.flags = MATERIAL_TWO_SIDED | MATERIAL_GLOW | MATERIAL_HIDDEN;
    m.friction = 1;
    m.SetDiffuse(COLOUR_ARGB(0xFF00FF00));
    m.SetTime(2);
    EXPECT_FLOAT_EQ(m.material.Emissive.r, 127 / 255.0f);

    MATERIAL copy;
    // The copy starts with a flag of its own to show that CopyFrom does not simply overwrite them:
    // REPLACE stays, TWO_SIDED and HIDDEN are taken over, and GLOW is not.
    copy.flags = MATERIAL_REPLACE;
    copy.CopyFrom(m);
    EXPECT_EQ(copy.flags, MATERIAL_REPLACE | MATERIAL_TWO_SIDED | MATERIAL_HIDDEN);
    EXPECT_EQ(copy.friction, 1);
    EXPECT_EQ(copy.baseColour.g, 1.0f);
    EXPECT_EQ(copy.baseColour.r, 0.0f);
    ASSERT_EQ(copy.stages.count, 1);
    // Stages and track keys are separate objects in the copy, so changing or freeing one material
    // leaves the other whole.
    EXPECT_NE(copy.stages[0], m.stages[0]);
    EXPECT_EQ(copy.stages[0]->texture, 3);
    ASSERT_EQ(copy.tracks.count, 1);
    EXPECT_NE(copy.tracks[0]->keys, m.tracks[0]->keys);
}

TEST_F(MaterialTest, TransparencyFromColourFlagsAndStageTextures)
{
    // Puts a texture with the given flags and format into a new slot and returns the slot number
    // that stages refer to.
    auto texture = [&](uint32_t flags, int classCode) {
        auto* t = new FRAME_TEXTURE();
        t->flags = flags;
        t->classCode = classCode;
        return AddTexture(t);
    };
    int opaque = texture(0, CLASS_8888);
    int partial = texture(TEXTURE_FLAG_PARTIAL_ALPHA, CLASS_8888);
    // Format 1555 has one alpha bit, so a pixel is either solid or clear. The partial alpha flag
    // alone does not make such a material transparent; the extra 1555 mark does.
    int partial1555 = texture(TEXTURE_FLAG_PARTIAL_ALPHA, CLASS_1555);
    int marked1555 = texture(TEXTURE_FLAG_PARTIAL_ALPHA | TEXTURE_FLAG_1555_PARTIAL_ALPHA, CLASS_1555);
    struct CASE {
        const char* what;
        uint32_t flags;
        float alpha;
        uint32_t word;
        int slot;
        bool transparent;
    };
    // Each case changes one thing about an opaque material, so the answer can be traced to it.
    // Slot 5000 lies outside the table and has to be passed over.
    const CASE cases[] = {
        {"opaque", 0, 1, 0, opaque, false},
        {"alpha below 1", 0, 0.99f, 0, -1, true},
        {"additive", MATERIAL_ADDITIVE, 1, 0, -1, true},
        {"transparent flag", MATERIAL_TRANSPARENT, 1, 0, -1, true},
        {"texture with partial alpha", 0, 1, 0, partial, true},
        {"1555 texture's single alpha bit", 0, 1, 0, partial1555, false},
        {"1555 texture marked partial", 0, 1, 0, marked1555, true},
        {"environment stage does not count", 0, 1, STAGE_ENVIRONMENT_MAP, partial, false},
        {"empty slot", 0, 1, 0, 5000, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        MATERIAL m;
        m.flags = c.flags;
        m.baseColour.a = c.alpha;
        // Every case gets a stage, so those with slot -1 also check that a stage without a texture
        // does not count as transparent or get in the way of colour and flags.
        m.stages.Add(Stage(c.word, c.slot));
        EXPECT_EQ(m.IsTransparent(), c.transparent);
    }
}

TEST_F(MaterialTest, FreeMaterialsEmptiesTheTable)
{
    // The table gets a plain material, an empty slot and a material with a stage, so FreeMaterials
    // has to step over the gap and still reach the last one.
    Add(new MATERIAL());
    MaterialArray.Add(1);
    auto* m = new MATERIAL();
    m->stages.Add(Stage(0, 1));
    Add(m);
    FreeMaterials();
    EXPECT_EQ(MaterialArray.count, 0);
    // The storage itself is gone as well as the count. The fixture's destructor calls
    // FreeMaterials again, so it must also cope with a table that is already empty.
    EXPECT_EQ(MaterialArray.items, nullptr);
}

} // namespace
