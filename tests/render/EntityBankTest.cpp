// Model banks written by the bank writer, loaded and built over the null
// device: what lands in the global tables, what Free gives back, and how
// damaged files are refused.
#include "core/Memory.h"
#include "render/Camera.h"
#include "render/Texture.h"
#include "render/VBuffer.h"
#include "render/effects/Emitter.h"
#include "render/model/Object.h"
#include "render/model/SpatialTree.h"
#include "tests/core/FatalText.h"
#include "BankTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using namespace bank_test;

// Compared as a whole with the fatal text, so wording, path and the missing line end all count.
std::string CorruptText(const std::string& path)
{
    return "ENTITY_BANK::Load(" + path + ") - corrupt file";
}

// The cast gives null for an entity of another class, so it checks the C++ class that was built
// and not just the type number the entity carries.
template <typename T>
T* EntityAs(int slot)
{
    return dynamic_cast<T*>(EntityArray[slot]);
}

class EntityBankTest : public BANK_TEST {};

// A heap that refuses one size of block.
size_t RefusedSize = 0;
// The size to refuse travels in a global, since the signature has room for nothing but the byte
// count. Other sizes go to malloc, which fits the realloc and free this function is paired with.
void* RefusingAllocate(size_t size)
{
    return size == RefusedSize ? nullptr : std::malloc(size);
}

