/*
 * Turns materials into Direct3D 8 render states and texture-stage set-up. A material is read from
 * a bank record, its bank-relative indices shifted to global slots and its keyframe tracks
 * attached. SetTime writes the track values into the emissive colour, alpha and texture offsets;
 * Apply then combines them with the Draw globals and the current view, and ApplyStages binds the
 * textures. Apply may draw with a later material of a chain, chosen by Substitute. The Draw
 * globals and ShadowPass are read during Apply, so a caller must set them first.
 */
#include "render/Material.h"

#include "core/Lifetime.h"

#include "core/AppWindow.h"
#include "render/DeviceFailure.h"
#include "render/Keyframe.h"
#include "render/Texture.h"
#include "render/VBuffer.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/effects/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// The index in this array is the global material number that nextMaterial holds. Substitute does
// not follow a link to slot 0, because 0 there means no next material.
SPARSE_ARRAY<MATERIAL*> MaterialArray LIFETIME_RENDER_STORE;

// Multiplied into the base colour on every Apply, alpha included, so an alpha below 1 also changes
// the alpha test there.
COLOUR DrawColour(1, 1, 1, 1);
COLOUR DrawAmbient(1, 1, 1, 1);
bool DrawDepthTest = true;
bool DrawDepthWrite = true;
bool DrawLighting = true;
// A mirroring transform reverses the winding of triangles, so Apply culls the opposite side while
// this is set.
bool DrawMirrored = false;
bool DrawFog = true;
// While set, Apply takes colours from the material in place of the vertices and leaves fog off.
bool ShadowPass = false;

namespace {

// Offsets inside a material record.
constexpr uint32_t RECORD_NAME = 0, RECORD_FLAGS = 16, RECORD_STAGE_COUNT = 20, RECORD_STAGES = 24,
                   RECORD_COLOUR = 28, RECORD_EMISSIVE = 32, RECORD_BUMP = 36, RECORD_KEPT_FLOAT = 40,
                   RECORD_FRICTION = 60, RECORD_BOUNCE = 64, RECORD_MODE = 68, RECORD_USE_LIMIT = 69,
                   RECORD_KEPT16A = 70, RECORD_NEXT = 72, RECORD_KEPT8A = 76, RECORD_KEPT8B = 77,
                   RECORD_KEPT16B = 78, RECORD_TRACK_COUNT = 116, RECORD_TRACKS = 120;

// Record flag bits and the material flags they become.
constexpr uint32_t RECORD_TWO_SIDED = 0x1, RECORD_TRANSPARENT = 0x2, RECORD_ADDITIVE = 0x8;

constexpr DWORD RGB_WRITE = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE;
constexpr DWORD RGBA_WRITE = RGB_WRITE | D3DCOLORWRITEENABLE_ALPHA;
// Under D3DCMP_GREATER this lets just the pixels with alpha 255 through.
constexpr DWORD OPAQUE_REFERENCE = 254;

// The sign is tested before the count is cast to unsigned, where -1 would become a huge number.
// The whole run of records is checked before the list is allocated, so a bad count cannot cause a
// huge allocation first.
void ReadTrackList(ARRAY<KEYFRAME_TRACK*>& into, const BANK_BLOCK& block, int32_t count, uint32_t offset)
{
    if (count < 0) FatalError("Invalid bank data: %s", "keyframe track count");
    if (count == 0) return;
    block.Check(offset, uint32_t(count), KEYFRAME_TRACK::RECORD_SIZE, "keyframe tracks");
    into.Allocate(count);
    for (int i = 0; i < count; ++i)
        into.Add(new KEYFRAME_TRACK(block, offset + uint32_t(i) * KEYFRAME_TRACK::RECORD_SIZE));
}

// Appends copies and does not empty the target; CopyFrom clears its lists before calling this.
void CopyTrackList(ARRAY<KEYFRAME_TRACK*>& into, const ARRAY<KEYFRAME_TRACK*>& from)
{
    for (int i = 0; i < from.count; ++i) into.Add(new KEYFRAME_TRACK(*from[i]));
}

// A bank-relative index made global; none stays none, and an index past
// every table becomes none as well.
int32_t Rebase(int32_t relative, int first, int32_t none)
{
    if (relative == none) return none;
    // The sum is made in 64 bits so that it cannot overflow before the range test. Relative 3 with
    // first 40 gives 43.
    int64_t global = int64_t(relative) + first;
    return global >= INT32_MIN && global <= INT32_MAX ? int32_t(global) : none;
}

D3DCOLORVALUE ColourValue(COLOUR_ARGB colour)
{
    COLOUR c;
    c.FromARGB(colour);
    return {c.r, c.g, c.b, c.a};
}

// A missing card or a slot outside the array gives null, which ApplyStages treats as a stage
// without a texture. An empty slot gives null too.
TEXTURE* TextureIn(VIDEO_CARD* card, int slot)
{
    if (!card || slot < 0 || slot >= card->TextureArray.count) return nullptr;
    return card->TextureArray[slot];
}

// The animation frame a stage shows at time: textures without frames or
// without a frame time show frame 0.
int FrameAt(const TEXTURE* texture, float time)
{
    // Written as a negated comparison so that a NaN frame time also ends at frame 0.
    if (texture->frames <= 1 || !(texture->frameTime > 0)) return 0;
    double frames = double(time) / double(texture->frameTime);
    // Rejects negative and NaN quotients, and those too large to convert to int. With 3 frames of
    // 0.25 seconds, time 1.0 gives 4, and 4 % 3 shows frame 1.
    if (!(frames >= 0) || frames >= 2147483647.0) return 0;
    return int(frames) % texture->frames;
}

// The sphere-map and screen-texture coordinate matrices.
MATRIX SphereMatrix()
{
    // Takes a camera-space normal from -1..1 to texture range: x = 1 gives u = 1, while y = 1
    // gives v = 0, because v runs downwards.
    MATRIX m;
    m.m[0] = 0.5f;
    m.m[5] = -0.5f;
    m.m[10] = 1;
    m.m[12] = 0.5f;
    m.m[13] = 0.5f;
    m.m[15] = 1;
    return m;
}

MATRIX ScreenMatrix()
{
    // Normals from -1 to 1 read u from 0.25 to 0.75 and v from 0 to 0.5.
    MATRIX m;
    m.m[0] = 0.25f;
    m.m[5] = 0.25f;
    m.m[10] = 1;
    m.m[12] = 0.5f;
    m.m[13] = 0.25f;
    m.m[15] = 1;
    return m;
}

void SetTextureTransform(VIDEO_CARD* card, int stage, const MATRIX& matrix)
{
    // Both matrices hold 16 floats in the same row order, so the bytes can be copied as they are.
    // The transform states of successive stages are consecutive numbers.
    D3DMATRIX out;
    std::memcpy(&out, matrix.m, sizeof out);
    D3D_CHECK(".\\material", card->device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &out));
}

} // namespace

