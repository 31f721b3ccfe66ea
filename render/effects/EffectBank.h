#pragma once
// Effect banks: a particle effect file (".pef") holds a set of emitter
// definitions and names the sprite bank their particles are drawn from.
// Load reads the file whole and checks it, CreateEmitters puts one EMITTER
// per definition into EntityArray, FreeData drops the file once the
// emitters exist; the emitters go with the bank.
//
// File layout (little-endian; offsets from the first byte of the file):
//     0  20 bytes not read
//    20  i32 emitter record count
//    24  u32 offset of the emitter records (120 bytes each, render/effects/Emitter.h)
//    28  u32 offset of the first part of the sprite bank's path (zero-terminated)
//    32  u32 offset of the second part
// A damaged file ends in "EFFECT_BANK::Load(<name>) - ...".
#include "render/BankBlock.h"

#include <cstdint>

class SPRITE_BANK;

namespace effect_file {
constexpr uint32_t HEADER_SIZE = 36;
constexpr uint32_t EMITTER_COUNT = 20, EMITTER_OFFSET = 24, PATH_FIRST = 28, PATH_SECOND = 32;
} // namespace effect_file

// The longest sprite bank path an effect file can name.
constexpr int EFFECT_PATH_LENGTH = 255;

class EFFECT_BANK {
public:
    EFFECT_BANK() = default;
    // The emitters, then the data.
    ~EFFECT_BANK();
    EFFECT_BANK(const EFFECT_BANK&) = delete;
    EFFECT_BANK& operator=(const EFFECT_BANK&) = delete;

    // Deletes the bank's emitters and any previous data, then reads and
    // checks the file. Creates nothing. A missing file is the file system's
    // business.
    void Load(const char* fileName);
    // Null: the file's own sprite bank, loaded, set up and owned by the
    // bank. Otherwise the given bank, not owned. Then one emitter per record.
    void CreateEmitters(SPRITE_BANK* bank);
    // The file goes; the emitters keep what they copied from it.
    void FreeData();
    // The emitter range and an owned sprite bank go; the bank is empty.
    void DeleteEmitters();

    // The two path parts joined, at most EFFECT_PATH_LENGTH characters;
    // empty without data.
    void SpriteBankPath(char (&out)[EFFECT_PATH_LENGTH + 1]) const;

    int32_t emitterCount = 0;
    int32_t firstEntity = -1;
    char path[256] = {};
    uint8_t* data = nullptr;     // the whole file, owned
    uint32_t dataSize = 0;
    bool ownsSpriteBank = false;
    SPRITE_BANK* spriteBank = nullptr;

private:
    BANK_BLOCK Block() const { return {data, dataSize}; }
    int32_t RecordCount() const;
    void Check();
    [[noreturn]] void BadFile(const char* what) const;
};