TEST_F(EntityBankTest, EveryEntityTypeLoadsPackedOrNot)
{
    // The packing must not change what is loaded, so each form has to pass the very same checks.
    for (PACKING packing : {PACKING::NONE, PACKING::STORED, PACKING::DEFLATED}) {
        SCOPED_TRACE(int(packing));
        std::string path = Write(WriteModelBank(EveryTypeBank(), Packing(packing)));
        // Adding no slots tells where the next range will start without taking anything, and the
        // bank's first entity is then expected there.
        int before = EntityArray.Add(0);
        ENTITY_BANK bank;
        bank.Load(path.c_str(), false);
        bank.Build();

        ASSERT_EQ(bank.entityCount, 7);
        int e = bank.firstEntity;
        EXPECT_EQ(e, before);
        const int types[] = {ENTITY_BONE, ENTITY_OBJECT, ENTITY_BONE, ENTITY_LIGHT, ENTITY_CAMERA,
                             ENTITY_HEIGHTMAP, ENTITY_EMITTER};
        for (int j = 0; j < 7; ++j) EXPECT_EQ(EntityArray[e + j]->type, types[j]) << j;
        ASSERT_NE(EntityAs<BONE>(e), nullptr);
        ASSERT_NE(EntityAs<OBJECT>(e + 1), nullptr);
        ASSERT_NE(EntityAs<CAMERA>(e + 4), nullptr);
        EXPECT_STREQ(EntityArray[e + 5]->name, "Ground");

        // Children become global indices.
        ENTITY* root = EntityArray[e];
        // The file numbers children within the bank, 1 to 6 for this root; after loading they are
        // slots of the global table, so each has firstEntity added.
        ASSERT_EQ(root->childCount, 6);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(root->children[i], e + 1 + i);
        EXPECT_EQ(EntityAs<BONE>(e)->offsetMatrix.m[12], 5.0f);
        EXPECT_EQ(EntityAs<BONE>(e)->offsetMatrix.m[14], 7.0f);
        EXPECT_EQ(EntityAs<BONE>(e)->offsetMatrix.m[15], 1.0f);
        EXPECT_FLOAT_EQ(EntityAs<CAMERA>(e + 4)->fieldOfView, 0.5f);

        // Materials and textures.
        ASSERT_EQ(bank.materialCount, 2);
        ASSERT_EQ(bank.textureCount, 2);
        MATERIAL* red = MaterialArray[bank.firstMaterial];
        EXPECT_STREQ(red->name, "Red");
        ASSERT_EQ(red->stages.count, 1);
        // The two materials name their textures crosswise, 0 to 1 and 1 to 0, so an index that was
        // ignored or not shifted by firstTexture would show.
        EXPECT_EQ(red->stages[0]->texture, bank.firstTexture + 1);
        EXPECT_EQ(MaterialArray[bank.firstMaterial + 1]->stages[0]->texture, bank.firstTexture);
        EXPECT_NE(card->TextureArray[bank.firstTexture], nullptr);
        EXPECT_EQ(card->TextureArray[bank.firstTexture]->width, 2);
        EXPECT_EQ(EnvironmentMapTexture, bank.firstTexture + 1);
        // A map the bank does not name stays at -1 and is not shifted into a slot number.
        EXPECT_EQ(SpecularMapTexture, -1);

        // The mesh: its buffer, sub-meshes with global materials, its tree
        // with global polygon materials and measured edges.
        OBJECT* quad = EntityAs<OBJECT>(e + 1);
        EXPECT_EQ(quad->vertexCount, 4);
        EXPECT_EQ(quad->indexCount, 6);
        // Three floats of position and three of normal make 24 bytes. With four vertices and six
        // indices of two bytes each, the mesh takes 96 + 12 = 108 bytes.
        EXPECT_EQ(quad->vertexSize, 24);
        EXPECT_EQ(quad->vertexFormat, uint32_t(D3DFVF_XYZ | D3DFVF_NORMAL));
        EXPECT_EQ(quad->memorySize, 4 * 24 + 6 * 2);
        EXPECT_EQ(quad->playOnceMode, 2);
        EXPECT_EQ(quad->playOnceFlags, 0x1234);
        // Buffer slots run parallel to the entities, so entity 1 has the second slot of the bank's
        // range.
        EXPECT_EQ(quad->vertexBufferSlot, bank.firstVertexBuffer + 1);
        EXPECT_TRUE(quad->IsLoaded());
        EXPECT_EQ(card->VBufferArray[quad->vertexBufferSlot]->GetVertexCount(), 4);
        ASSERT_EQ(quad->subMeshCount, 2);
        EXPECT_EQ(quad->subMeshes[0].material, bank.firstMaterial);
        EXPECT_EQ(quad->subMeshes[1].material, bank.firstMaterial + 1);
        EXPECT_EQ(quad->subMeshes[0].kept, 9);
        EXPECT_EQ(quad->subMeshes[1].firstIndex, 3);
        // The vertex range is the one the sub-mesh's own indices reach: the first stays within
        // vertices 0 to 2, a span of 3, and the second reaches 0 to 3, a span of 4.
        EXPECT_EQ(quad->subMeshes[0].lowestVertex, 0);
        EXPECT_EQ(quad->subMeshes[0].vertexSpan, 3);
        EXPECT_EQ(quad->subMeshes[1].lowestVertex, 0);
        EXPECT_EQ(quad->subMeshes[1].vertexSpan, 4);
        EXPECT_EQ(quad->trackCount, 1);
        ASSERT_NE(quad->tree, nullptr);
        EXPECT_EQ(quad->tree->polygons[0].material, bank.firstMaterial + 1);
        EXPECT_EQ(quad->tree->polygons[0].flags, 1);
        // Kept as a whole number, with the fraction cut off.
        EXPECT_EQ(quad->tree->polygons[0].longestEdge, 3); // sqrt(2.5² + 2²) = 3.2
        EXPECT_EQ(EntityArray[e + 2]->tree, nullptr);

        EXPECT_EQ(bank.FindEntity("quad"), e + 1);
        // Gives the slots back before the next packing is loaded, so that no pass sees the tables
        // filled by the one before.
        bank.Free();
    }
}

// A tree's polygon materials become the bank's global materials as it is
// read, whichever entity carries it.
TEST_F(EntityBankTest, TreesOnMeshesAndOtherEntitiesTakeTheBanksMaterials)
{
    MODEL_BANK spec = EveryTypeBank();
    spec.entities[2].tree = spec.entities[1].tree; // the bone's
    std::string path = Write(WriteModelBank(spec, Packing(PACKING::NONE)));
    ENTITY_BANK first, bank; // the second bank's materials start past the first's
    // The same file is loaded twice and both banks stay alive, so equal file indices have to end
    // up as different global ones.
    for (ENTITY_BANK* each : {&first, &bank}) {
        each->Load(path.c_str(), false);
        each->Build();
    }
    // With a first material of 0 the file's index and the global one would be equal, and the
    // checks below would prove nothing.
    ASSERT_GT(bank.firstMaterial, 0);
    for (int j : {1, 2}) {
        const SPATIALTREE* tree = EntityArray[bank.firstEntity + j]->tree;
        ASSERT_NE(tree, nullptr) << j;
        // The file says 1. If the bank's materials start at slot 2, the polygon must name 3, and
        // it must be shifted once only, on the mesh and on the bone alike.
        EXPECT_EQ(tree->polygons[0].material, bank.firstMaterial + 1) << j;
    }
}

