#pragma once
// Pack files (".bra"): one disk file holding many named files, each stored
// as a packed block, as it is or compressed with raw DEFLATE. PATH_PDA is the
// search path over one pack file; packed blocks are also the unit in which
// model banks keep their optionally compressed parts (UnpackBlock).
#include "core/FileSystem.h"

#include <cstdint>

// The 16-byte head of a packed block; the payload follows it.
struct PACKED_BLOCK {
    uint32_t unpackedSize;
    uint32_t present;   // 0: the block holds no data
    uint32_t reserved;
    uint8_t method;     // PACK_METHOD_*
    uint8_t reserved2[3];
};
static_assert(sizeof(PACKED_BLOCK) == 16, "packed block head is 16 bytes");

enum : uint8_t {
    PACK_METHOD_STORED = 0,
    PACK_METHOD_DEFLATE = 6,
    PACK_METHOD_NONE = 0xFF, // no data; its size is not checked
};

class PATH_PDA : public FILE_PATH {
public:
    // Opens the pack file through FileSystem (mode 9) and reads its
    // directory. An unreadable or empty pack finds nothing; a version other
    // than 2 is fatal.
    PATH_PDA(const char* packName, const char* innerFolder);
    ~PATH_PDA() override;

    // Looks "inner folder\name" up in the directory, without case.
    bool Find(const char* file) override;
    bool IsDirectory() override { return false; }
    int GetSize() override; // the current entry's unpacked size, 0 without one
    // Unpacks the current entry into buffer (which holds GetSize bytes).
    // The bytes produced, or -1 when the block cannot be read or does not
    // match its directory entry.
    int Read(void* buffer) override;
    // Called when every file is closed at once: the path then finds nothing.
    void ForgetPackHandle();

    char innerFolder[FILE_NAME_LENGTH];
    FILE_HANDLE* packHandle = nullptr;
    int entryCount = 0;
    uint8_t* directory = nullptr;
    int directorySize = 0;
    int packSize = 0;
    const uint8_t* currentEntry = nullptr;
    // "pack: name inside it" of the current entry, for the fatal texts.
    char currentName[FILE_NAME_LENGTH * 3 + 4] = "";
};

// Unpacks a packed block of blockSize bytes (head included) into
// destination, which holds at least the head's unpacked size. Returns the
// bytes produced: 0 for a block with no data or method 0xFF (whatever its
// size says), -1 when the head does not fit the block (short, a stored
// payload past its end, or a deflated size past 2 GB).
// A corrupt DEFLATE stream is fatal ("Error %d in decompression"), and so is
// a result other than the unpacked size ("Bad decompression size"); with
// file, the texts end in " of <file>" and " in <file>", so that the player
// learns which file is damaged.
int UnpackBlock(void* destination, const void* block, int blockSize, const char* file = nullptr);
// The method-6 branch of UnpackBlock: the bytes produced.
int InflateBlock(void* destination, const void* block, int blockSize, const char* file = nullptr);
