#include "render/Primitive.h"

#include "core/Lifetime.h"

#include "core/Memory.h"
#include "render/Camera.h"
#include "render/DeviceFailure.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include <cmath>
#include <cstring>

PRIM_BUFFER PrimBuffer LIFETIME_RENDER_STORE;

namespace {

struct KIND_LAYOUT {
    int verticesPerElement; // n × this, plus extra
    int extraVertices;
    int vertexSize;
    bool indexed;           // drawn from a 16-bit index list
};

const KIND_LAYOUT KindLayouts[PRIM_KINDS] = {
    {2, 0, 16, false}, {3, 0, 16, false}, {3, 0, 24, false}, {2, 0, 16, true},
    {3, 0, 16, true},  {3, 0, 24, true},  {1, 0, 20, false}, {1, 2, 24, true},
    {2, 0, 16, false}, {3, 0, 16, false}, {3, 0, 24, true},  {1, 0, 20, false},
};

bool IsTexturedKind(int kind)
{
    return kind == 2 || kind == 5 || kind == 6 || kind == 7 || kind == 10 || kind == 11;
}

// The index list of the indexed passes is always 0, 1, 2...: one shared table.
const uint16_t* Indices()
{
    static uint16_t table[PRIM_MAX_INDEXED_VERTICES];
    static bool built = false;
    if (!built) {
        for (int i = 0; i < PRIM_MAX_INDEXED_VERTICES; ++i) table[i] = uint16_t(i);
        built = true;
    }
    return table;
}

// Each limit is logged the first time it refuses a primitive.
enum : int { REFUSED_RECORDS, REFUSED_VERTICES, REFUSED_SIZE, REFUSED_LAYER, REFUSED_KINDS };
bool RefusalLogged[REFUSED_KINDS] = {};

void LogRefusal(int which, const char* text)
{
    if (RefusalLogged[which]) return;
    RefusalLogged[which] = true;
    Log("%s", text);
}

PRIM_LIST& CurrentList()
{
    if (!CurrentView) FatalError("PRIM::SetVertex, View not set up");
    return CurrentView->primitives;
}

// The stage states the passes write straight to the device. The saved block
// does not hold them, so after each pass the cache forgets them: the device
// keeps what the pass left, and the next write through the cache reaches it.
struct STAGE_ENTRY {
    int stage;
    D3DTEXTURESTAGESTATETYPE type;
};
const STAGE_ENTRY DirectStageStates[] = {
    {0, D3DTSS_ALPHAOP}, {0, D3DTSS_ALPHAARG1}, {0, D3DTSS_ALPHAARG2}, {0, D3DTSS_COLOROP},
    {0, D3DTSS_COLORARG1}, {0, D3DTSS_COLORARG2}, {0, D3DTSS_ADDRESSU}, {0, D3DTSS_ADDRESSV},
    {0, D3DTSS_MAGFILTER}, {0, D3DTSS_MINFILTER}, {0, D3DTSS_MIPFILTER}, {0, D3DTSS_TEXCOORDINDEX},
    {1, D3DTSS_COLOROP}, {1, D3DTSS_TEXCOORDINDEX},
};

// One pass's access to the card: render states through the cache, stage
// states, textures, transforms and draws straight to the device.
class PASS {
public:
    explicit PASS(VIDEO_CARD* card) : card(card), device(card->device) { card->PushRenderState(); }

    void End()
    {
        card->PopRenderState();
        for (const STAGE_ENTRY& entry : DirectStageStates)
            card->cache.stageStates[entry.stage * STAGE_STATE_COUNT + entry.type] = RENDER_STATE_UNKNOWN;
    }