TEST_F(EntityBankTest, ZeroOffsetsStayAbsent)
{
    // The parts taken out here leave offsets of 0 in the file. Such an offset means that the part
    // is absent; read as a place, it would point at the start of the block.
    MODEL_BANK spec = EveryTypeBank();
    spec.entities[1].hasCorners = false;
    spec.entities[1].tracks.clear();
    spec.entities[1].tree.values.clear();
    ENTITY_BANK bank;
    bank.Load(Write(WriteModelBank(spec)).c_str(), false);
    bank.Build();
    OBJECT* quad = EntityAs<OBJECT>(bank.firstEntity + 1);
    EXPECT_EQ(quad->trackCount, 0);
    EXPECT_EQ(quad->tracks, nullptr);
    // Just the values are missing from the tree: its three vertices are still read.
    EXPECT_EQ(quad->tree->vertexValues.count, 0);
    EXPECT_EQ(quad->tree->vertices.count, 3);
    EXPECT_EQ(EntityArray[bank.firstEntity + 2]->childCount, 0);
    EXPECT_EQ(EntityArray[bank.firstEntity + 2]->children, nullptr);
}

TEST_F(EntityBankTest, FreeGivesEveryRangeBackAndResetsOnlyItsOwnSpecialTextures)
{
    std::string path = Write(WriteModelBank(EveryTypeBank()));
    ENTITY_BANK first;
    first.Load(path.c_str(), false);
    first.Build();
    // Noted before Free, which sets the bank's own first indices back to -1.
    int entities = first.firstEntity, materials = first.firstMaterial, textures = first.firstTexture,
        buffers = first.firstVertexBuffer;

    MODEL_BANK other = EveryTypeBank();
    other.environmentMap = -1;
    other.specularMap = 0;
    ENTITY_BANK second;
    // Written under a name of its own, because the first file is loaded once more further down.
    second.Load(Write(WriteModelBank(other), "other.3df").c_str(), false);
    second.Build();
    // The first bank's map survives the second load. The specular map, which the second bank does
    // name, moves to that bank's texture 0.
    EXPECT_EQ(EnvironmentMapTexture, textures + 1); // -1 in the header leaves it
    EXPECT_EQ(SpecularMapTexture, second.firstTexture);

    first.Free();
    EXPECT_EQ(first.entityCount, 0);
    EXPECT_EQ(first.firstEntity, -1);
    for (int j = 0; j < 7; ++j) EXPECT_EQ(EntityArray[entities + j], nullptr);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(MaterialArray[materials + i], nullptr);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(card->TextureArray[textures + i], nullptr);
    // One buffer slot per entity is given back, seven in all, including those of entities without
    // a mesh.
    for (int j = 0; j < 7; ++j) EXPECT_EQ(card->VBufferArray[buffers + j], nullptr);
    // The slot lay in the freed range, so the global must not go on naming it.
    EXPECT_EQ(EnvironmentMapTexture, -1);
    EXPECT_EQ(SpecularMapTexture, second.firstTexture); // not in the freed range

    // The freed runs are taken again by the next bank.
    first.Load(path.c_str(), false);
    first.Build();
    // The second bank is still loaded, so the first has to fit back into the gap it left, at the
    // same four starting points.
    EXPECT_EQ(first.firstEntity, entities);
    EXPECT_EQ(first.firstMaterial, materials);
    EXPECT_EQ(first.firstTexture, textures);
    EXPECT_EQ(first.firstVertexBuffer, buffers);
    first.Free();
    // The first call leaves the count at 0 and the index at -1; a second must not take these for a
    // range to delete.
    first.Free(); // an empty bank frees nothing
}