// ---- TEXTURE_STAGE ------------------------------------------------------------

TEXTURE_STAGE::TEXTURE_STAGE()
{
    std::strcpy(tracks.name, "TEXTURE_STAGE::KeyframeController");
    matrix.Identity();
}

// The default constructor runs first and names the track list; the tracks are then duplicated,
// since each track owns its key storage.
TEXTURE_STAGE::TEXTURE_STAGE(const TEXTURE_STAGE& other) : TEXTURE_STAGE()
{
    word = other.word;
    texture = other.texture;
    time = other.time;
    matrix = other.matrix;
    CopyTrackList(tracks, other.tracks);
}

void TEXTURE_STAGE::SetTime(float t)
{
    time = t;
    for (int i = 0; i < tracks.count; ++i) {
        // A fresh cursor for each evaluation makes the result depend on t alone, so time may jump
        // in either direction.
        int cursor = -1;
        const KEYFRAME_TRACK* track = tracks[i];
        // Two-component coordinates enter the texture transform as (u, v, 1), so the offsets
        // belong in the third row, at m[8] and m[9], and not in the fourth.
        if (track->channel == MATERIAL_CHANNEL_U_OFFSET) matrix.m[8] = track->Evaluate(t, cursor);
        else if (track->channel == MATERIAL_CHANNEL_V_OFFSET) matrix.m[9] = track->Evaluate(t, cursor);
    }
}

// ---- MATERIAL -----------------------------------------------------------------

MATERIAL::MATERIAL()
{
    std::strcpy(stages.name, "TextureStage");
    std::strcpy(tracks.name, "KeyframeController");
    SetAmbient(COLOUR_ARGB(0xFFFFFFFF));
    SetDiffuse(COLOUR_ARGB(0xFFFFFFFF));
    SetSpecular(COLOUR_ARGB(0xFFFFFFFF));
    SetEmissive(COLOUR_ARGB(0xFF000000));
    material.Power = 50.0f;
}