    void State(D3DRENDERSTATETYPE state, DWORD value) { card->SetRenderState(state, value); }
    void Stage(int stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
    {
        D3D_CHECK("Primitive", device->SetTextureStageState(DWORD(stage), type, value));
    }
    void Texture(int stage, IDirect3DBaseTexture8* texture)
    {
        D3D_CHECK("Primitive", device->SetTexture(DWORD(stage), texture));
    }
    void Format(DWORD fvf) { D3D_CHECK("Primitive", device->SetVertexShader(fvf)); }
    void Transform(D3DTRANSFORMSTATETYPE which, const MATRIX& matrix)
    {
        D3DMATRIX out;
        std::memcpy(&out, matrix.m, sizeof out);
        D3D_CHECK("Primitive", device->SetTransform(which, &out));
    }
    void Blend(DWORD source, DWORD destination)
    {
        State(D3DRS_SRCBLEND, source);
        State(D3DRS_DESTBLEND, destination);
    }
    void DepthFunction(const PRIM& prim)
    {
        State(D3DRS_ZFUNC, (prim.renderFlags & PRIM_DEPTH_TEST) ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
    }
    // Additive: SRCALPHA/ONE without depth writes; else normal alpha with them.
    void AdditiveOrNormal(bool additive)
    {
        if (additive) {
            Blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            State(D3DRS_ZWRITEENABLE, FALSE_);
        } else {
            Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            State(D3DRS_ZWRITEENABLE, TRUE_);
        }
    }
    // Binds the primitive's texture, for the triangle kinds with its
    // addressing (points keep the addressing they find); false when the slot
    // holds none, and the primitive is not to be drawn.
    bool BindTexture(const PRIM& prim, bool withAddressing = true)
    {
        uint32_t flags = 0;
        IDirect3DBaseTexture8* texture = GetPrimTexture(card, prim, &flags);
        if (!texture) return false;
        Texture(0, texture);
        if (!withAddressing) return true;
        DWORD address = (flags & 0x2) ? D3DTADDRESS_CLAMP : (flags & 0x4) ? D3DTADDRESS_BORDER : D3DTADDRESS_WRAP;
        Stage(0, D3DTSS_ADDRESSU, address);
        Stage(0, D3DTSS_ADDRESSV, address);
        return true;
    }

    void DrawList(D3DPRIMITIVETYPE type, UINT count, const PRIM& prim, UINT stride)
    {
        if (count == 0) return;
        D3D_CHECK("Primitive", device->DrawPrimitiveUP(type, count, prim.vertices, stride));
    }
    void DrawIndexed(D3DPRIMITIVETYPE type, UINT count, const PRIM& prim, UINT stride)
    {
        if (count == 0) return;
        D3D_CHECK("Primitive", device->DrawIndexedPrimitiveUP(type, 0, UINT(prim.vertexCount), count, Indices(),
                                                              D3DFMT_INDEX16, prim.vertices, stride));
    }

    // The states every drawing pass starts from (PrepareStages' too).
    void CommonStates()
    {
        State(D3DRS_LIGHTING, FALSE_);
        State(D3DRS_FOGENABLE, FALSE_);
        State(D3DRS_ALPHABLENDENABLE, TRUE_);
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        Stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        Stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        Stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Stage(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        Stage(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        Stage(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        Stage(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
        Stage(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
        Stage(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        Stage(0, D3DTSS_TEXCOORDINDEX, 0);
        Texture(0, nullptr);
        Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        Stage(1, D3DTSS_TEXCOORDINDEX, 1);
        Texture(1, nullptr);
    }
    void DrawingStates()
    {
        CommonStates();
        State(D3DRS_ALPHATESTENABLE, TRUE_);
        State(D3DRS_ALPHAREF, 0);
        State(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
        State(D3DRS_CULLMODE, D3DCULL_NONE);
        State(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    }

    static constexpr DWORD TRUE_ = 1, FALSE_ = 0;
    VIDEO_CARD* const card;
    IDirect3DDevice8* const device;
};

// Records of one list that share a texture and blending: [first, end).
template <typename SAME> PRIM* RunEnd(PRIM* first, SAME same)
{
    PRIM* p = first->next;
    while (p && same(*first, *p)) p = p->next;
    return p;
}

bool SameTextureRun(const PRIM& a, const PRIM& b)
{
    return a.texture == b.texture;
}

bool SameAdditive(const PRIM& a, const PRIM& b)
{
    return a.IsAdditive() == b.IsAdditive() && (a.blend == PRIM_BLEND_SUBTRACT) == (b.blend == PRIM_BLEND_SUBTRACT);
}

} // namespace

// ---- PRIM ---------------------------------------------------------------------

PRIM* PRIM::SetVertex(int kind, int n)
{
    return CurrentList().Alloc(kind, n);
}

void PRIM::Submit(PRIM* prim)
{
    CurrentList().Insert(prim);
}

void PRIM::SetLayer(int newLayer)
{
    layer = newLayer;
    if (newLayer >= 0 && newLayer < PRIM_LAYERS) PrimBuffer.currentLayerDepth = PrimBuffer.LayerDepth(newLayer);
}

void PRIM::SetTexture(int slot, int row, int image, int blendMode)
{
    texture = (texture & PRIM_ADDITIVE) | (uint32_t(slot) & 0xFFFF) | (uint32_t(row) & 0xFF) << 16 |
              (uint32_t(image) & 0x7F) << 24;
    blend = blendMode;
}

// ---- PRIM_LIST ----------------------------------------------------------------

PRIM_LIST::PRIM_LIST()
{
    records = static_cast<PRIM*>(Malloc32(int(sizeof(PRIM)) * PRIM_RECORDS));
    std::memset(records, 0, sizeof(PRIM) * PRIM_RECORDS);
    std::memset(&scratch, 0, sizeof scratch);
    Clear();
}

PRIM_LIST::~PRIM_LIST()
{
    ::Free(records);
}

void PRIM_LIST::Clear()
{
    for (PRIM*& head : heads) head = nullptr;
    count = 0;
}

PRIM* PRIM_LIST::Alloc(int kind, int n)
{
    if (kind < 0 || kind >= PRIM_KINDS) FatalError("PRIM_LIST::Alloc, Invalid primitive kind %d", kind);
    const KIND_LAYOUT& layout = KindLayouts[kind];
    int64_t vertexCount = n < 0 ? -1 : int64_t(n) * layout.verticesPerElement + layout.extraVertices;
    int64_t bytes = vertexCount * layout.vertexSize;

    PRIM* prim = nullptr;
    uint8_t* vertices = nullptr;
    if (count >= PRIM_RECORDS) {
        LogRefusal(REFUSED_RECORDS, "PRIM_LIST::Alloc, More than 1024 primitives in one view: refused\n");
    } else if (vertexCount < 0 || (layout.indexed && vertexCount > PRIM_MAX_INDEXED_VERTICES)) {
        LogRefusal(REFUSED_SIZE, "PRIM_LIST::Alloc, Primitive too large: refused\n");
    } else if (!(vertices = PrimBuffer.Take(int(bytes > PRIM_BLOCK_SIZE ? PRIM_BLOCK_SIZE + 1 : bytes)))) {
        LogRefusal(REFUSED_VERTICES, "PRIM_LIST::Alloc, Primitive vertex block full: refused\n");
    } else {
        prim = &records[count++];
    }
    if (!prim) {
        // The caller fills and submits it as usual; it has no vertices to
        // write and Insert passes over it.
        prim = &scratch;
        vertexCount = bytes = 0;
    }
    prim->texture &= ~PRIM_ADDITIVE;
    prim->kind = kind;
    prim->blend = 0;
    prim->renderFlags = (prim->renderFlags & 0x000FFFFFu) | PRIM_DEPTH_TEST | PRIM_DEPTH_WRITE;
    prim->vertexCount = int32_t(vertexCount);
    prim->byteSize = int32_t(bytes);
    prim->vertices = vertices;
    prim->next = nullptr;
    return prim;
}

void PRIM_LIST::Insert(PRIM* prim)
{
    if (!prim || prim == &scratch) return;
    if (prim->kind < 0 || prim->kind >= PRIM_KINDS)
        FatalError("PRIM_LIST::Insert, Invalid primitive kind %d", prim->kind);
    if (prim->blend == 1 || prim->blend == 2) prim->texture |= PRIM_ADDITIVE;
    if (prim->kind > PRIM_TEXTURED_2D) {
        prim->layer = 0;
    } else if (prim->layer < 0 || prim->layer >= PRIM_LAYERS) {
        LogRefusal(REFUSED_LAYER, "PRIM_LIST::Insert, 2D primitive outside layers 0-23: refused\n");
        return;
    }

    PRIM** link = &heads[prim->layer * PRIM_KINDS + prim->kind];
    if (IsTexturedKind(prim->kind)) {
        int64_t key = prim->SortKey();
        while (*link && (*link)->SortKey() < key) link = &(*link)->next;
    } else if (!prim->IsAdditive()) {
        while (*link && (*link)->IsAdditive()) link = &(*link)->next;
    }
    prim->next = *link;
    *link = prim;
}

void PRIM_LIST::PrepareStages(VIDEO_CARD* card)
{
    PASS pass(card);
    pass.CommonStates();
    pass.State(D3DRS_ALPHATESTENABLE, PASS::TRUE_);
    pass.State(D3DRS_ALPHAREF, 0);
    pass.State(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    pass.State(D3DRS_CULLMODE, D3DCULL_NONE);
    pass.End();
}

void PRIM_LIST::Render3D(VIDEO_CARD* card)
{
    PASS pass(card);
    pass.DrawingStates();
    MATRIX identity;
    identity.Identity();
    pass.Transform(D3DTS_WORLD, identity);
    pass.Texture(0, nullptr);

    CAMERA* camera = CurrentView ? CurrentView->camera : nullptr;
    if (!camera) {
        pass.End();
        return;
    }

    pass.Format(PRIM_FVF_COLOUR);
    for (PRIM* p = Head(0, PRIM_LINES_3D); p; p = p->next)
        if (p->vertexCount >= 2) pass.DrawIndexed(D3DPT_LINELIST, UINT(p->vertexCount / 2), *p, 16);

    for (PRIM* p = Head(0, PRIM_TRIANGLES_3D); p; p = p->next) {
        if (p->vertexCount <= 2) continue;
        pass.AdditiveOrNormal(p->IsAdditive());
        pass.Format(PRIM_FVF_COLOUR);
        pass.DrawIndexed(D3DPT_TRIANGLELIST, UINT(p->vertexCount / 3), *p, 16);
    }

    // Textured triangles and strips: one set of states per run of records
    // with the same texture word (slot, image and additive bit). Another
    // image of the same slot starts a new run, so each record shows its own
    // image rather than the first one of its slot.
    pass.State(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    for (int kind : {PRIM_TEXTURED_3D, PRIM_TEXTURED_STRIP}) {
        PRIM* p = Head(0, kind);
        while (p) {
            PRIM* end = RunEnd(p, SameTextureRun);
            pass.State(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);
            bool bound = pass.BindTexture(*p);
            pass.DepthFunction(*p);
            pass.State(D3DRS_ZWRITEENABLE, (p->renderFlags & PRIM_DEPTH_WRITE) ? PASS::TRUE_ : PASS::FALSE_);
            if (p->IsAdditive()) pass.AdditiveOrNormal(true);
            else pass.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            if (p->renderFlags & PRIM_ADD_ALL_CHANNELS) {
                pass.State(D3DRS_COLORWRITEENABLE, 0xF);
                pass.AdditiveOrNormal(true);
            }
            pass.Format(PRIM_FVF_TEXTURED);
            for (; p != end; p = p->next) {
                if (!bound) continue;
                if (kind == PRIM_TEXTURED_3D) pass.DrawIndexed(D3DPT_TRIANGLELIST, UINT(p->vertexCount / 3), *p, 24);
                else pass.DrawIndexed(D3DPT_TRIANGLESTRIP, UINT(p->vertexCount - 2), *p, 24);
            }
        }
    }

    if (PRIM* first = Head(0, PRIM_POINT_SPRITES)) {
        pass.State(D3DRS_ZWRITEENABLE, PASS::FALSE_);
        pass.State(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        pass.State(D3DRS_POINTSPRITEENABLE, PASS::TRUE_);
        pass.State(D3DRS_POINTSCALEENABLE, PASS::TRUE_);
        pass.State(D3DRS_POINTSIZE, FloatBits(1.0f));
        pass.State(D3DRS_POINTSIZE_MIN, FloatBits(0.0f));
        pass.State(D3DRS_POINTSIZE_MAX, FloatBits(card->caps.maxPointSize));
        float scale = 2.0f * std::tan(camera->fieldOfView);
        pass.State(D3DRS_POINTSCALE_A, FloatBits(scale * scale));
        pass.State(D3DRS_POINTSCALE_B, FloatBits(0.0f));
        pass.State(D3DRS_POINTSCALE_C, FloatBits(1.0f));
        for (PRIM* p = first; p; p = p->next) {
            if (!pass.BindTexture(*p, false)) continue;
            pass.AdditiveOrNormal(p->IsAdditive());
            pass.Format(PRIM_FVF_POINT);
            pass.DrawList(D3DPT_POINTLIST, UINT(p->vertexCount), *p, 20);
        }
        pass.State(D3DRS_ZWRITEENABLE, PASS::TRUE_);
        pass.State(D3DRS_POINTSPRITEENABLE, PASS::FALSE_);
        pass.State(D3DRS_POINTSCALEENABLE, PASS::FALSE_);
    }

    pass.Transform(D3DTS_VIEW, identity);
    PRIM* p = Head(0, PRIM_CAMERA_TEXTURED);
    while (p) {
        PRIM* end = RunEnd(p, SameTextureRun);
        bool bound = pass.BindTexture(*p);
        pass.AdditiveOrNormal(p->IsAdditive());
        pass.Format(PRIM_FVF_TEXTURED);
        for (; p != end; p = p->next)
            if (bound) pass.DrawIndexed(D3DPT_TRIANGLELIST, UINT(p->vertexCount / 3), *p, 24);
    }
    for (p = Head(0, PRIM_CAMERA_POINTS); p; p = p->next) {
        if (!pass.BindTexture(*p, false)) continue;
        pass.AdditiveOrNormal(p->IsAdditive());
        pass.Format(PRIM_FVF_POINT);
        pass.DrawList(D3DPT_POINTLIST, UINT(p->vertexCount), *p, 20);
    }
    pass.Transform(D3DTS_VIEW, camera->viewMatrix);
    pass.End();
}

void PRIM_LIST::Render2D(VIDEO_CARD* card)
{
    PASS pass(card);
    pass.DrawingStates();
    if (CurrentView) CurrentView->Setup2DTransforms();

    // Untextured kinds: blending and the depth test change once per run of
    // records with the same additive bit.
    auto drawUntextured = [&pass](PRIM* p, D3DPRIMITIVETYPE type, int verticesPerElement) {
        while (p) {
            PRIM* end = RunEnd(p, SameAdditive);
            bool subtract = p->blend == PRIM_BLEND_SUBTRACT;
            if (p->blend == 1) pass.Blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            else if (subtract) pass.Blend(D3DBLEND_ONE, D3DBLEND_ONE);
            else pass.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            if (subtract) pass.State(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
            pass.DepthFunction(*p);
            pass.Format(PRIM_FVF_COLOUR);
            for (; p != end; p = p->next)
                pass.DrawList(type, UINT(p->vertexCount / verticesPerElement), *p, sizeof(PRIM_VERTEX));
            if (subtract) pass.State(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        }
    };

    for (int layer = PRIM_LAYERS - 1; layer >= 0; --layer) {
        pass.Texture(0, nullptr);
        pass.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        pass.State(D3DRS_ZWRITEENABLE, PASS::TRUE_);

        drawUntextured(Head(layer, PRIM_TRIANGLES_2D), D3DPT_TRIANGLELIST, 3);

        PRIM* p = Head(layer, PRIM_TEXTURED_2D);
        while (p) {
            PRIM* end = RunEnd(p, SameTextureRun);
            bool bound = pass.BindTexture(*p);
            pass.State(D3DRS_ALPHATESTENABLE, PASS::TRUE_);
            pass.State(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);
            pass.DepthFunction(*p);
            if (p->blend == 1) {
                pass.Blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            } else if (p->blend == 2) {
                pass.Blend(D3DBLEND_ONE, D3DBLEND_ONE);
                pass.State(D3DRS_ZWRITEENABLE, PASS::FALSE_);
            } else {
                pass.AdditiveOrNormal(false);
            }
            pass.Format(PRIM_FVF_TEXTURED);
            for (; p != end; p = p->next)
                if (bound) pass.DrawList(D3DPT_TRIANGLELIST, UINT(p->vertexCount / 3), *p, 24);
        }

        // Lines last in their layer, untextured, blended like the triangles.
        if (PRIM* lines = Head(layer, PRIM_LINES_2D)) {
            pass.Texture(0, nullptr);
            drawUntextured(lines, D3DPT_LINELIST, 2);
        }
    }
    pass.End();
}

// ---- PRIM_BUFFER --------------------------------------------------------------

PRIM_BUFFER::PRIM_BUFFER()
{
    for (int i = 0; i < PRIM_LAYERS; ++i) {
        float depth = i <= 15 ? float(i) * 0.00001f : 0.9999f + float(i - 15) * 0.00001f;
        layerDepths[i][0] = 0.0f;
        layerDepths[i][1] = 0.0f;
        layerDepths[i][2] = depth;
        layerDepths[i][3] = 1.0f;
    }
}

void PRIM_BUFFER::Init()
{
    Free();
    blocks[0] = static_cast<uint8_t*>(Malloc32(PRIM_BLOCK_SIZE));
    blocks[1] = static_cast<uint8_t*>(Malloc32(PRIM_BLOCK_SIZE));
    current = 1;
    cursor = blocks[1];
}

void PRIM_BUFFER::Flip()
{
    current = 1 - current;
    cursor = blocks[current];
}

void PRIM_BUFFER::Free()
{
    ::Free(blocks[0]);
    ::Free(blocks[1]);
    blocks[0] = blocks[1] = nullptr;
    cursor = nullptr;
}

uint8_t* PRIM_BUFFER::Take(int bytes)
{
    uint8_t* block = blocks[current];
    if (!block || !cursor || bytes < 0 || bytes > PRIM_BLOCK_SIZE - int(cursor - block)) return nullptr;
    uint8_t* taken = cursor;
    cursor += bytes;
    return taken;
}

IDirect3DBaseTexture8* GetPrimTexture(VIDEO_CARD* card, const PRIM& prim, uint32_t* flags)
{
    *flags = 0;
    int slot = prim.TextureSlot();
    if (slot < 0 || slot >= card->TextureArray.count) return nullptr;
    TEXTURE* texture = card->TextureArray[slot];
    if (!texture) return nullptr;
    *flags = texture->flags;
    return texture->GetTexture(prim.ImageRow(), prim.ImageIndex());
}
