// Reading a model bank's file into its three blocks.
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "core/PackFile.h"
#include "render/effects/Stream.h"
#include "render/model/EntityBank.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// A DEFLATE stream cannot expand its input more than about 1032 times; a
// packed block whose head claims more is damaged, and is refused before its
// claimed size is allocated.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;
constexpr uint64_t DEFLATE_SLACK = 1024;
// The largest block one allocation can take.
constexpr uint64_t MAX_BLOCK = uint64_t(INT_MAX) - bank_header::SIZE - 64;

bool PackedSizeIsPlausible(const PACKED_BLOCK& head, uint32_t storedSize)
{
    uint64_t payload = storedSize - sizeof(PACKED_BLOCK);
    if (head.unpackedSize > MAX_BLOCK) return false;
    if (head.present == 0) return head.unpackedSize == 0;
    switch (head.method) {
    case PACK_METHOD_STORED: return head.unpackedSize <= payload;
    case PACK_METHOD_DEFLATE: return head.unpackedSize <= payload * DEFLATE_MAX_RATIO + DEFLATE_SLACK;
    default: return head.unpackedSize == 0;
    }
}

uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The texture block is the largest of a bank; running out of memory for it
// has a text of its own.
constexpr const char* TEXTURE_OUT_OF_MEMORY = "ENTITY_BANK::Load, Out of memory (this->TextureMem)\n";

// A block of size bytes: a file's data, or with outOfMemory as the fatal
// text when the heap refuses.
uint8_t* AllocateBlock(uint32_t size, const char* outOfMemory)
{
    return static_cast<uint8_t*>(outOfMemory ? Malloc(int(size), outOfMemory) : MallocFileData(int(size)));
}

struct FILE_DATA {
    void* data = nullptr;
    ~FILE_DATA() { Free(data); }
};

} // namespace

void ENTITY_BANK::Corrupt() const
{
    FatalError("ENTITY_BANK::Load(%s) - corrupt file", path);
}

void ENTITY_BANK::Load(const char* name, bool stream)
{
    std::snprintf(path, sizeof path, "%s", name);
    streaming = stream;
    Free();
    FreeFileData();

    FILE_HANDLE* from = FileSystem.Open(path, FILE_MODE_READ, 0);
    if (!from) return; // the file system has reported it
    struct CLOSE {
        FILE_HANDLE* handle;
        ~CLOSE()
        {
            if (handle) FileSystem.Release(handle);
        }
    } close{from};
    ReadBlocks(from, from->size);
    if (!Validate(from)) Corrupt();
    if (!streaming) return;
    RelocateStreamPositions();
    file = from;
    close.handle = nullptr;
    StreamManager.AddBank(this);
}