// Reads the fixed record first, then the tracks and stages it points to. firstMaterial and
// firstTexture are the global slots at which the bank's own numbering starts. The tracks and
// stages get range checks of their own, because their counts and offsets come from the record.
MATERIAL::MATERIAL(const BANK_BLOCK& block, uint32_t offset, int firstMaterial, int firstTexture)
{
    std::strcpy(stages.name, "TextureStage");
    std::strcpy(tracks.name, "KeyframeController");
    block.Check(offset, 1, MATERIAL_RECORD_SIZE, "material record");
    std::memcpy(name, block.data + offset + RECORD_NAME, MATERIAL_NAME_SIZE);
    // The name in the record may fill the whole field, so the last byte is forced to be the
    // terminator.
    name[MATERIAL_NAME_SIZE - 1] = '\0';

    int32_t stageCount = block.I32(offset + RECORD_STAGE_COUNT);
    uint32_t colour = block.U32(offset + RECORD_COLOUR);
    // A material with stages keeps just the alpha of its record colour, so the colour does not
    // tint the textures: 0x80402010 becomes 0x80FFFFFF.
    if (stageCount > 0) colour |= 0x00FFFFFF;
    SetDiffuse(COLOUR_ARGB(colour));
    SetAmbient(COLOUR_ARGB(colour));
    SetSpecular(COLOUR_ARGB(0));
    float e = Clamp(block.F32(offset + RECORD_EMISSIVE), 0.0f, 1.0f);
    SetEmissive(COLOUR_ARGB(e, e, e, 1.0f));

    bumpScale = block.F32(offset + RECORD_BUMP);
    keptFloat = block.F32(offset + RECORD_KEPT_FLOAT);
    friction = block.I32(offset + RECORD_FRICTION);
    bounce = block.I32(offset + RECORD_BOUNCE);
    sequenceMode = block.U8(offset + RECORD_MODE);
    useLimit = block.U8(offset + RECORD_USE_LIMIT);
    kept16a = block.U16(offset + RECORD_KEPT16A);
    // Here 0 is the "none" value and stays 0 whatever firstMaterial is; textures below use -1, so
    // texture 0 of a bank is a valid reference.
    nextMaterial = Rebase(block.I32(offset + RECORD_NEXT), firstMaterial, 0);
    kept8a = block.U8(offset + RECORD_KEPT8A);
    kept8b = block.U8(offset + RECORD_KEPT8B);
    kept16b = block.U16(offset + RECORD_KEPT16B);
    useCount = 0;
    uint32_t recordFlags = block.U32(offset + RECORD_FLAGS);
    flags = 0;
    if (recordFlags & RECORD_TWO_SIDED) flags |= MATERIAL_TWO_SIDED;
    if (recordFlags & RECORD_ADDITIVE) flags |= MATERIAL_ADDITIVE;
    if (recordFlags & RECORD_TRANSPARENT) flags |= MATERIAL_TRANSPARENT;
    time = 0;

    // Without a card the limit is STAGE_COUNT. With a card that takes 2 textures, a record with 3
    // stages loses its third; a negative count becomes 0.
    int limit = VideoCards[0] ? VideoCards[0]->caps.simultaneousTextures : STAGE_COUNT;
    stageCount = std::clamp(stageCount, 0, std::min(limit, STAGE_COUNT));
    // Read before the early return, because a material without stages can still animate its
    // emissive colour and alpha.
    ReadTrackList(tracks, block, block.I32(offset + RECORD_TRACK_COUNT), block.U32(offset + RECORD_TRACKS));
    if (stageCount == 0) return;

    uint32_t stageRecords = block.U32(offset + RECORD_STAGES);
    block.Check(stageRecords, uint32_t(stageCount), TEXTURE_STAGE_RECORD_SIZE, "texture stages");
    for (int i = 0; i < stageCount; ++i) {
        uint32_t at = stageRecords + uint32_t(i) * TEXTURE_STAGE_RECORD_SIZE;
        auto* stage = new TEXTURE_STAGE();
        stages.Add(stage);
        stage->word = block.U32(at);
        stage->texture = Rebase(block.I32(at + 4), firstTexture, -1);
        int32_t trackCount = block.I32(at + 8);
        // Compared with zero, not tested for being positive, so that a negative count reaches
        // ReadTrackList and is reported there. The flag set here makes ApplyStages use the stage's
        // own matrix.
        if (trackCount != 0) {
            stage->word |= STAGE_ANIMATED;
            ReadTrackList(stage->tracks, block, trackCount, block.U32(at + 12));
        }
    }
}

