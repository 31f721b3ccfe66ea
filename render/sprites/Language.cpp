/*
 * Loads text tables into numbered slots and hands out their strings by id. A file holds a 32-bit
 * count, that many offsets from the start of the file, and zero-terminated texts. The file stays
 * in memory and GetString returns pointers into it, so a string is valid only until its slot is
 * loaded again or freed. LoadLanguage ties this together: it picks file and slot for a language,
 * loads them, makes the slot current and checks the number of texts.
 */
#include "render/sprites/Language.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "platform/System.h"

#include <cstring>

STRING_TABLE StringTable;

namespace {

// Little-endian, put together byte by byte, so neither the alignment of p nor the machine's byte
// order matters.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The whole file in a block of its own size (at least one byte); size is
// the size of the file read. A missing file ends the program with the file
// system's text.
uint8_t* ReadWhole(const char* fileName, uint32_t* size)
{
    MemoryTracker.SetTag("File %s", fileName);
    int length = 0;
    auto* block = static_cast<uint8_t*>(FileSystem.Load(fileName, nullptr, &length));
    *size = length > 0 ? uint32_t(length) : 0;
    return block;
}

} // namespace

void STRING_TABLE::FreeTable(TABLE& table)
{
    ::Free(table.texts);
    ::Free(table.file);
    // Forgetting both pointers keeps a later call from freeing the same blocks again.
    table = TABLE();
}

void STRING_TABLE::Load(const char* fileName, int slot)
{
    if (slot < 0 || slot >= STRING_TABLE_SLOTS)
        FatalError("STRING_TABLE::Load(%s) - Invalid slot %d\n", fileName, slot);
    FreeTable(tables[slot]);

    uint32_t size = 0;
    uint8_t* file = ReadWhole(fileName, &size);
    // The block is the table's from here, so a fatal check below leaves
    // nothing behind but a slot that Free empties.
    TABLE& table = tables[slot];
    table.file = file;
    if (size < 4) FatalError("STRING_TABLE::Load(%s) - File too short\n", fileName);
    uint32_t count = Read32(file);
    // The sum is done in 64 bits because a count of 0x40000000 times 4 would wrap to 0 in 32. The
    // second test keeps the count within int32_t.
    if (4 + uint64_t(count) * 4 > size || count > 0x7FFFFFFF)
        FatalError("STRING_TABLE::Load(%s) - %u offsets do not fit in the file\n", fileName, count);
    // Every text must end inside the file: none may start after the last
    // zero byte.
    const uint8_t* lastZero = static_cast<const uint8_t*>(memrchr(file, 0, size));
    uint32_t limit = lastZero ? uint32_t(lastZero - file) : 0;
    table.texts = static_cast<const char**>(Calloc(count ? count : 1, sizeof(const char*)));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = Read32(file + 4 + 4 * i);
        // With the last zero byte at 99, offset 99 is still a valid empty text and 100 is refused.
        if (!lastZero || offset > limit)
            FatalError("STRING_TABLE::Load(%s) - Text %u has no end inside the file\n", fileName, i);
        table.texts[i] = reinterpret_cast<const char*>(file + offset);
    }
    // Set last: until every offset has been checked the count stays 0 and GetString refuses each
    // id.
    table.count = int32_t(count);
}

const char* STRING_TABLE::GetString(int id) const
{
    if (current < 0 || current >= STRING_TABLE_SLOTS || !tables[current].file) return "*** No valid locale loaded ***";
    const TABLE& table = tables[current];
    if (id < 0 || id >= table.count) return "*** Invalid string id ***";
    return table.texts[id];
}

int STRING_TABLE::Count() const
{
    if (current < 0 || current >= STRING_TABLE_SLOTS || !tables[current].file) return 0;
    return tables[current].count;
}

void STRING_TABLE::Free()
{
    for (TABLE& table : tables) FreeTable(table);
}

int32_t LanguageFromLocaleId(uint32_t localeId)
{
    // The low ten bits of a Windows locale id are the primary language, so 0x0409 and 0x0809 both
    // give 0x09, English.
    switch (localeId & 0x3FF) {
    case 0x09: return LANGUAGE_ENGLISH;
    case 0x0C: return LANGUAGE_FRENCH;
    case 0x07: return LANGUAGE_GERMAN;
    case 0x10: return LANGUAGE_ITALIAN;
    case 0x0A: return LANGUAGE_SPANISH;
    case 0x13: return LANGUAGE_DUTCH;
    case 0x16: return LANGUAGE_PORTUGUESE;
    case 0x11: return LANGUAGE_JAPANESE;
    default: return LANGUAGE_OTHER;
    }
}

LANGUAGE_TABLE_FILE LanguageTableFor(int32_t language)
{
    switch (language) {
    case LANGUAGE_FRENCH: return {"Language\\French.txf", 1};
    case LANGUAGE_GERMAN: return {"Language\\German.txf", 2};
    case LANGUAGE_ITALIAN: return {"Language\\Italian.txf", 4};
    case LANGUAGE_SPANISH: return {"Language\\Spanish.txf", 3};
    // Languages without a table of their own here, such as Dutch or Japanese, use the English one.
    default: return {"Language\\English.txf", 0};
    }
}

void LoadLanguage(int32_t language, int textsUsed)
{
    LANGUAGE_TABLE_FILE table = LanguageTableFor(language);
    StringTable.Load(table.fileName, table.slot);
    StringTable.SetLanguage(table.slot);
    // Count looks at the current slot, so the slot has to be selected first.
    const int held = StringTable.Count();
    if (held < textsUsed)
        FatalError("LoadLanguage, Table %s holds %d texts, %d needed", table.fileName, held, textsUsed);
}

int32_t GetSystemLanguage()
{
    return LanguageFromLocaleId(platform::GetSystemDefaultLCID());
}
