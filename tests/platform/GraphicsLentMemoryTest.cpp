// Buffers and textures made with their contents at once, on the null device:
// with a keeper they read the caller's memory in place and keep it alive,
// a lock gives them their own copy so the lent bytes are never written;
// without one the contents are copied at creation.
#include "platform/GraphicsNull.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Counts its references and notes when it is gone.
class KEEPER final : public GRAPHICS_OBJECT {
public:
    explicit KEEPER(bool* gone) : gone(gone) {}
    UINT AddRef() override
    {
        ++references;
        return GRAPHICS_OBJECT::AddRef();
    }
    UINT Release() override
    {
        --references;
        return GRAPHICS_OBJECT::Release();
    }
    int references = 1;

private:
    ~KEEPER() override { *gone = true; }
    bool* gone;
};

struct VERTEX {
    float x, y, z;
    D3DCOLOR colour;
};
constexpr DWORD VERTEX_FORMAT = D3DFVF_XYZ | D3DFVF_DIFFUSE;

class GraphicsLentMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        script.adapters[0].textureFormats = {D3DFMT_A8R8G8B8};
        d3d = platform::CreateNullDirect3D(&script);
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferWidth = p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.Windowed = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
                  D3D_OK);
    }
    void TearDown() override
    {
        if (device) device->Release();
        if (d3d) d3d->Release();
    }

    platform::NULL_GRAPHICS_SCRIPT script;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    std::vector<VERTEX> vertices = {{0, 0, 0, 0xFF0000FFu}, {1, 0, 0, 0xFF00FF00u}, {0, 1, 0, 0xFFFF0000u}};
    // Indices 0-2 name the three vertices; index 3 names none.
    std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    // A 2 × 2 level and its 1 × 1 level, back to back.
    std::vector<uint32_t> texels = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFF112233u};
};

TEST_F(GraphicsLentMemory, ResourcesReadLentMemoryInPlaceKeepItAliveAndCopyItBeforeAWrite)
{
    bool gone = false;
    KEEPER* keeper = new KEEPER(&gone);
    const std::vector<VERTEX> fileVertices = vertices;
    const std::vector<uint32_t> fileTexels = texels;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateVertexBufferFrom(UINT(vertices.size() * sizeof(VERTEX)), 0, VERTEX_FORMAT,
                                             D3DPOOL_MANAGED, vertices.data(), keeper, &vb), D3D_OK);
    ASSERT_EQ(device->CreateIndexBufferFrom(UINT(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                            indices.data(), keeper, &ib), D3D_OK);
    ASSERT_EQ(device->CreateTextureFrom(2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texels.data(), keeper, &texture),
              D3D_OK);
    EXPECT_EQ(keeper->references, 4);

    // The draw reads the lent indices: the first three name vertices, the
    // last three name one past them and are refused.
    device->SetVertexShader(VERTEX_FORMAT);
    device->SetStreamSource(0, vb, sizeof(VERTEX));
    device->SetIndices(ib, 0);
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 1), D3DERR_INVALIDCALL);
    device->EndScene();
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);

    // A lock hands out the contents in a copy of the resource's own; what
    // is written there stays out of the lent memory.
    uint8_t* locked = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &locked, 0), D3D_OK);
    EXPECT_NE(static_cast<void*>(locked), static_cast<void*>(vertices.data()));
    EXPECT_EQ(std::memcmp(locked, fileVertices.data(), fileVertices.size() * sizeof(VERTEX)), 0);
    std::memset(locked, 0x55, sizeof(VERTEX));
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(vb->Lock(0, 0, &locked, 0), D3D_OK);
    EXPECT_EQ(locked[0], 0x55); // the copy keeps what was written
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &locked, 0), D3D_OK);
    EXPECT_EQ(std::memcmp(locked, indices.data(), indices.size() * 2), 0);
    locked[0] = 7;
    ib->Unlock();
    for (UINT level : {1u, 0u}) {
        D3DLOCKED_RECT rect;
        ASSERT_EQ(texture->LockRect(level, &rect, nullptr, 0), D3D_OK);
        const uint32_t* expected = fileTexels.data() + (level == 0 ? 0 : 4);
        EXPECT_EQ(std::memcmp(rect.pBits, expected, level == 0 ? 16 : 4), 0) << level;
        std::memset(rect.pBits, 0, 4);
        texture->UnlockRect(level);
    }
    EXPECT_EQ(std::memcmp(vertices.data(), fileVertices.data(), fileVertices.size() * sizeof(VERTEX)), 0);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(texels, fileTexels);

    // The memory lives as long as any resource made from it.
    keeper->Release();
    vb->Release();
    ib->Release();
    EXPECT_FALSE(gone);
    texture->Release();
    EXPECT_TRUE(gone);
}