// Empties the two lists and leaves colours, flags and name alone.
void MATERIAL::Clear()
{
    stages.Clear();
    tracks.Clear();
}

void MATERIAL::CopyFrom(const MATERIAL& other)
{
    // Without this test, Clear would empty the source before it is read.
    if (&other == this) return;
    Clear();
    std::memcpy(name, other.name, sizeof name);
    time = other.time;
    // Just these flags follow the source; the others keep the value they had here. The bump scale
    // and the fields that drive Substitute are not copied either.
    constexpr uint32_t copied = MATERIAL_TWO_SIDED | MATERIAL_ADDITIVE | MATERIAL_HIDDEN;
    flags = (flags & ~copied) | (other.flags & copied);
    material = other.material;
    baseColour = COLOUR(material.Diffuse.r, material.Diffuse.g, material.Diffuse.b, material.Diffuse.a);
    friction = other.friction;
    bounce = other.bounce;
    for (int i = 0; i < other.stages.count; ++i) stages.Add(new TEXTURE_STAGE(*other.stages[i]));
    CopyTrackList(tracks, other.tracks);
}

// The colour is stored twice because Apply overwrites material.Diffuse with baseColour times
// DrawColour. A change made to material.Diffuse alone would be lost at the next draw.
void MATERIAL::SetDiffuse(COLOUR_ARGB colour)
{
    material.Diffuse = ColourValue(colour);
    baseColour.FromARGB(colour);
}

// Lasts until the material is next drawn: Apply then puts the scaled base colour into Ambient and
// Specular. The emissive colour is left as set.
void MATERIAL::SetAmbient(COLOUR_ARGB colour)
{
    material.Ambient = ColourValue(colour);
}

void MATERIAL::SetSpecular(COLOUR_ARGB colour)
{
    material.Specular = ColourValue(colour);
}

void MATERIAL::SetEmissive(COLOUR_ARGB colour)
{
    material.Emissive = ColourValue(colour);
}

void MATERIAL::SetTime(float t)
{
    time = t;
    for (int i = 0; i < tracks.count; ++i) {
        int cursor = -1;
        const KEYFRAME_TRACK* track = tracks[i];
        if (track->channel == MATERIAL_CHANNEL_EMISSIVE) {
            float v = track->Evaluate(t, cursor);
            SetEmissive(COLOUR_ARGB(v, v, v, 1.0f));
        } else if (track->channel == MATERIAL_CHANNEL_ALPHA) {
            // Goes into baseColour, where both Apply and IsTransparent look for it.
            baseColour.a = track->Evaluate(t, cursor);
        }
    }
    // Stages take the time even without tracks, since it also selects the frame of an animated
    // texture in ApplyStages.
    for (int i = 0; i < stages.count; ++i) stages[i]->SetTime(t);
}

// Tests the material's own alpha, blend flags and textures. DrawColour is not considered here;
// Apply allows for it separately through the scaled alpha.
bool MATERIAL::IsTransparent() const
{
    if (baseColour.a < 1.0f || (flags & (MATERIAL_ADDITIVE | MATERIAL_TRANSPARENT))) return true;
    for (int i = 0; i < stages.count; ++i) {
        const TEXTURE_STAGE* stage = stages[i];
        // These stages show a shared map in place of their own texture, so the texture they name
        // says nothing about transparency.
        if (stage->word & (STAGE_ENVIRONMENT_MAP | STAGE_SPECULAR_MAP)) continue;
        const TEXTURE* texture = TextureIn(VideoCards[0], stage->texture);
        if (!texture || !(texture->flags & TEXTURE_FLAG_PARTIAL_ALPHA)) continue;
        // The 1555 format has a single alpha bit, so for it the general flag is not enough and the
        // second one must be set as well. For other formats the first flag decides.
        if (texture->classCode != CLASS_1555 || (texture->flags & TEXTURE_FLAG_1555_PARTIAL_ALPHA)) return true;
    }
    return false;
}