// The buffers and textures read the file's blocks in place: once the bank
// has dropped its file data they still hold the file's contents, and a
// texture notes its partial alpha as a converted one does.
TEST_F(EntityBankTest, BuffersAndTexturesReadTheFileInPlaceAndOutliveTheFileData)
{
    MODEL_BANK model = EveryTypeBank();
    // Alpha 0x80 is neither clear nor opaque, which makes this the one texture of the two with
    // partial alpha.
    model.textures[0] = SolidTexture(2, 2, 0x80102030u);
    const BANK_MESH& mesh = model.entities[1].mesh;
    for (PACKING packing : {PACKING::NONE, PACKING::DEFLATED}) {
        SCOPED_TRACE(int(packing));
        ENTITY_BANK bank;
        bank.Load(Write(WriteModelBank(model, Packing(packing))).c_str(), false);
        bank.Build();
        // Has to come after Build, which still reads the file's blocks. From here on the buffers
        // and textures must stand without them.
        bank.FreeFileData();

        VERTEX_BUFFER* buffer = card->VBufferArray[EntityAs<OBJECT>(bank.firstEntity + 1)->vertexBufferSlot];
        uint8_t* vertices = nullptr;
        uint16_t* indices = nullptr;
        buffer->Lock(&vertices, &indices);
        ASSERT_NE(vertices, nullptr);
        EXPECT_EQ(std::memcmp(vertices, mesh.vertices.data(), mesh.vertices.size()), 0);
        // The count is of 16-bit indices, hence twice as many bytes.
        EXPECT_EQ(std::memcmp(indices, mesh.indices.data(), mesh.indices.size() * 2), 0);
        buffer->Unlock();

        const uint32_t expected[2] = {0x80102030u, 0xFFFFFFFFu};
        for (int i = 0; i < 2; ++i) {
            TEXTURE* texture = card->TextureArray[bank.firstTexture + i];
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->GetTexture(0, 0)->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            uint32_t texel;
            // Copied out byte by byte, since the locked memory is raw and need not be aligned for
            // a 32-bit read.
            std::memcpy(&texel, locked.pBits, 4);
            EXPECT_EQ(texel, expected[i]) << i;
            texture->GetTexture(0, 0)->UnlockRect(0);
            EXPECT_EQ((texture->flags & TEXTURE_FLAG_PARTIAL_ALPHA) != 0, i == 0) << i;
        }
        bank.Free();
    }
}

TEST_F(EntityBankTest, MissingTextureDataLoadsAsABankWithoutTextures)
{
    // Static because the log sink is a lambda without captures, which can reach the string only if
    // it is not a local. It keeps its text between runs, hence the clear.
    static std::string logged;
    logged.clear();
    SetLogSink([](const char* text) { logged += text; });
    MODEL_BANK spec = EveryTypeBank();
    std::vector<uint8_t> file = WriteModelBank(spec);
    // Cut the texture block off and say it is empty.
    BANK_LAYOUT layout;
    // Written a second time just to learn where the texture block starts; the bytes already in
    // `file` are the same.
    WriteModelBank(spec, {}, &layout);
    file.resize(layout.textureBlockAt);
    // The header must agree with the shortened file. With the old size left in, the block would
    // reach past the end and the file would count as corrupt.
    std::memset(&file[fixtures::bank_file::TEXTURE_SIZE], 0, 4);
    std::string path = Write(file);

    ENTITY_BANK bank;
    bank.Load(path.c_str(), false);
    bank.Build();
    // Taken off before the checks, so that nothing logged later is added to the string.
    SetLogSink(nullptr);
    EXPECT_NE(logged.find("ENTITY_BANK::Load(" + path + ") - No texture data in file for this platform\n"),
              std::string::npos);
    EXPECT_EQ(bank.textureCount, 0);
    EXPECT_EQ(bank.firstTexture, -1);
    // The material still asks for a texture, but there is none to name, so its stage falls back to
    // -1 while the entities and materials load as usual.
    EXPECT_EQ(MaterialArray[bank.firstMaterial]->stages[0]->texture, -1);
    EXPECT_EQ(EnvironmentMapTexture, -1);
    EXPECT_EQ(bank.entityCount, 7);
}

