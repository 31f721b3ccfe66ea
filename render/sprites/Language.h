#pragma once
// Language tables: every text the player reads is a string id looked up in
// the table of the chosen language. A ".txf" file (little-endian) is a
// 32-bit count N, N 32-bit offsets from the file start, then the
// zero-terminated texts. StringTable holds up to ten loaded tables in
// numbered slots and answers from the current one; GetString never fails.
#include <cstdint>

constexpr int STRING_TABLE_SLOTS = 10;

class STRING_TABLE {
public:
    STRING_TABLE() = default;
    ~STRING_TABLE() { Free(); }
    STRING_TABLE(const STRING_TABLE&) = delete;
    STRING_TABLE& operator=(const STRING_TABLE&) = delete;

    // Reads the file whole into the slot (a table already there is freed
    // first); the current slot is not changed. A missing file is fatal in the
    // file system; a slot outside 0..9, a count or offset outside the file or
    // a text without its terminating zero is fatal
    // "STRING_TABLE::Load(<name>) - ...".
    void Load(const char* fileName, int slot);
    void SetLanguage(int slot) { current = slot; }
    // The id's text; "*** No valid locale loaded ***" when the current slot
    // holds no table, "*** Invalid string id ***" for an id outside it.
    const char* GetString(int id) const;
    // The number of ids of the current table; 0 when it holds none.
    int Count() const;
    // Frees every table; the current slot keeps its number.
    void Free();

    int32_t current = -1;

private:
    struct TABLE {
        uint8_t* file = nullptr;       // the file as read
        int32_t count = 0;
        const char** texts = nullptr;  // count pointers into file
    };
    static void FreeTable(TABLE& table);

    TABLE tables[STRING_TABLE_SLOTS];
};

extern STRING_TABLE StringTable;

// The engine's language numbers.
enum : int32_t {
    LANGUAGE_OTHER = 0, LANGUAGE_ENGLISH = 1, LANGUAGE_FRENCH = 2, LANGUAGE_GERMAN = 3, LANGUAGE_ITALIAN = 4,
    LANGUAGE_SPANISH = 5, LANGUAGE_DUTCH = 6, LANGUAGE_PORTUGUESE = 7, LANGUAGE_JAPANESE = 8,
};

// The one table the game loads for a language number, and its slot:
// French, German, Italian and Spanish have their own; every other number
// (English, and the languages without a table) takes English.
struct LANGUAGE_TABLE_FILE {
    const char* fileName;
    int32_t slot;
};
LANGUAGE_TABLE_FILE LanguageTableFor(int32_t language);
// Loads that table into StringTable and selects its slot. A table of fewer
// than textsUsed texts (ids 0 to textsUsed - 1 are looked up) is fatal,
// naming the file.
void LoadLanguage(int32_t language, int textsUsed = 0);

// The language number of the system's default locale (on Linux the first
// of LC_ALL, LC_MESSAGES and LANG that is set).
int32_t GetSystemLanguage();
// The language number of a locale identifier's primary language (its low
// 10 bits).
int32_t LanguageFromLocaleId(uint32_t localeId);
