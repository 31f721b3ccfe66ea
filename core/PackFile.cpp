#include "core/PackFile.h"

#include "core/Inflate.h"
#include "core/Memory.h"

#include <climits>
#include <cstring>

namespace {

constexpr int HEADER_SIZE = 16;
constexpr int ENTRY_HEAD_SIZE = 24;
constexpr int BLOCK_HEAD_SIZE = int(sizeof(PACKED_BLOCK));

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// Fields of a directory entry.
uint32_t EntryPackedSize(const uint8_t* entry) { return U32(entry + 8); }
uint32_t EntryUnpackedSize(const uint8_t* entry) { return U32(entry + 12); }
uint32_t EntryNameLength(const uint8_t* entry) { return U16(entry + 16); }
uint32_t EntryOffset(const uint8_t* entry) { return U32(entry + 20); }

// The pack must be findable while it is opened, even before any search path
// exists: "." stands in for the set-up and is removed on every way out.
struct TEMPORARY_DOT_PATH {
    bool added = false;
    TEMPORARY_DOT_PATH()
    {
        if (FileSystem.PathCount() == 0) {
            FileSystem.Path(".");
            added = true;
        }
    }
    ~TEMPORARY_DOT_PATH()
    {
        if (added) FileSystem.RemovePath(".");
    }
};

bool NameEquals(const uint8_t* stored, uint32_t storedLength, const char* sought)
{
    uint32_t i = 0;
    for (; i < storedLength && stored[i]; ++i) {
        unsigned char a = stored[i], b = static_cast<unsigned char>(sought[i]);
        if (!b) return false;
        if (a >= 'a' && a <= 'z') a = uint8_t(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = uint8_t(b - 'a' + 'A');
        if (a != b) return false;
    }
    return sought[i] == 0;
}

} // namespace

PATH_PDA::PATH_PDA(const char* packName, const char* inner)
{
    std::snprintf(name, sizeof(name), "%s", packName);
    std::snprintf(innerFolder, sizeof(innerFolder), "%s", inner ? inner : "");

    TEMPORARY_DOT_PATH dot;
    packHandle = FileSystem.Open(packName, 9, 0);
    if (!packHandle) return;
    packHandle->Seek(0, 2);
    int length = packHandle->Tell();
    packHandle->Seek(0, 0);
    packSize = length < 0 ? 0 : length;

    uint8_t header[HEADER_SIZE] = {};
    if (packSize != 0) {
        // A file shorter than its header cannot be a pack: read nothing.
        int got = packSize >= HEADER_SIZE ? packHandle->Read(header, HEADER_SIZE) : 0;
        if (got < HEADER_SIZE || U32(header + 8) == 0) {
            FileSystem.Release(packHandle);
            packHandle = nullptr;
            return;
        }
        if (U16(header + 4) != 2) FatalError("Invalid file version (%s), please recreate", name);
    }
    uint32_t count = packSize != 0 ? U32(header + 12) : 0;
    entryCount = count > INT_MAX ? INT_MAX : int(count);
    if (entryCount == 0) return;

    // The directory runs from its offset to the end of the file; an offset
    // at or past the end leaves nothing to read.
    uint32_t offset = U32(header + 8);
    if (offset >= uint32_t(packSize)) {
        FileSystem.Release(packHandle);
        packHandle = nullptr;
        return;
    }
    directorySize = packSize - int(offset);
    directory = static_cast<uint8_t*>(Malloc(directorySize));
    bool whole = false;
    try {
        packHandle->Seek(int(offset), 0);
        whole = packHandle->Tell() == int(offset) && packHandle->Read(directory, directorySize) == directorySize;
    } catch (...) {
        Free(directory); // the constructor does not finish: no destructor frees it
        throw;
    }
    if (!whole) {
        Free(directory);
        directory = nullptr;
        directorySize = 0;
        FileSystem.Release(packHandle);
        packHandle = nullptr;
    }
}

PATH_PDA::~PATH_PDA()
{
    Free(directory);
    FileSystem.Release(packHandle);
}

void PATH_PDA::ForgetPackHandle()
{
    packHandle = nullptr;
    currentEntry = nullptr;
}

bool PATH_PDA::Find(const char* file)
{
    currentEntry = nullptr;
    if (!packHandle || !directory) return false;

    char sought[FILE_NAME_LENGTH * 2 + 2];
    if (innerFolder[0]) std::snprintf(sought, sizeof(sought), "%s\\%s", innerFolder, file);
    else std::snprintf(sought, sizeof(sought), "%s", file);

    // Every step stays inside the directory, whatever the count and the
    // name lengths claim.
    int at = 0;
    for (int i = 0; i < entryCount; ++i) {
        if (directorySize - at < ENTRY_HEAD_SIZE) break;
        const uint8_t* entry = directory + at;
        uint32_t nameLength = EntryNameLength(entry);
        if (uint32_t(directorySize - at - ENTRY_HEAD_SIZE) < nameLength) break;
        if (NameEquals(entry + ENTRY_HEAD_SIZE, nameLength, sought)) {
            currentEntry = entry;
            std::snprintf(currentName, sizeof currentName, "%s: %s", name, sought);
            return true;
        }
        at += ENTRY_HEAD_SIZE + int(nameLength);
    }
    return false;
}

int PATH_PDA::GetSize()
{
    if (!currentEntry) return 0;
    uint32_t size = EntryUnpackedSize(currentEntry);
    // A size a signed 32-bit length cannot hold reads as nothing; Read then
    // reports the entry as unreadable.
    return size > INT_MAX ? 0 : int(size);
}

int PATH_PDA::Read(void* buffer)
{
    if (!currentEntry) return -1;
    uint32_t packed = EntryPackedSize(currentEntry);
    uint32_t offset = EntryOffset(currentEntry);
    uint32_t unpacked = EntryUnpackedSize(currentEntry);
    // The block must lie inside the pack and hold at least its head.
    if (packed < uint32_t(BLOCK_HEAD_SIZE) || offset > uint32_t(packSize) ||
        packed > uint32_t(packSize) - offset || unpacked > INT_MAX)
        return -1;

    packHandle->Seek(int(offset), 0);
    uint8_t* block = static_cast<uint8_t*>(MallocFileData(int(packed)));
    int result = -1;
    if (packHandle->Tell() == int(offset) && packHandle->Read(block, int(packed)) == int(packed)) {
        // The head must describe the same file as the directory entry, or
        // the buffer (sized from the directory) does not fit it.
        if (U32(block) == unpacked) {
            try {
                result = UnpackBlock(buffer, block, int(packed), currentName);
            } catch (...) {
                Free(block);
                throw;
            }
        }
    }
    Free(block);
    return result;
}

// ---------------------------------------------------------------------------

int InflateBlock(void* destination, const void* block, int blockSize, const char* file)
{
    const uint8_t* head = static_cast<const uint8_t*>(block);
    size_t unpacked = destination ? U32(head) : 0;
    size_t produced = 0;
    int error = Inflate(head + BLOCK_HEAD_SIZE, size_t(blockSize - BLOCK_HEAD_SIZE), destination,
                        unpacked, &produced);
    if (error != INFLATE_OK) {
        if (file) FatalError("Error %d in decompression of %s", error, file);
        FatalError("Error %d in decompression", error);
    }
    return int(produced);
}

int UnpackBlock(void* destination, const void* block, int blockSize, const char* file)
{
    if (!block || blockSize < BLOCK_HEAD_SIZE) return -1;
    const uint8_t* head = static_cast<const uint8_t*>(block);
    uint32_t unpacked = U32(head);
    uint32_t present = U32(head + 4);
    uint8_t method = head[12];
    if (present == 0 || method == PACK_METHOD_NONE) return 0; // whatever the size says

    int64_t result = 0;
    if (method == PACK_METHOD_STORED) {
        if (unpacked > uint32_t(blockSize - BLOCK_HEAD_SIZE)) return -1;
        result = unpacked;
        if (destination) std::memcpy(destination, head + BLOCK_HEAD_SIZE, unpacked);
    } else if (method == PACK_METHOD_DEFLATE) {
        // No destination holds more than a signed 32-bit length.
        if (unpacked > INT_MAX) return -1;
        result = InflateBlock(destination, block, blockSize, file);
    }
    if (result != int64_t(unpacked)) {
        if (file) FatalError("Bad decompression size in %s", file);
        FatalError("Bad decompression size");
    }
    return int(result);
}