// Follows nextMaterial while the current material is in the "use next" mode and has used up its
// limit. With useLimit 3, counts 0 to 2 stay on the material and a count of 3 moves on. The counts
// are read here, not changed.
MATERIAL* MATERIAL::Substitute()
{
    // Chains come from files: they may loop or end in an empty slot. The
    // walk stops at the last material it could reach.
    MATERIAL* m = this;
    std::vector<const MATERIAL*> seen;
    for (int links = 0; links < MaterialArray.count; ++links) {
        if (m->sequenceMode != MATERIAL_USE_NEXT || m->useCount < m->useLimit) break;
        int next = m->nextMaterial;
        if (next <= 0 || next >= MaterialArray.count || !MaterialArray[next]) break;
        MATERIAL* candidate = MaterialArray[next];
        // Recorded before the search, so a material that links to itself is caught too. For A to B
        // and back to A, with both used up, the result is B.
        seen.push_back(m);
        if (std::find(seen.begin(), seen.end(), candidate) != seen.end()) break;
        m = candidate;
    }
    return m;
}

namespace {

// The view's ambient light times the instance's, each channel clamped.
DWORD ScaledAmbient(COLOUR_ARGB ambient)
{
    if (DrawAmbient.r == 1 && DrawAmbient.g == 1 && DrawAmbient.b == 1 && DrawAmbient.a == 1) return ambient.argb;
    auto channel = [&](int shift, float factor) {
        // Clamped before the shift, because a value above 255 would spill into the neighbouring
        // channel: 200 times 1.5 is 300 and becomes 255.
        float v = float((ambient.argb >> shift) & 0xFF) * factor;
        return uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
    };
    return channel(24, DrawAmbient.a) | channel(16, DrawAmbient.r) | channel(8, DrawAmbient.g) | channel(0, DrawAmbient.b);
}

} // namespace