// References that name nothing of the bank would reach into other banks'
// slots: they load as none.
TEST_F(EntityBankTest, ReferencesThatNameNothingOfTheBankBecomeNone)
{
    MODEL_BANK spec = EveryTypeBank();
    // The bank has two textures and two materials, so 2 is the first index beyond either. Shifted
    // like a valid one, it would name the first slot after the bank's range.
    spec.materials[0].stages[0].texture = 2;
    spec.materials[0].next = 2;
    spec.materials[1].next = 1;
    spec.environmentMap = 7;
    spec.specularMap = -5;
    ENTITY_BANK bank;
    bank.Load(Write(WriteModelBank(spec)).c_str(), false);
    bank.Build();
    EXPECT_EQ(MaterialArray[bank.firstMaterial]->stages[0]->texture, -1);
    // For the next material none is written as 0, unlike the -1 used for textures.
    EXPECT_EQ(MaterialArray[bank.firstMaterial]->nextMaterial, 0);
    // A valid index, here even the material's own, is shifted as usual.
    EXPECT_EQ(MaterialArray[bank.firstMaterial + 1]->nextMaterial, bank.firstMaterial + 1);
    EXPECT_EQ(EnvironmentMapTexture, -1);
    EXPECT_EQ(SpecularMapTexture, -1);
}

