#pragma once
// Model banks: one ".3df" file holding the textures, materials, vertex data
// and entity hierarchies of a level, the ball or a game model, and an
// optional grid of cells for the scene. Load reads the file's three blocks
// (main, vertex, texture) and checks every count, offset and index in them;
// Build turns them into texture slots and vertex buffers on every video
// card, materials in MaterialArray and entities in EntityArray. The bank owns
// the ranges it added and gives them back in Free.
//
// A bank file is untrusted: a count, offset or index that does not fit its
// block, a child list that is not a forest, or an unknown entity type ends
// the program with "ENTITY_BANK::Load(<path>) - corrupt file".
#include "core/Vector.h"
#include "render/BankBlock.h"

#include <cstdint>
#include <span>
#include <vector>

class BANK_DATA;
class GRAPHICS_OBJECT;

class FILE_HANDLE;

// The 412-byte header, copied to the start of the main block: every offset
// in the main block counts from the first byte of the file.
namespace bank_header {
constexpr uint32_t SIZE = 412;
constexpr uint32_t FLAGS = 16;          // bit 0: the blocks are packed blocks
constexpr uint32_t MAIN_SIZE = 20;      // bytes after the header (packed: the stored size)
constexpr uint32_t VERTEX_SIZE = 24;
constexpr uint32_t TEXTURE_SIZE = 152;
constexpr uint32_t MATERIAL_COUNT = 288;
constexpr uint32_t MATERIALS = 292;
constexpr uint32_t TEXTURE_COUNT = 296;
constexpr uint32_t ENTITY_COUNT = 304;
constexpr uint32_t ENTITIES = 308;
constexpr uint32_t ENVIRONMENT_MAP = 316; // bank-relative texture, -1 none
constexpr uint32_t SPECULAR_MAP = 320;
constexpr uint32_t GRID_X = 336, GRID_Y = 340, GRID_Z = 344;
constexpr uint32_t GRID_ORIGIN = 348;
constexpr uint32_t CELL_SIZE = 360;
constexpr uint32_t GRID = 372;

constexpr uint32_t FLAG_PACKED = 0x1;
} // namespace bank_header

// Record sizes and the fields the loader checks.
namespace bank_record {
constexpr uint32_t MATERIAL_SIZE = 124;
constexpr uint32_t STAGE_SIZE = 16;
constexpr uint32_t TRACK_SIZE = 36;
constexpr uint32_t SCALAR_KEY_SIZE = 24;
constexpr uint32_t MATRIX_KEY_SIZE = 52;
constexpr int32_t MATRIX_CHANNEL = 9;
constexpr uint32_t ENTITY_SIZE = 368;
constexpr uint32_t DESCRIPTOR_SIZE = 20;
constexpr uint32_t TEXTURE_RECORD_SIZE = 32;
constexpr uint32_t FRAME_ENTRY_SIZE = 8;

// Material record.
constexpr uint32_t MATERIAL_STAGE_COUNT = 20, MATERIAL_STAGES = 24, MATERIAL_NEXT = 72;
constexpr uint32_t MATERIAL_TRACK_COUNT = 116, MATERIAL_TRACKS = 120;
// Stage record.
constexpr uint32_t STAGE_TEXTURE = 4, STAGE_TRACK_COUNT = 8, STAGE_TRACKS = 12;
// Track record.
constexpr uint32_t TRACK_CHANNEL = 0, TRACK_KEY_COUNT = 28, TRACK_KEYS = 32;
// Entity record.
constexpr uint32_t ENTITY_NAME = 0, ENTITY_TYPE = 16, ENTITY_CHILD_COUNT = 28, ENTITY_CHILDREN = 36;
constexpr uint32_t ENTITY_CORNERS = 68, ENTITY_TRACK_COUNT = 72, ENTITY_TRACKS = 76;
constexpr uint32_t ENTITY_TRANSFORM_KIND = 80;
constexpr uint32_t ENTITY_SUBMESHES = 232;    // meshes
constexpr uint32_t ENTITY_HEIGHT_SAMPLES = 236; // height maps
constexpr uint32_t HEIGHTMAP_WIDTH = 264, HEIGHTMAP_HEIGHT = 268, HEIGHT_SAMPLE_SIZE = 16;
// Vertex descriptor.
constexpr uint32_t DESCRIPTOR_FORMAT = 0, DESCRIPTOR_VERTICES = 12, DESCRIPTOR_INDICES = 16;
// Texture record.
constexpr uint32_t TEXTURE_FRAMES = 2, TEXTURE_FRAME_TABLE = 8, TEXTURE_DATA_SIZE = 28;
} // namespace bank_record

class ENTITY_BANK {
public:
    // An empty bank: no ranges (counts 0, first indices -1), no blocks, no grid.
    ENTITY_BANK() = default;
    ~ENTITY_BANK();
    ENTITY_BANK(const ENTITY_BANK&) = delete;
    ENTITY_BANK& operator=(const ENTITY_BANK&) = delete;