// Sets the render states for one material and then its texture stages. Later steps deliberately
// override earlier ones, so their order matters: the blend mode, the override by the first stage,
// the write masks, then the alpha test. The view may be null; the card then comes from
// GetCurrentViewCard, and without a device nothing is set.
void MATERIAL::Apply(int vertexBuffer)
{
    MATERIAL* m = Substitute();
    // From here on the states come from m. For a substitute the buffer is ignored, so its
    // translucent flag has no say in the alpha reference.
    if (m != this) vertexBuffer = -1;
    VIEW* view = CurrentView;
    VIDEO_CARD* card = view && view->card ? view->card : GetCurrentViewCard();
    if (!card || !card->device) return;
    const VERTEX_BUFFER* buffer =
        vertexBuffer >= 0 && vertexBuffer < card->VBufferArray.count ? card->VBufferArray[vertexBuffer] : nullptr;
    uint32_t f = m->flags;

    if (DrawLighting && EnableLighting) {
        card->SetRenderState(D3DRS_LIGHTING, 1);
        card->SetRenderState(D3DRS_AMBIENT, view ? ScaledAmbient(view->ambient) : 0xFFFFFFFF);
    } else if (f & MATERIAL_SELF_LIT) {
        // Lighting is switched on with white ambient so that the material's ambient colour, set
        // below to the scaled base colour, comes through at full strength.
        card->SetRenderState(D3DRS_LIGHTING, 1);
        card->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    } else {
        card->SetRenderState(D3DRS_LIGHTING, 0);
    }
    bool fog = view && view->fogOn && DrawFog && EnableFog;
    card->SetRenderState(D3DRS_CULLMODE, (f & MATERIAL_TWO_SIDED) ? D3DCULL_NONE : DrawMirrored ? D3DCULL_CW : D3DCULL_CCW);

    D3DCOLORVALUE diffuse = {m->baseColour.r * DrawColour.r, m->baseColour.g * DrawColour.g,
                             m->baseColour.b * DrawColour.b, m->baseColour.a * DrawColour.a};
    // The product is written to the device material and baseColour stays untouched, so repeated
    // draws do not multiply DrawColour in again and again.
    m->material.Diffuse = m->material.Ambient = m->material.Specular = diffuse;

    if (ShadowPass || (f & MATERIAL_SELF_LIT)) {
        card->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
        card->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        fog = false;
    } else {
        card->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
        card->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    }
    // To skip the depth test the comparison is made to always pass while the depth buffer stays
    // enabled; Direct3D would write no depth with ZENABLE off.
    card->SetRenderState(D3DRS_ZFUNC, DrawDepthTest ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
    card->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Blending stays on for opaque surfaces as well: with source alpha 1 the usual factors are 1
    // and 0, which gives the plain source colour.
    card->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);

    // This also sets the colour write mask, so anything that changes the mask must come after the
    // last blend call.
    auto blend = [card](DWORD write, DWORD source, DWORD destination, bool depthWrite) {
        card->SetRenderState(D3DRS_COLORWRITEENABLE, write);
        card->SetRenderState(D3DRS_SRCBLEND, source);
        card->SetRenderState(D3DRS_DESTBLEND, destination);
        card->SetRenderState(D3DRS_ZWRITEENABLE, depthWrite ? 1 : 0);
    };
    // The first matching flag wins, so additive takes precedence over the rest. The modes that add
    // to the picture write no depth.
    if (f & MATERIAL_ADDITIVE) {
        blend(RGB_WRITE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, false);
        // Fog blends towards the fog colour, and an additive surface would add that colour to the
        // picture once more.
        fog = false;
    } else if (f & MATERIAL_GLOW) {
        blend(RGBA_WRITE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, DrawDepthWrite);
    } else if (f & MATERIAL_DEST_ALPHA_ADD) {
        blend(RGB_WRITE, D3DBLEND_DESTALPHA, D3DBLEND_ONE, false);
        fog = false;
    } else if (f & MATERIAL_REPLACE) {
        blend(RGB_WRITE, D3DBLEND_ONE, D3DBLEND_ZERO, DrawDepthWrite);
    } else {
        blend(RGB_WRITE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, DrawDepthWrite);
    }

    // This bit on the first stage replaces the blend mode chosen above, whatever the flags were.
    bool stageOverride = m->stages.count > 0 && (m->stages[0]->word & STAGE_NORMAL_MATRIX);
    if (stageOverride) {
        if (f & MATERIAL_ADD_WRITES_ALPHA) blend(RGBA_WRITE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, false);
        else blend(RGB_WRITE, D3DBLEND_DESTALPHA, D3DBLEND_ONE, false);
        fog = false;
    }
    // If both mask flags are set, the second line wins and only alpha is written.
    if (f & MATERIAL_WRITE_RGBA) card->SetRenderState(D3DRS_COLORWRITEENABLE, RGBA_WRITE);
    if (f & MATERIAL_WRITE_ALPHA_ONLY) card->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_ALPHA);

    // The alpha reference: opaque surfaces drop the pixels their textures
    // leave (almost) clear, anything seen through keeps them all.
    DWORD reference = diffuse.a == 1.0f ? OPAQUE_REFERENCE : 0;
    if (m->IsTransparent() || (buffer && buffer->translucent)) reference = 0;
    // This flag outranks transparency, but the stage override and the three write modes below set
    // the reference back to 0.
    if (f & MATERIAL_OPAQUE_REFERENCE) reference = OPAQUE_REFERENCE;
    if (stageOverride) reference = 0;
    DWORD function = D3DCMP_GREATER;
    // GREATER with 0 would still drop pixels whose alpha is 0. These modes must write them too,
    // and GREATEREQUAL with 0 passes every pixel.
    if (f & (MATERIAL_REPLACE | MATERIAL_WRITE_ALPHA_ONLY | MATERIAL_GLOW)) {
        reference = 0;
        function = D3DCMP_GREATEREQUAL;
    }
    card->SetRenderState(D3DRS_ALPHAREF, reference);
    card->SetRenderState(D3DRS_ALPHAFUNC, function);
    card->SetRenderState(D3DRS_ALPHATESTENABLE, 1);

    card->SetRenderState(D3DRS_FOGENABLE, fog ? 1 : 0);
    D3D_CHECK(".\\material", card->device->SetMaterial(&m->material));

    m->ApplyStages(card, view);
}

// Replaces the slots of environment and specular stages as ApplyStages does, so the request names
// the texture that is drawn. It looks at this material alone and does not follow Substitute.
void MATERIAL::RequestTextures() const
{
    for (int k = 0; k < stages.count; ++k) {
        const TEXTURE_STAGE* stage = stages[k];
        int slot = stage->texture;
        if (stage->word & STAGE_ENVIRONMENT_MAP) slot = EnvironmentMapTexture;
        else if (stage->word & STAGE_SPECULAR_MAP) slot = SpecularMapTexture;
        StreamManager.RequestTexture(slot);
    }
}

