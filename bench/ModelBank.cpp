// Loading a generated model bank of about 5 MB (600 meshes, four textures
// and a 50,000-polygon spatial tree), unpacked and with deflated blocks,
// beside the outside reference of reading the same file and inflating its
// blocks with zlib. The load is the whole road: reading, unpacking,
// checking every offset and index, and building textures, materials,
// entities and vertex buffers on a card of the null device. The two sides
// run interleaved, and the ratio of their median CPU times is printed last.
#include "core/Config.h"
#include "core/FileSystem.h"
#include "Ratio.h"
#include "fixtures/ModelBank.h"
#include "fixtures/RawDeflate.h"
#include "platform/GraphicsNull.h"
#include "render/Entity.h"
#include "render/Material.h"
#include "render/VideoCard.h"
#include "render/model/EntityBank.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fixtures;

// Builds one large bank in memory, writes it out plain or deflated, and times two ways of taking
// that file in. LargeBank assembles the content, and File writes each form once and keeps it for
// later runs. LoadBank sends the file through ENTITY_BANK with a NULL_CARD in place, while
// ReadAndInflateZlib does only the reading and inflating. Both take the same argument, 0 for plain
// and 1 for packed, and both call File before their timed loop, so generating the bank is never
// measured.
constexpr int MESHES = 600;
constexpr int MESH_SIDE = 10;    // quads per side of each mesh
constexpr int GROUND_SIDE = 159; // 2 × 159² = 50,562 tree polygons
constexpr int TEXTURE_SIDE = 256;

BANK_MESH GridMesh(int seed)
{
    BANK_MESH mesh;
    mesh.format = BANK_FVF_XYZ | BANK_FVF_NORMAL | BANK_FVF_TEX1;
    for (int z = 0; z <= MESH_SIDE; ++z)
        for (int x = 0; x <= MESH_SIDE; ++x) {
            // The seed shifts both waves, so heights differ between meshes while staying within -1
            // and 1.
            float height = std::sin(float(x + seed) * 0.7f) * std::cos(float(z * 3 + seed) * 0.3f);
            // Eight floats in the order the format names them: position, a normal pointing
            // straight up whatever the slope, and texture coordinates running from 0 to 1 across
            // the grid.
            mesh.AddVertex({float(x), height, float(z), 0.0f, 1.0f, 0.0f, float(x) / MESH_SIDE, float(z) / MESH_SIDE});
        }
    for (int z = 0; z < MESH_SIDE; ++z)
        for (int x = 0; x < MESH_SIDE; ++x) {
            // A row holds MESH_SIDE + 1 = 11 vertices, so the quad at x = 3, z = 2 has corners a =
            // 25, b = 26, c = 36 and d = 37. Its two triangles share the diagonal from a to d. The
            // highest index is 120, well within 16 bits.
            uint16_t a = uint16_t(z * (MESH_SIDE + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + MESH_SIDE + 1),
                     d = uint16_t(c + 1);
            mesh.indices.insert(mesh.indices.end(), {a, c, d, a, d, b});
        }
    // The remainders keep the material numbers within the eight that LargeBank makes: seed 7 gives
    // 7 and 0.
    mesh.subMeshes = {{0, 0, uint16_t(mesh.indices.size() / 2), {}, uint32_t(seed % 8)},
                      {0, 0, uint16_t(mesh.indices.size() / 2), {}, uint32_t((seed + 1) % 8)}};
    return mesh;
}

MODEL_BANK LargeBank()
{
    MODEL_BANK bank;
    for (int t = 0; t < 4; ++t) {
        BANK_TEXTURE texture;
        texture.width = texture.height = TEXTURE_SIDE;
        BYTES pixels;
        for (int y = 0; y < TEXTURE_SIDE; ++y)
            for (int x = 0; x < TEXTURE_SIDE; ++x)
                pixels.U32(0xFF000000u | uint32_t((x * 7 + t * 40) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 |
                           uint32_t(((x ^ y) + t) & 0xFF));
        texture.frameData = {pixels.data};
        bank.textures.push_back(texture);
    }
    for (int m = 0; m < 8; ++m) {
        BANK_MATERIAL material;
        material.name = "Material" + std::to_string(m);
        // The remainder stays within the four textures above, so two materials share each one: 1
        // and 5 both use texture 1.
        material.stages = {{0, m % 4, {}}};
        bank.materials.push_back(material);
    }
    BANK_ENTITY root;
    root.name = "Root";
    root.type = BANK_BONE;
    BANK_ENTITY ground;
    ground.name = "Ground";
    ground.mesh = GridMesh(0);
    ground.tree = GroundTree(GROUND_SIDE, 500.0f, 1);
    ground.collision = 1;
    // The root must come first, since the child list is filled through index 0. Ground is 1 and
    // the meshes follow from 2, which makes the 602 entities that LoadBank checks for.
    bank.entities = {root, ground};
    for (int i = 0; i < MESHES; ++i) {
        BANK_ENTITY mesh;
        mesh.name = "Mesh" + std::to_string(i);
        mesh.mesh = GridMesh(i);
        // Thirty meshes to a row at a spacing of 12, which leaves a gap of 2 between grids 10
        // wide. Mesh 31 lands at x = 12, z = 12.
        mesh.position = {float(i % 30) * 12.0f, 0.0f, float(i / 30) * 12.0f};
        bank.entities.push_back(mesh);
    }
    // Starts at 1 so that the root does not become its own child.
    for (int j = 1; j < int(bank.entities.size()); ++j) bank.entities[0].children.push_back(j);
    return bank;
}

// Owns a file on disk and deletes it when destroyed; an empty path means nothing was written. A
// copy would delete the same file, so File hands out references.
struct BANK_FILE {
    std::string path;
    std::vector<uint8_t> bytes;
    ~BANK_FILE()
    {
        if (!path.empty()) std::remove(path.c_str());
    }
};

const BANK_FILE& File(bool packed)
{
    static BANK_FILE files[2];
    BANK_FILE& file = files[packed];
    // An empty path marks a form not yet written, so the costly generation runs at most once for
    // each.
    if (file.path.empty()) {
        BANK_PACKING packing;
        packing.packed = packed;
        if (packed) packing.deflate = [](const std::vector<uint8_t>& b) { return RawDeflate(b, 6); };
        file.bytes = WriteModelBank(LargeBank(), packing);
        static const std::filesystem::path folder = bench_end::ScratchFolder("bank");
        file.path = (folder / (packed ? "packed.3df" : "plain.3df")).string();
        WriteFile(file.path, file.bytes);
    }
    return file;
}

// Copies the bytes because the offset may not be aligned for a direct 32-bit read. The value is
// taken in the machine's own byte order.
uint32_t U32At(const uint8_t* bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes + at, 4);
    return v;
}

// The reference: the file read whole, and each packed block inflated by zlib.
// Like the load's, its buffers are not cleared before they are filled.
size_t ReadAndInflate(const std::string& path, bool packed)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    size_t size = size_t(std::ftell(f));
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::fseek(f, 0, SEEK_SET);
    size_t got = std::fread(bytes.get(), 1, size, f);
    std::fclose(f);
    if (!packed) return got;
    // The blocks lie one after another behind the header, so the loop must visit the size fields
    // in the order the blocks are stored.
    size_t at = BANK_LAYOUT::HEADER_SIZE, total = 0;
    for (size_t field : {bank_file::MAIN_SIZE, bank_file::VERTEX_SIZE, bank_file::TEXTURE_SIZE}) {
        uint32_t stored = U32At(bytes.get(), field);
        // An absent block takes no room, so the position stays where it is.
        if (stored == 0) continue;
        // A stored block opens with 16 bytes of its own, the first four giving the unpacked size,
        // and the stored size includes them. A stored size of 1016 means 1000 bytes to inflate,
        // with the next block 1016 further on.
        uint32_t unpacked = U32At(bytes.get(), at);
        std::unique_ptr<uint8_t[]> out(new uint8_t[unpacked]);
        z_stream z{};
        // Negative window bits tell zlib to expect raw deflate data, without its usual header and
        // checksum.
        inflateInit2(&z, -15);
        z.next_in = bytes.get() + at + 16;
        z.avail_in = uInt(stored - 16);
        z.next_out = out.get();
        z.avail_out = uInt(unpacked);
        // One call is enough, because the output buffer has room for the whole block.
        inflate(&z, Z_FINISH);
        total += z.total_out;
        inflateEnd(&z);
        at += stored;
    }
    return total;
}