TEST_F(GraphicsLentMemory, WithoutAKeeperTheContentsAreCopiedAtCreation)
{
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateVertexBufferFrom(UINT(vertices.size() * sizeof(VERTEX)), 0, VERTEX_FORMAT,
                                             D3DPOOL_SYSTEMMEM, vertices.data(), nullptr, &vb), D3D_OK);
    ASSERT_EQ(device->CreateIndexBufferFrom(6, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, indices.data(), nullptr, &ib),
              D3D_OK);
    ASSERT_EQ(device->CreateTextureFrom(2, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texels.data(), nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 2u); // 0 asks for the whole chain
    const std::vector<VERTEX> made = vertices;
    const std::vector<uint32_t> madeTexels = texels;
    std::memset(vertices.data(), 0, vertices.size() * sizeof(VERTEX));
    std::fill(indices.begin(), indices.end(), 9);
    std::fill(texels.begin(), texels.end(), 0u);

    uint8_t* locked = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &locked, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(locked, made.data(), made.size() * sizeof(VERTEX)), 0);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &locked, D3DLOCK_READONLY), D3D_OK);
    const uint16_t first[3] = {0, 1, 2};
    EXPECT_EQ(std::memcmp(locked, first, sizeof first), 0);
    ib->Unlock();
    D3DLOCKED_RECT rect;
    ASSERT_EQ(texture->LockRect(1, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<uint32_t*>(rect.pBits), madeTexels[4]);
    texture->UnlockRect(1);
    vb->Release();
    ib->Release();
    texture->Release();
}

TEST_F(GraphicsLentMemory, RefusedCallsMakeNothingAndTakeNoReference)
{
    bool gone = false;
    KEEPER* keeper = new KEEPER(&gone);
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* texture = nullptr;
    const void* data = texels.data();
    struct CASE {
        const char* name;
        HRESULT result;
    };
    const CASE cases[] = {
        {"vertices without data", device->CreateVertexBufferFrom(16, 0, VERTEX_FORMAT, D3DPOOL_MANAGED, nullptr, keeper, &vb)},
        {"an empty vertex buffer", device->CreateVertexBufferFrom(0, 0, 0, D3DPOOL_MANAGED, data, keeper, &vb)},
        {"less than one vertex", device->CreateVertexBufferFrom(8, 0, VERTEX_FORMAT, D3DPOOL_MANAGED, data, keeper, &vb)},
        {"indices without data", device->CreateIndexBufferFrom(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, nullptr, keeper, &ib)},
        {"indices of no index format", device->CreateIndexBufferFrom(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, data, keeper, &ib)},
        {"a texture without data", device->CreateTextureFrom(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, keeper, &texture)},
        {"a render target", device->CreateTextureFrom(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, data, keeper, &texture)},
        {"an empty texture", device->CreateTextureFrom(0, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, data, keeper, &texture)},
        {"no format", device->CreateTextureFrom(2, 2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, data, keeper, &texture)},
    };
    for (const CASE& c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.name;
    EXPECT_EQ(vb, nullptr);
    EXPECT_EQ(ib, nullptr);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(keeper->references, 1);
    keeper->Release();
    EXPECT_TRUE(gone);
}

} // namespace