    // Reads and checks the file; creates nothing in the global tables.
    // A previous content is freed first. A streaming load reads only the
    // vertex descriptors and the texture records, keeps the file open and
    // registers the bank with the streaming manager, which reads the mesh
    // and texture data on request. A packed file cannot be read in parts:
    // it is loaded whole, without streaming.
    void Load(const char* name, bool stream);
    // Creates the textures, materials, entities and vertex buffers of the
    // loaded file in the global tables.
    void Build();
    // Gives back every range the bank added, resets the special textures
    // that lie in its texture range, and forgets the grid. Safe on an empty
    // bank.
    void Free();
    // Frees the three blocks read from the file.
    void FreeFileData();

    // The EntityArray index of the bank's first entity named name (15
    // characters, any case), or -1.
    int FindEntity(const char* name) const;
    // Advances every material of the bank by seconds.
    void AnimateMaterials(float seconds);
    // Releases, on every card, the bank's textures that neither special
    // texture nor any stage of a material of the bank's meshes uses.
    void PurgeTextures();

    // The loaded blocks: offsets in the main block count from the start of
    // the file, those in the others from their own start.
    BANK_BLOCK MainBlock() const { return {mainBlock, mainSize}; }
    BANK_BLOCK VertexBlock() const { return {vertexBlock, vertexSize}; }
    BANK_BLOCK TextureBlock() const { return {textureBlock, textureSize}; }
    // The entity record j of the loaded file, as an offset in the main block.
    uint32_t EntityRecord(int j) const;

    // The lowest and highest vertex that one sub-mesh's indices name.
    struct INDEX_SPAN {
        int32_t lowest, highest;
    };
    // Mesh j's spans of its count sub-meshes, as Load measured them while it
    // checked the indices; null where it measured none (streaming banks,
    // meshes without a buffer) or not that many.
    const INDEX_SPAN* MeasuredSpans(int j, int count) const;
    // What keeps the vertex block alive for the buffers that Build made
    // straight from it; null before Build and for a streaming bank, whose
    // data comes from the file later.
    GRAPHICS_OBJECT* LentData() const;

    int32_t entityCount = 0, firstEntity = -1;
    int32_t textureCount = 0, firstTexture = -1;
    int32_t vertexBufferCount = 0, firstVertexBuffer = -1;
    int32_t materialCount = 0, firstMaterial = -1;
    int32_t gridX = 0, gridY = 0, gridZ = 0;
    VECTOR gridOrigin, cellSize;
    uint16_t* grid = nullptr; // gridX × gridY × gridZ bank-relative entity indices, owned
    char path[256] = {};
    uint8_t* mainBlock = nullptr;    // owned
    uint8_t* vertexBlock = nullptr;  // owned
    uint8_t* textureBlock = nullptr; // owned
    uint32_t mainSize = 0, vertexSize = 0, textureSize = 0;
    FILE_HANDLE* file = nullptr; // open while the bank streams
    // Where the vertex and texture blocks start in the file.
    int32_t vertexDataPosition = 0, textureDataPosition = 0;
    bool streaming = false;

    // Fatal "ENTITY_BANK::Load(<path>) - corrupt file": for a bank that reads
    // well but cannot be what its loader needs.
    [[noreturn]] void Corrupt() const;

    // The loaders check a built bank, where they load it, for the entities
    // its users look up by name. The first of names the bank holds no
    // entity of, or null.
    const char* MissingEntity(std::span<const char* const> names) const;
    // A bank the game cannot do without: fatal "ENTITY_BANK::Load(<path>) -
    // no entity <name>" for the first missing one.
    void NeedEntities(std::span<const char* const> names) const;
    // A bank the game can do without: "<path>: no entity <name>; <without>"
    // on stderr for the first missing one, once for each file in a run.
    // False when one is missing.
    bool WantEntities(std::span<const char* const> names, const char* without) const;

private:
    void ReadBlocks(FILE_HANDLE* from, int fileSize);
    void ReadBlock(FILE_HANDLE* from, uint32_t storedSize, bool packed, uint32_t headroom, uint8_t** block,
                   uint32_t* size, const char* outOfMemory = nullptr);
    bool Validate(FILE_HANDLE* from);
    // Streaming: the descriptors' data offsets and the texture records'
    // frame-table offsets become positions in the file.
    void RelocateStreamPositions();
    void BuildTextures();
    void BuildMaterials();
    void BuildEntities();
    void CopyGrid();

    // The vertex and texture block sizes stated by the file's header: what a
    // streaming bank's descriptors are checked against.
    uint32_t storedVertexSize = 0, storedTextureSize = 0;
    // Every mesh's sub-mesh spans in entity order, and where mesh j's begin
    // (-1: none): a level's indices are read once in a load, not twice.
    std::vector<INDEX_SPAN> indexSpans;
    std::vector<int32_t> firstIndexSpan;
    // Own the vertex and the texture block once Build lends them (the
    // bank's references, dropped in FreeFileData).
    BANK_DATA* lentVertices = nullptr;
    BANK_DATA* lentTextures = nullptr;
};