void ENTITY_BANK::ReadBlocks(FILE_HANDLE* from, int fileSize)
{
    using namespace bank_header;
    uint8_t header[SIZE];
    if (fileSize < int(SIZE) || from->Read(header, SIZE) != int(SIZE)) Corrupt();
    uint32_t remaining = uint32_t(fileSize) - SIZE;
    auto field = [&](uint32_t at) { return int32_t(ReadLe32(header + at)); };
    bool packed = field(FLAGS) & FLAG_PACKED;
    // A packed block can only be unpacked whole, so its data could never be
    // fetched later.
    if (packed) streaming = false;
    uint32_t sizes[3] = {uint32_t(field(MAIN_SIZE)), uint32_t(field(VERTEX_SIZE)), uint32_t(field(TEXTURE_SIZE))};
    for (uint32_t size : sizes) {
        if (size > remaining) Corrupt();
        remaining -= size;
    }
    storedVertexSize = sizes[1];
    storedTextureSize = sizes[2];
    vertexDataPosition = int32_t(SIZE + sizes[0]);
    textureDataPosition = int32_t(SIZE + sizes[0] + sizes[1]);

    ReadBlock(from, sizes[0], packed, SIZE, &mainBlock, &mainSize);
    std::memcpy(mainBlock, header, SIZE);

    // Streaming reads only the records at the start of a block: one vertex
    // descriptor per entity, one texture record per texture.
    auto readStart = [&](uint32_t stored, int32_t count, uint32_t recordSize, uint8_t** block, uint32_t* size) {
        uint64_t bytes = uint64_t(uint32_t(count)) * recordSize;
        if (bytes > stored) Corrupt();
        ReadBlock(from, uint32_t(bytes), false, 0, block, size);
        from->Seek(int(stored - bytes), 1);
    };

    if (field(ENTITY_COUNT) != 0) {
        if (sizes[1] == 0) FatalError("ENTITY_BANK::Load(%s) - No vertex data in file for this platform\n", path);
        if (streaming)
            readStart(sizes[1], field(ENTITY_COUNT), bank_record::DESCRIPTOR_SIZE, &vertexBlock, &vertexSize);
        else
            ReadBlock(from, sizes[1], packed, 0, &vertexBlock, &vertexSize);
    } else {
        from->Seek(int(sizes[1]), 1);
    }

    if (field(TEXTURE_COUNT) != 0) {
        if (sizes[2] == 0) {
            // Loads on as a bank without textures (see Validate).
            Log("ENTITY_BANK::Load(%s) - No texture data in file for this platform\n", path);
        } else if (streaming) {
            readStart(sizes[2], field(TEXTURE_COUNT), bank_record::TEXTURE_RECORD_SIZE, &textureBlock, &textureSize);
        } else {
            ReadBlock(from, sizes[2], packed, 0, &textureBlock, &textureSize, TEXTURE_OUT_OF_MEMORY);
        }
    }
}

void ENTITY_BANK::RelocateStreamPositions()
{
    using namespace bank_record;
    auto add = [](uint8_t* at, int32_t position) {
        uint32_t value = ReadLe32(at) + uint32_t(position);
        for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
    };
    // Validate has checked every offset against its block, and the blocks
    // against the file, so the sums are positions inside the file.
    for (uint32_t at = 0; at + DESCRIPTOR_SIZE <= vertexSize; at += DESCRIPTOR_SIZE) {
        add(vertexBlock + at + DESCRIPTOR_VERTICES, vertexDataPosition);
        add(vertexBlock + at + DESCRIPTOR_INDICES, vertexDataPosition);
    }
    for (uint32_t at = 0; at + TEXTURE_RECORD_SIZE <= textureSize; at += TEXTURE_RECORD_SIZE)
        add(textureBlock + at + TEXTURE_FRAME_TABLE, textureDataPosition);
}

// Reads storedSize bytes as the block (or the packed block) into a new
// allocation with headroom bytes free in front, owned by the bank from the
// start; the block's size in *size, headroom included. A block the heap
// refuses is fatal with outOfMemory, or with Malloc's text when it is null.
void ENTITY_BANK::ReadBlock(FILE_HANDLE* from, uint32_t storedSize, bool packed, uint32_t headroom,
                            uint8_t** block, uint32_t* size, const char* outOfMemory)
{
    if (!packed) {
        if (uint64_t(storedSize) > MAX_BLOCK) Corrupt();
        *block = AllocateBlock(headroom + storedSize, outOfMemory);
        *size = headroom + storedSize;
        if (from->Read(*block + headroom, int(storedSize)) != int(storedSize)) Corrupt();
        return;
    }

    FILE_DATA stored;
    stored.data = MallocFileData(int(storedSize));
    if (from->Read(stored.data, int(storedSize)) != int(storedSize)) Corrupt();
    PACKED_BLOCK head;
    if (storedSize < sizeof head) Corrupt();
    std::memcpy(&head, stored.data, sizeof head);
    if (!PackedSizeIsPlausible(head, storedSize)) Corrupt();
    *block = AllocateBlock(headroom + head.unpackedSize, outOfMemory);
    *size = headroom + head.unpackedSize;
    int produced = UnpackBlock(*block + headroom, stored.data, int(storedSize), path);
    if (produced < 0 || uint32_t(produced) != head.unpackedSize) Corrupt();
}