void MATERIAL::ApplyStages(VIDEO_CARD* card, VIEW* view)
{
    // k counts the material's stages and hardware the device's. They differ when
    // firstHardwareStage is not 0: with 1, material stage 0 goes into device stage 1.
    int hardware = firstHardwareStage;
    // In the other render modes no texture is bound, and the code after the loop switches off
    // texturing from the first hardware stage on.
    if (RenderMode == 3) {
        bool temporaryUsed = false;
        int previousSlot = -1;
        for (int k = 0; k < stages.count && hardware < STAGE_COUNT; ++k, ++hardware) {
            const TEXTURE_STAGE* stage = stages[k];
            uint32_t word = stage->word;

            int slot = stage->texture;
            if (word & STAGE_ENVIRONMENT_MAP) {
                slot = EnvironmentMapTexture;
            } else if (word & STAGE_SPECULAR_MAP) {
                slot = SpecularMapTexture;
            } else if (word & STAGE_SCREEN) {
                if (view && (view->flags & (VIEW_GLOW_SOURCE_A | VIEW_GLOW_SOURCE_B))) {
                    // A glow-source pass draws into the screen texture: the
                    // stage shows what the stage before it showed.
                    slot = previousSlot;
                } else if (view) {
                    // The slot is read after the request, so one assigned by it is used at once.
                    if (view->screenCopySlot == -1) view->RequestScreenCopy(true);
                    view->MarkScreenCopyUsed();
                    slot = view->screenCopySlot;
                } else {
                    slot = -1;
                }
            }
            // Stored after the replacements above, so the next stage can repeat what was really
            // shown. For the first stage it is still -1, which means no texture.
            previousSlot = slot;

            // An empty slot leaves the stage without a texture; the rest of
            // its set-up still applies.
            TEXTURE* texture = TextureIn(card, slot);
            IDirect3DBaseTexture8* image = texture ? texture->GetBaseTexture(FrameAt(texture, stage->time), 0) : nullptr;
            D3D_CHECK(".\\material", card->device->SetTexture(DWORD(hardware), image));
            uint32_t textureFlags = texture ? texture->flags : 0;
            DWORD address = (textureFlags & TEXTURE_FLAG_CLAMP)    ? D3DTADDRESS_CLAMP
                            : (textureFlags & TEXTURE_FLAG_BORDER) ? D3DTADDRESS_BORDER
                                                                   : D3DTADDRESS_WRAP;
            card->SetTextureStageState(hardware, D3DTSS_ADDRESSU, address);
            card->SetTextureStageState(hardware, D3DTSS_ADDRESSV, address);

            MATRIX identity;
            identity.Identity();
            auto coordinates = [&](const MATRIX& matrix, DWORD count, DWORD index) {
                SetTextureTransform(card, hardware, matrix);
                card->SetTextureStageState(hardware, D3DTSS_TEXTURETRANSFORMFLAGS, count);
                card->SetTextureStageState(hardware, D3DTSS_TEXCOORDINDEX, index);
            };
            // The first matching bit decides, so an animated stage uses its own matrix even if it
            // is also a sphere map. The last case switches the transform off explicitly, since
            // device state would otherwise carry over from an earlier material.
            if (word & STAGE_ANIMATED) coordinates(stage->matrix, D3DTTFF_COUNT2, DWORD(hardware));
            else if (word & STAGE_REFLECTION) coordinates(identity, D3DTTFF_COUNT3, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1);
            else if (word & STAGE_SCREEN) coordinates(ScreenMatrix(), D3DTTFF_COUNT2, D3DTSS_TCI_CAMERASPACENORMAL);
            else if (word & STAGE_SPHERE_MAP) coordinates(SphereMatrix(), D3DTTFF_COUNT2, D3DTSS_TCI_CAMERASPACENORMAL);
            else if (word & STAGE_NORMAL_MATRIX) coordinates(stage->matrix, D3DTTFF_COUNT2, D3DTSS_TCI_CAMERASPACENORMAL);
            else coordinates(identity, D3DTTFF_DISABLE, DWORD(hardware));

            // A diagonal bump matrix scales the u and v offsets equally without turning them. The
            // states take DWORDs, so the floats are passed as raw bits.
            if (word & STAGE_BUMP) {
                card->SetTextureStageState(hardware, D3DTSS_BUMPENVMAT00, FloatBits(bumpScale));
                card->SetTextureStageState(hardware, D3DTSS_BUMPENVMAT11, FloatBits(bumpScale));
                card->SetTextureStageState(hardware, D3DTSS_BUMPENVMAT01, FloatBits(0.0f));
                card->SetTextureStageState(hardware, D3DTSS_BUMPENVMAT10, FloatBits(0.0f));
            }

            auto colour = [&](DWORD op, DWORD arg1, DWORD arg2) {
                card->SetTextureStageState(hardware, D3DTSS_COLOROP, op);
                card->SetTextureStageState(hardware, D3DTSS_COLORARG1, arg1);
                card->SetTextureStageState(hardware, D3DTSS_COLORARG2, arg2);
            };
            // Only the temporary-register stage writes elsewhere than the
            // current colour; every other stage puts the result back there,
            // whatever an earlier material left.
            DWORD result = D3DTA_CURRENT;
            if (word & STAGE_BUMP) {
                colour(D3DTOP_BUMPENVMAP, D3DTA_TEXTURE, D3DTA_CURRENT);
            } else if (word & STAGE_TO_TEMP) {
                // The texture goes to the temporary register and the current colour passes through
                // unchanged to the next stage.
                colour(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
                result = D3DTA_TEMP;
                temporaryUsed = true;
            } else if (word & (STAGE_SPHERE_MAP | STAGE_ENVIRONMENT_MAP | STAGE_SPECULAR_MAP | STAGE_REFLECTION)) {
                if (temporaryUsed) {
                    // Computes current + temporary * texture, so the stored texture masks the
                    // reflection: 0.2 + 0.5 * 0.6 gives 0.5. Without a stored texture, the alpha
                    // of the current colour is the mask instead.
                    colour(D3DTOP_MULTIPLYADD, D3DTA_TEMP, D3DTA_TEXTURE);
                    card->SetTextureStageState(hardware, D3DTSS_COLORARG0, D3DTA_CURRENT);
                } else {
                    colour(D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_CURRENT, D3DTA_TEXTURE);
                }
            } else if (word & STAGE_ADD) {
                colour(D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT);
            } else {
                colour(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
            }
            card->SetTextureStageState(hardware, D3DTSS_RESULTARG, result);

            // Alpha is the texture's times that of the previous stage. The first device stage and
            // adding stages use the diffuse alpha, so an adding stage drops the alpha gathered
            // before it.
            card->SetTextureStageState(hardware, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            card->SetTextureStageState(hardware, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            card->SetTextureStageState(hardware, D3DTSS_ALPHAARG2,
                                       hardware == 0 || (word & STAGE_ADD) ? D3DTA_DIFFUSE : D3DTA_CURRENT);
            card->SetTextureStageState(hardware, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            card->SetTextureStageState(hardware, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            card->SetTextureStageState(hardware, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        }
    }
    // The device stops at the first stage whose colour operation is DISABLE, so one stage is
    // enough to cut off whatever an earlier material left. If all stages are in use there is none
    // to switch off.
    if (hardware < std::min(card->caps.simultaneousTextures, STAGE_COUNT)) {
        card->SetTextureStageState(hardware, D3DTSS_COLOROP, D3DTOP_DISABLE);
        card->SetTextureStageState(hardware, D3DTSS_TEXCOORDINDEX, DWORD(hardware));
        D3D_CHECK(".\\material", card->device->SetTexture(DWORD(hardware), nullptr));
    }
}

// Modes 2 and 3 both fill triangles; the difference is in ApplyStages, which binds textures in
// mode 3 alone. Any other value leaves the fill mode as it was.
void SetRenderModeFillMode(VIDEO_CARD* card)
{
    switch (RenderMode) {
    case 0: card->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT); break;
    case 1: card->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME); break;
    case 2:
    case 3: card->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID); break;
    default: break;
    }
}

void FreeMaterials()
{
    for (int i = 0; i < MaterialArray.count; ++i) {
        MATERIAL* m = MaterialArray[i];
        if (!m) continue;
        m->Clear();
        // The slot is read again after Clear, and the material is deleted only if it is still the
        // one stored there.
        if (MaterialArray[i] == m) delete m;
        MaterialArray[i] = nullptr;
    }
    Free(MaterialArray.items);
    MaterialArray.items = nullptr;
    // With the count at zero, later lookups such as the one in Substitute stop at their bounds
    // test and do not touch the freed storage.
    MaterialArray.count = 0;
}