TEST_F(EntityBankTest, GridSizesAndTable)
{
    // `cells` is the number of table entries written to the file, which need not agree with
    // `size`; `expected` is what the bank reports after loading.
    struct CASE {
        const char* what;
        std::array<int32_t, 3> size;
        size_t cells;
        bool spoilOffset;
        std::array<int32_t, 3> expected;
    };
    // A whole grid needs 2 × 1 × 3 = 6 cells. A y of 0 still counts as one layer, but a 0 on z
    // leaves no grid. When the table cannot be used, the three sizes go to 0 together with the
    // pointer, so nobody can index a missing table.
    const CASE cases[] = {
        {"whole grid", {2, 1, 3}, 6, false, {2, 1, 3}},
        {"y of 0 taken as 1", {2, 0, 3}, 6, false, {2, 1, 3}},
        {"a size of 0: no grid", {2, 1, 0}, 0, false, {0, 0, 0}},
        {"no table: no grid", {2, 1, 3}, 0, false, {0, 0, 0}},
        {"table outside the block: no grid", {2, 1, 3}, 6, true, {0, 0, 0}},
        {"negative size: no grid", {-2, 1, 3}, 6, false, {0, 0, 0}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        MODEL_BANK spec = EveryTypeBank();
        spec.grid = c.size;
        spec.gridOrigin = {1, 2, 3};
        spec.cellSize = {10, 20, 30};
        // The bank has seven entities, so the remainder keeps each cell a valid entity index.
        for (size_t i = 0; i < c.cells; ++i) spec.cells.push_back(uint16_t(i % 7));
        std::vector<uint8_t> file = WriteModelBank(spec);
        // Fills all four bytes of the offset, which makes it 0xF0F0F0F0, far outside the block.
        if (c.spoilOffset) std::memset(&file[fixtures::bank_file::GRID], 0xF0, 4);
        ENTITY_BANK bank;
        bank.Load(Write(file).c_str(), false);
        bank.Build();
        EXPECT_EQ(bank.gridX, c.expected[0]);
        EXPECT_EQ(bank.gridY, c.expected[1]);
        EXPECT_EQ(bank.gridZ, c.expected[2]);
        // The pointer and the sizes must agree: a table exists exactly when the sizes are not 0.
        EXPECT_EQ(bank.grid != nullptr, c.expected[0] != 0);
        if (bank.grid) {
            EXPECT_EQ(bank.grid[5], 5);
        }
        // The cell size and origin are read in each case, with or without a table.
        EXPECT_EQ(bank.cellSize.y, 20.0f);
        EXPECT_EQ(bank.gridOrigin.z, 3.0f);
        EXPECT_EQ(bank.gridOrigin.w, 1.0f);
    }
}

TEST_F(EntityBankTest, FindEntityMatchesFifteenCharactersOfItsOwnEntities)
{
    MODEL_BANK spec = EveryTypeBank();
    // Exactly fifteen characters, the length up to which names are compared.
    spec.entities[2].name = "ABCDEFGHIJKLMNO";
    ENTITY_BANK bank, other;
    other.Load(Write(WriteModelBank(EveryTypeBank()), "other.3df").c_str(), false);
    other.Build();
    bank.Load(Write(WriteModelBank(spec)).c_str(), false);
    bank.Build();
    // Case does not matter, and the characters after the fifteenth are not looked at, so the
    // longer name still matches.
    EXPECT_EQ(bank.FindEntity("abcdefghijklmnoXYZ"), bank.firstEntity + 2);
    EXPECT_EQ(bank.FindEntity("ROOT"), bank.firstEntity);
    // Both banks hold a root and a quad of the same name; each search stays within its own range
    // of the global table.
    EXPECT_EQ(other.FindEntity("Bone"), other.firstEntity + 2);
    EXPECT_EQ(bank.FindEntity("Nothing"), -1);
}

TEST_F(EntityBankTest, AnimateMaterialsAndPurgeTextures)
{
    MODEL_BANK spec = EveryTypeBank();
    // Becomes texture 2, which only the specular map below names. The next one pushed is texture
    // 3.
    spec.textures.push_back(SolidTexture(1, 1, 0xFF00FF00)); // named by no material
    spec.environmentMap = -1;
    spec.specularMap = 2;
    spec.textures.push_back(SolidTexture(1, 1, 0xFF0000FF)); // named by nothing at all
    ENTITY_BANK bank;
    bank.Load(Write(WriteModelBank(spec)).c_str(), false);
    bank.Build();
    bank.AnimateMaterials(0.25f);
    // The steps add up, 0.25 + 0.5 = 0.75, instead of the last one replacing the time.
    bank.AnimateMaterials(0.5f);
    EXPECT_FLOAT_EQ(MaterialArray[bank.firstMaterial + 1]->time, 0.75f);

    bank.PurgeTextures();
    // Purging releases the images but leaves the texture in its slot, so the indices held by
    // materials stay valid.
    auto released = [&](int i) { return card->TextureArray[bank.firstTexture + i]->images == nullptr; };
    EXPECT_FALSE(released(0)); // stage of material 1
    EXPECT_FALSE(released(1)); // stage of material 0
    EXPECT_FALSE(released(2)); // the specular map
    EXPECT_TRUE(released(3));
}

TEST_F(EntityBankTest, FatalPathsOfTheFile)
{
    MODEL_BANK spec = EveryTypeBank();
    std::vector<uint8_t> file = WriteModelBank(spec);
    // A vertex size of 0 is told apart from damage: it has a message of its own and not the
    // corrupt-file text.
    std::memset(&file[fixtures::bank_file::VERTEX_SIZE], 0, 4);
    std::string path = Write(file);
    ENTITY_BANK bank;
    EXPECT_EQ(Fatal([&] { bank.Load(path.c_str(), false); }),
              "ENTITY_BANK::Load(" + path + ") - No vertex data in file for this platform\n");

    BANK_LAYOUT layout;
    file = WriteModelBank(spec, {}, &layout);
    // The file is written anew first, so this byte in the record of entity 2 is its only fault.
    file[layout.entityAt[2] + 80] = 2;
    path = Write(file);
    EXPECT_EQ(Fatal([&] { bank.Load(path.c_str(), false); }), "Unknown transform type");

    // A texture block the heap refuses; its odd size is asked for nowhere else.
    spec.textures[0] = fixtures::SolidTexture(37, 41, 0xFF00FF00);
    file = WriteModelBank(spec, {}, &layout);
    path = Write(file);
    // The exact length of the texture block, so that the refused request is the one for this block
    // and the loads before it still succeed.
    RefusedSize = layout.end - layout.textureBlockAt;
    const HEAP refusing = {RefusingAllocate, std::realloc, std::free};
    SetHeapForTesting(&refusing);
    std::string text = Fatal([&] { bank.Load(path.c_str(), false); });
    // Restored before the check, so that the real heap is back whatever the comparison gives.
    SetHeapForTesting(nullptr);
    EXPECT_EQ(text, "ENTITY_BANK::Load, Out of memory (this->TextureMem)\n");
}

// Every count, offset and index of a damaged file is caught before anything
// is built from it.
TEST_F(EntityBankTest, DamagedFilesAreRefused)
{
    // `spoilBank` changes the description before it is written, so the writer lays out a
    // consistent file with one bad value. `spoilFile` patches the finished bytes, for damage the
    // writer could not produce, and may be null.
    struct CASE {
        const char* what;
        std::function<void(MODEL_BANK&)> spoilBank;
        std::function<void(std::vector<uint8_t>&, const BANK_LAYOUT&)> spoilFile;
        PACKING packing = PACKING::NONE;
    };
    // Lowest byte first, as the file stores its numbers, whatever the byte order of the machine
    // running the test.
    auto u32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    // Does nothing, but has to be there: the loop calls `spoilBank` without a test, and calling an
    // empty std::function throws.
    auto none = [](MODEL_BANK&) {};
    const CASE cases[] = {
        {"shorter than the header", none, [](auto& f, auto&) { f.resize(300); }},
        {"main block past the end", none, [&](auto& f, auto&) { u32(f, fixtures::bank_file::MAIN_SIZE, 0x7FFFFFF0); }},
        {"truncated", none, [](auto& f, auto&) { f.resize(f.size() - 5); }},
        {"negative entity count", none, [&](auto& f, auto&) { u32(f, fixtures::bank_file::ENTITY_COUNT, 0xFFFFFFFF); }},
        {"entity records past the block", none, [&](auto& f, auto&) { u32(f, fixtures::bank_file::ENTITY_COUNT, 5000); }},
        {"material records past the block", none,
         [&](auto& f, auto&) { u32(f, fixtures::bank_file::MATERIALS, 0xFFFFFF00); }},
        {"entity type 4", [](MODEL_BANK& b) { b.entities[3].type = 4; }, nullptr},
        {"child index past the entities", [](MODEL_BANK& b) { b.entities[2].children = {7}; }, nullptr},
        {"negative child index", [](MODEL_BANK& b) { b.entities[2].children = {-1}; }, nullptr},
        {"child of two parents", [](MODEL_BANK& b) { b.entities[2].children = {3}; }, nullptr},
        {"own child", [](MODEL_BANK& b) { b.entities[0].children.push_back(0); }, nullptr},
        {"cycle below no root",
         [](MODEL_BANK& b) {
             // Entity 6 leaves the root's list and hangs below 2, which in turn hangs below 6, so
             // a walk down the children would never end.
             b.entities[0].children = {1, 2, 3, 4, 5};
             b.entities[6].children = {2};
             b.entities[2].children = {6};
         },
         nullptr},
        {"children list past the block", none, [&](auto& f, auto& l) { u32(f, l.entityAt[0] + 36, 0xFFFFFFF0); }},
        {"corners past the block", none, [&](auto& f, auto& l) { u32(f, l.entityAt[1] + 68, 0xFFFFFFF0); }},
        {"track keys past the block", none,
         [&](auto& f, auto& l) { u32(f, l.entityAt[1] + 72, 1000); }},
        {"sub-mesh indices beyond the index count",
         [](MODEL_BANK& b) { b.entities[1].mesh.subMeshes[1].indexCount = 4; }, nullptr},
        {"index beyond the vertices", [](MODEL_BANK& b) { b.entities[1].mesh.indices[4] = 4; }, nullptr},
        {"index past the last sub-mesh beyond the vertices",
         [](MODEL_BANK& b) { b.entities[1].mesh.indices.push_back(4); }, nullptr},
        {"sub-mesh material beyond the materials",
         [](MODEL_BANK& b) { b.entities[1].mesh.subMeshes[0].material = 2; }, nullptr},
        {"vertex data past the vertex block", [](MODEL_BANK& b) { b.entities[1].mesh.vertexCount = 400; }, nullptr},
        // Counts of a mesh that makes no buffer (one of them 0), whose
        // sizes do not fit 32 bits.
        {"vertex bytes that wrap, no indices", none,
         [&](auto& f, auto& l) {
             // 0x3F000000 vertices of 24 bytes are 0x5E8000000 bytes. Cut to 32 bits that is
             // 0xE8000000, negative as a signed number, and would pass a plain "not larger than
             // the block" test.
             u32(f, l.entityAt[1] + 264, 1056964608);
             u32(f, l.entityAt[1] + 268, 0);
         }},
        {"index bytes that wrap, no vertices", none,
         [&](auto& f, auto& l) {
             // The same trap on the index side: 0x7A000000 indices of two bytes give 0xF4000000,
             // again negative as a signed 32-bit size.
             u32(f, l.entityAt[1] + 264, 0);
             u32(f, l.entityAt[1] + 268, 2046820352);
         }},
        {"vertex bytes past the block, no indices", none,
         [&](auto& f, auto& l) {
             // 100663397 × 24 = 2415921528 still fits an unsigned 32-bit number but not a signed
             // one, so it takes a wider sum to see that it lies past the block.
             u32(f, l.entityAt[1] + 264, 100663397);
             u32(f, l.entityAt[1] + 268, 0);
         }},
        {"negative index count", [](MODEL_BANK& b) { b.entities[1].mesh.indexCount = -6; }, nullptr},
        {"tree child past the nodes", [](MODEL_BANK& b) { b.entities[1].tree.nodes[0].children[7] = 99; },
         nullptr},
        {"tree vertex past the vertices", [](MODEL_BANK& b) { b.entities[1].tree.polygons[0].vertex[0] = 3; },
         nullptr},
        {"emitter pool past the particle bound",
         [](MODEL_BANK& b) { b.entities[6].SetTypeU32(280, EMITTER_MAX_PARTICLES + 1); }, nullptr},
        {"emitter pool that wraps its byte size", [](MODEL_BANK& b) { b.entities[6].SetTypeU32(280, 0x01800000); },
         nullptr},
        {"negative emitter pool", [](MODEL_BANK& b) { b.entities[6].SetTypeU32(280, 0xFFFFFFFF); }, nullptr},
        {"height samples past the block", [](MODEL_BANK& b) { b.entities[5].SetTypeU32(264, 1000); }, nullptr},
        {"texture frame past the texture block", none,
         [&](auto& f, auto& l) { u32(f, l.textureAt[0] + 8, 0xFFFFFF00); }},
        {"more texture records than the block holds", none,
         [&](auto& f, auto&) { u32(f, fixtures::bank_file::TEXTURE_COUNT, 100); }},
        {"descriptors past the vertex block", none,
         [&](auto& f, auto& l) {
             // Vertex block said to be 20 bytes, the texture block moved up.
             std::vector<uint8_t> texture(f.begin() + long(l.textureBlockAt), f.end());
             // The texture bytes were copied out above because this cut drops them. They are then
             // joined straight after the shortened vertex block, and the header is changed to
             // match, so the descriptors that no longer fit are the only fault.
             f.resize(l.vertexBlockAt + 20);
             f.insert(f.end(), texture.begin(), texture.end());
             u32(f, fixtures::bank_file::VERTEX_SIZE, 20);
         }},
        {"packed head claiming more than its payload", none,
         [&](auto& f, auto&) { u32(f, BANK_LAYOUT::HEADER_SIZE, 0x10000000); }, PACKING::STORED},
        {"packed head shorter than a head", none,
         [&](auto& f, auto&) { u32(f, fixtures::bank_file::MAIN_SIZE, 8); }, PACKING::STORED},
        {"packed block of an unknown method", none, [](auto& f, auto&) { f[BANK_LAYOUT::HEADER_SIZE + 12] = 3; },
         PACKING::STORED},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        MODEL_BANK spec = EveryTypeBank();
        c.spoilBank(spec);
        BANK_LAYOUT layout;
        // The layout is taken from the spoiled bank, so the offsets the patches use fit the very
        // file they change.
        std::vector<uint8_t> file = WriteModelBank(spec, Packing(c.packing), &layout);
        if (c.spoilFile) c.spoilFile(file, layout);
        std::string path = Write(file);
        ENTITY_BANK bank;
        EXPECT_EQ(Fatal([&] { bank.Load(path.c_str(), false); }), CorruptText(path));
        // A refused file must leave no entity behind. This also keeps the cases apart, since a
        // slot left by one would fail those after it.
        EXPECT_EQ(EntityArray.count, 0);
    }
}

} // namespace
