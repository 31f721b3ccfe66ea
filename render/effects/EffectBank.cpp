/*
 * Turns one effect file into a run of emitters in EntityArray and hands them a sprite bank. The
 * file stays in memory as raw bytes, and fields are read from it by offset through Block. Load
 * must come first: its Check tests the offsets once, so CreateEmitters can follow them without
 * testing again. firstEntity and emitterCount mark the run, and DeleteEmitters uses them to take
 * it back.
 */
#include "render/effects/EffectBank.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "render/Entity.h"
#include "render/effects/Emitter.h"
#include "render/sprites/SpriteBank.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

EFFECT_BANK::~EFFECT_BANK()
{
    DeleteEmitters();
    FreeData();
}

void EFFECT_BANK::Load(const char* fileName)
{
    std::snprintf(path, sizeof path, "%s", fileName);
    DeleteEmitters();
    FreeData();
    int size = 0;
    data = static_cast<uint8_t*>(FileSystem.Load(fileName, nullptr, &size));
    // A size of zero or less becomes 0, which fails the header test in Check.
    dataSize = size > 0 ? uint32_t(size) : 0;
    Check();
}

void EFFECT_BANK::BadFile(const char* what) const
{
    FatalError("EFFECT_BANK::Load(%s) - %s\n", path, what);
}

int32_t EFFECT_BANK::RecordCount() const
{
    return Block().I32(effect_file::EMITTER_COUNT);
}

// Every offset the bank and its emitters follow, checked once here.
void EFFECT_BANK::Check()
{
    using namespace effect_file;
    BANK_BLOCK file = Block();
    if (dataSize < HEADER_SIZE) BadFile("File too short for its header");
    int32_t count = file.I32(EMITTER_COUNT);
    if (count < 0) BadFile("Invalid emitter count");
    // With a count of 0 the offset is not tested, and nothing follows it.
    if (count > 0 && !file.Holds(file.U32(EMITTER_OFFSET), uint32_t(count), effect_record::SIZE))
        BadFile("Emitter records beyond the end of the file");
    // Only where a string starts is checked, not that it ends, so a reader must also stop at
    // dataSize, as SpriteBankPath does.
    for (uint32_t at : {PATH_FIRST, PATH_SECOND})
        if (file.U32(at) >= dataSize) BadFile("Sprite bank path beyond the end of the file");
    uint32_t records = file.U32(EMITTER_OFFSET);
    for (int32_t i = 0; i < count; ++i)
        if (file.U32(records + uint32_t(i) * effect_record::SIZE + effect_record::NAME) >= dataSize)
            BadFile("Emitter name beyond the end of the file");
}

void EFFECT_BANK::SpriteBankPath(char (&out)[EFFECT_PATH_LENGTH + 1]) const
{
    // n runs on through both parts and stops at 255, leaving the last place for the terminator.
    int n = 0;
    out[0] = 0;
    if (!data) return;
    for (uint32_t at : {effect_file::PATH_FIRST, effect_file::PATH_SECOND}) {
        uint32_t offset = Block().U32(at);
        // Offset 0 names the file's first byte, which is never text: no part.
        for (uint32_t i = offset; offset != 0 && i < dataSize && data[i] != 0 && n < EFFECT_PATH_LENGTH; ++i)
            out[n++] = char(data[i]);
    }
    out[n] = 0;
}

void EFFECT_BANK::CreateEmitters(SPRITE_BANK* bank)
{
    if (!data) return;
    if (!bank) {
        char name[EFFECT_PATH_LENGTH + 1];
        SpriteBankPath(name);
        bank = new SPRITE_BANK;
        bank->Load(name);
        bank->Init();
        ownsSpriteBank = true;
    }
    spriteBank = bank;

    int32_t count = RecordCount();
    if (count <= 0) return;
    uint32_t records = Block().U32(effect_file::EMITTER_OFFSET);
    // Overwrites the marks of any earlier run without releasing it, so DeleteEmitters or Load must
    // come before a second call.
    firstEntity = EntityArray.Add(count);
    emitterCount = count;
    for (int32_t i = 0; i < count; ++i) {
        EMITTER* emitter = new EMITTER(Block(), records + uint32_t(i) * effect_record::SIZE);
        emitter->spriteBank = spriteBank;
        EntityArray[firstEntity + i] = emitter;
    }
}

void EFFECT_BANK::FreeData()
{
    Free(data);
    data = nullptr;
    dataSize = 0;
}

void EFFECT_BANK::DeleteEmitters()
{
    if (firstEntity >= 0 && firstEntity < EntityArray.count && emitterCount > 0)
        EntityArray.DeleteRange(firstEntity, emitterCount);
    // The emitters hold this pointer too, so an owned bank goes only after them.
    if (ownsSpriteBank) delete spriteBank;
    spriteBank = nullptr;
    ownsSpriteBank = false;
    emitterCount = 0;
    firstEntity = -1;
}