// Sets up the global Direct3D and first video card for one benchmark run and takes them down
// again. The script is a member, so it outlives the destructor's body and is still there when
// Direct3D is released.
struct NULL_CARD {
    platform::NULL_GRAPHICS_SCRIPT script;
    NULL_CARD()
    {
        std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
        platform::NULL_ADAPTER& a = script.adapters[0];
        a.depthFormats = {D3DFMT_D16};
        a.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
        a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}};
        Direct3D = platform::CreateNullDirect3D(&script);
        VideoCards[0] = new VIDEO_CARD(0);
        VideoCards[0]->CreateDevice();
    }
    ~NULL_CARD()
    {
        // Teardown runs backwards: entities and materials go while the card still exists, and the
        // card goes before Direct3D.
        FreeEntities();
        FreeMaterials();
        delete VideoCards[0];
        VideoCards[0] = nullptr;
        Direct3D->Release();
        Direct3D = nullptr;
    }
};

void LoadBank(benchmark::State& state)
{
    bool packed = state.range(0) != 0;
    const BANK_FILE& file = File(packed);
    NULL_CARD card;
    for (auto _ : state) {
        // A new bank on each pass, so nothing is carried over from the load before.
        ENTITY_BANK bank;
        bank.Load(file.path.c_str(), false);
        bank.Build();
        // Giving the ranges back is not part of the load.
        state.PauseTiming();
        if (bank.entityCount != MESHES + 2) state.SkipWithError("bank did not build");
        bank.Free();
        bank.FreeFileData();
        card.script.Clear();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(file.bytes.size()) / 1e6;
}

void ReadAndInflateZlib(benchmark::State& state)
{
    bool packed = state.range(0) != 0;
    const BANK_FILE& file = File(packed);
    for (auto _ : state) benchmark::DoNotOptimize(ReadAndInflate(file.path, packed));
    state.counters["MB"] = double(file.bytes.size()) / 1e6;
}

} // namespace

BENCHMARK(LoadBank)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndInflateZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Pairs share their argument, so plain is compared with plain and packed with packed.
    return bench_ratio::Main(argc, argv,
                             {{"LoadBank/0", "ReadAndInflateZlib/0"}, {"LoadBank/1", "ReadAndInflateZlib/1"}});
}
