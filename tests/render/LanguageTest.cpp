// Language tables from written files: the fixed texts, slots, checks on the
// file, and the language number of the system locale.
#include "fixtures/Bytes.h"
#include "fixtures/SpriteBanks.h"
#include "platform/System.h"
#include "render/sprites/Language.h"
#include "tests/core/FileTestSupport.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The two answers GetString gives in place of a text. NoLocale means the selected slot has no
// table, BadId means a table is there but the id lies outside it, so the tests can tell the two
// failures apart.
const std::string NoLocale = "*** No valid locale loaded ***";
const std::string BadId = "*** Invalid string id ***";

// Each test gets its own STRING_TABLE and writes the files it loads. Tests that go through
// LoadLanguage use the global StringTable instead and must clean that up themselves.
class LanguageTest : public FileSystemTest {
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        FileSystem.Path(".");
    }
    void TearDown() override
    {
        // The table goes before the base fixture is torn down, the reverse of SetUp. One test has
        // already called Free by this point, so a second Free on an emptied table has to be
        // harmless.
        table.Free();
        FileSystemTest::TearDown();
    }

    // The number in each text equals its id, so Texts(500, "en") gives en0 to en499 and a wrong
    // index shows in the answer.
    std::vector<std::string> Texts(int n, const char* prefix)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < n; ++i) texts.push_back(prefix + std::to_string(i));
        return texts;
    }

    STRING_TABLE table;
};

TEST_F(LanguageTest, FixedTextsWithoutATableAndForIdsOutsideIt)
{
    EXPECT_EQ(table.GetString(0), NoLocale); // nothing selected yet
    // With 500 texts the last valid id is 499, so 499 and 500 check both sides of the limit.
    Write("English.txf", fixtures::LanguageFile(Texts(500, "en")));
    table.Load("English.txf", 0);
    EXPECT_EQ(table.GetString(0), NoLocale); // loading does not select
    table.SetLanguage(3);
    EXPECT_EQ(table.GetString(0), NoLocale); // slot 3 holds nothing
    table.SetLanguage(0);
    EXPECT_EQ(table.GetString(0), std::string("en0"));
    EXPECT_EQ(table.GetString(499), std::string("en499"));
    EXPECT_EQ(table.GetString(500), BadId);
    EXPECT_EQ(table.GetString(-1), BadId);
    // These are the numbers just outside slots 0 to 9. Selecting them is allowed and leads to
    // NoLocale, whereas Load ends fatally on such a slot.
    for (int slot : {-1, 10}) {
        table.SetLanguage(slot);
        EXPECT_EQ(table.GetString(0), NoLocale) << slot;
    }
    table.SetLanguage(0);
    // Free drops the tables but keeps the selection: current is still 0, and the lookup now fails
    // because that slot is empty.
    table.Free();
    EXPECT_EQ(table.current, 0);
    EXPECT_EQ(table.GetString(0), NoLocale);
}

TEST_F(LanguageTest, EachFileGoesToItsOwnSlotAndReloadingReplacesIt)
{
    Write("English.txf", fixtures::LanguageFile({"Play", "Quit"}));
    Write("French.txf", fixtures::LanguageFile({"Jouer", "Quitter", "Options"}));
    // A file with no texts is valid. Its slot then counts as loaded, so id 0 gives BadId and not
    // NoLocale.
    Write("Empty.txf", fixtures::LanguageFile({}));
    table.Load("English.txf", 0);
    table.Load("French.txf", 1);
    table.SetLanguage(1);
    EXPECT_EQ(table.GetString(2), std::string("Options"));
    // The valid ids belong to the selected table: id 2 exists in the three French texts but not in
    // the two English ones.
    table.SetLanguage(0);
    EXPECT_EQ(table.GetString(1), std::string("Quit"));
    EXPECT_EQ(table.GetString(2), BadId);
    table.Load("French.txf", 0); // the old table is freed (the leak check sees it)
    EXPECT_EQ(table.GetString(2), std::string("Options"));
    table.Load("Empty.txf", 9);
    table.SetLanguage(9);
    EXPECT_EQ(table.GetString(0), BadId);
}

TEST_F(LanguageTest, TheGlobalTableAnswersThroughTheSameRules)
{
    // Nothing is loaded here, so even a plausible id gives NoLocale. This holds only if tests that
    // fill the global table free it and deselect its slot afterwards.
    EXPECT_EQ(StringTable.GetString(449), NoLocale);
}

TEST_F(LanguageTest, EachLanguageNumberLoadsItsFileIntoItsSlot)
{
    // Each file holds a single text, its own name, so text 0 reveals which file was loaded.
    for (const char* name : {"English", "French", "German", "Italian", "Spanish"})
        Write(std::string("Language/") + name + ".txf", fixtures::LanguageFile({name}));
    // Numbers without a file of their own, and the unknown 99, fall back to English in slot 0. The
    // slots follow their own order: Spanish has 3 and Italian 4.
    struct { int32_t language; const char* text; int slot; } cases[] = {
        {LANGUAGE_OTHER, "English", 0},  {LANGUAGE_ENGLISH, "English", 0}, {LANGUAGE_FRENCH, "French", 1},
        {LANGUAGE_GERMAN, "German", 2},  {LANGUAGE_ITALIAN, "Italian", 4}, {LANGUAGE_SPANISH, "Spanish", 3},
        {LANGUAGE_DUTCH, "English", 0},  {LANGUAGE_PORTUGUESE, "English", 0}, {LANGUAGE_JAPANESE, "English", 0},
        {99, "English", 0},
    };
    for (auto c : cases) {
        // LoadLanguage also selects the slot it fills, so no SetLanguage call is needed before the
        // lookup.
        LoadLanguage(c.language);
        EXPECT_EQ(StringTable.current, c.slot) << c.language;
        EXPECT_EQ(StringTable.GetString(0), std::string(c.text)) << c.language;
    }
    // The global table outlives this test. Free leaves the selection alone, so it is reset
    // separately.
    StringTable.Free();
    StringTable.SetLanguage(-1);
}

TEST_F(LanguageTest, BadFilesAndSlotsAreFatalWithTheFileName)
{
    const std::vector<uint8_t> good = fixtures::LanguageFile({"one", "two"}); // texts at 12 and 16
    struct CASE {
        const char* what;
        std::vector<uint8_t> bytes;
        int slot;
        const char* text;
    };
    // Works on a fresh copy of the good file each time, so a case carries only its own damage.
    // Byte 0 is the count, and the offsets of texts 0 and 1 are at 4 and 8.
    auto patched = [&](size_t at, uint32_t value) {
        fixtures::BYTES b{good};
        b.PatchU32(at, value);
        return b.data;
    };
    // The last byte is the zero that ends "two". Overwriting it lets text 1 run to the end of the
    // file.
    std::vector<uint8_t> unterminated = good;
    unterminated.back() = 'x';
    // Five offsets would need 4 + 5 * 4 = 24 bytes, more than the file has. The wrapping count
    // 0x40000001 times 4 is 0x100000004, which is only 4 in 32 bits, so the size check must not
    // multiply in 32 bits.
    const CASE cases[] = {
        {"shorter than its count", {1, 0, 0}, 0, "STRING_TABLE::Load(bad.txf) - File too short\n"},
        {"count beyond the file", patched(0, 5), 0, "STRING_TABLE::Load(bad.txf) - 5 offsets do not fit in the file\n"},
        {"count wrapping", patched(0, 0x40000001u), 0,
         "STRING_TABLE::Load(bad.txf) - 1073741825 offsets do not fit in the file\n"},
        {"offset beyond the file", patched(8, 1000), 0,
         "STRING_TABLE::Load(bad.txf) - Text 1 has no end inside the file\n"},
        {"last text without its zero", unterminated, 0,
         "STRING_TABLE::Load(bad.txf) - Text 1 has no end inside the file\n"},
        {"slot above 9", good, 10, "STRING_TABLE::Load(bad.txf) - Invalid slot 10\n"},
        {"negative slot", good, -1, "STRING_TABLE::Load(bad.txf) - Invalid slot -1\n"},
    };
    for (const CASE& c : cases) {
        Write("bad.txf", c.bytes);
        EXPECT_EQ(Fatal([&] { table.Load("bad.txf", c.slot); }), c.text) << c.what;
    }
    // A missing file is reported by the file system, before the table has any bytes to check.
    EXPECT_EQ(Fatal([&] { table.Load("missing.txf", 0); }), "FILE_SYSTEM::Load - File missing.txf not found\n");
}

// The game's tables must reach the highest id it looks up: a zeroed or a
// short table ends in the named text instead of "*** Invalid string id ***"
// on every screen; one that holds them all loads.
TEST_F(LanguageTest, TheGamesTableHoldsEveryIdItLooksUp)
{
    // A need of 498 texts means ids 0 to 497. Zeroed files read as a count of 0, which is a valid
    // empty table, so only the check on the number of texts can reject them; 497 texts is one
    // short.
    struct CASE {
        int32_t language;
        const char* file;
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {LANGUAGE_ENGLISH, "English.txf", std::vector<uint8_t>(4096, 0),
         "LoadLanguage, Table Language\\English.txf holds 0 texts, 498 needed"},
        {LANGUAGE_FRENCH, "French.txf", std::vector<uint8_t>(4, 0),
         "LoadLanguage, Table Language\\French.txf holds 0 texts, 498 needed"},
        {LANGUAGE_GERMAN, "German.txf", fixtures::LanguageFile(Texts(497, "de")),
         "LoadLanguage, Table Language\\German.txf holds 497 texts, 498 needed"},
        {LANGUAGE_SPANISH, "Spanish.txf", fixtures::LanguageFile(Texts(498, "es")), "(nothing thrown)"},
    };
    for (const CASE& c : cases) {
        Write(std::string("Language/") + c.file, c.bytes);
        // Fatal gives "(nothing thrown)" when the call returns normally, so the good table goes
        // through the same comparison as the bad ones.
        EXPECT_EQ(Fatal([&] { LoadLanguage(c.language, 498); }), c.text) << c.file;
    }
    // The Spanish case runs last and leaves its table selected, so its last needed id can be read
    // here.
    EXPECT_EQ(StringTable.GetString(497), std::string("es497"));
    StringTable.Free();
    StringTable.SetLanguage(-1);
}

// ---- the system language ----------------------------------------------------------

// Sets the three locale variables for one scope and puts them back.
class LOCALE_ENVIRONMENT {
public:
    // A null argument removes the variable, while an empty string sets it to empty; the tests need
    // both states.
    LOCALE_ENVIRONMENT(const char* all, const char* messages, const char* lang)
    {
        const char* values[3] = {all, messages, lang};
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(Names[i]);
            // The old value is copied because the pointer from getenv may not survive the setenv
            // that follows. An empty optional records that the variable was not set at all.
            saved[i] = old ? std::optional<std::string>(old) : std::nullopt;
            if (values[i]) ::setenv(Names[i], values[i], 1);
            else ::unsetenv(Names[i]);
        }
    }
    ~LOCALE_ENVIRONMENT()
    {
        for (int i = 0; i < 3; ++i) {
            if (saved[i]) ::setenv(Names[i], saved[i]->c_str(), 1);
            else ::unsetenv(Names[i]);
        }
    }

private:
    // The order matches the constructor's parameters, which are paired with these names by index.
    static constexpr const char* Names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved[3];
};

TEST(SystemLanguage, ComesFromTheFirstLocaleVariableThatIsSet)
{
    struct CASE {
        const char* all;
        const char* messages;
        const char* lang;
        uint32_t lcid;
        int32_t language;
    };
    // Region and encoding do not alter the number: nl_BE still gives 0x0413. A language without an
    // entry, such as Swedish, gives 0 and so LANGUAGE_OTHER.
    const CASE cases[] = {
        {nullptr, nullptr, "en_GB.UTF-8", 0x0409, LANGUAGE_ENGLISH},
        {nullptr, nullptr, "fr_FR.UTF-8", 0x040C, LANGUAGE_FRENCH},
        {nullptr, nullptr, "de_DE", 0x0407, LANGUAGE_GERMAN},
        {nullptr, nullptr, "it", 0x0410, LANGUAGE_ITALIAN},
        {nullptr, nullptr, "es_ES@euro", 0x040A, LANGUAGE_SPANISH},
        {nullptr, nullptr, "nl_BE.UTF-8", 0x0413, LANGUAGE_DUTCH},
        {nullptr, nullptr, "pt_BR.UTF-8", 0x0416, LANGUAGE_PORTUGUESE}, // the game takes English for it
        {nullptr, nullptr, "ja_JP.eucJP", 0x0411, LANGUAGE_JAPANESE},
        {nullptr, nullptr, "sv_SE.UTF-8", 0, LANGUAGE_OTHER},
        {nullptr, nullptr, "C", 0, LANGUAGE_OTHER},
        {nullptr, nullptr, "POSIX", 0, LANGUAGE_OTHER},
        {nullptr, nullptr, nullptr, 0, LANGUAGE_OTHER},
        {"de_AT.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", 0x0407, LANGUAGE_GERMAN},   // LC_ALL first
        {nullptr, "fr_CA.UTF-8", "en_US.UTF-8", 0x040C, LANGUAGE_FRENCH},        // then LC_MESSAGES
        {"", "", "it_IT.UTF-8", 0x0410, LANGUAGE_ITALIAN},                      // empty ones are unset
    };
    for (const CASE& c : cases) {
        // Lives for one pass of the loop, so the real variables are back before the next case
        // saves them again.
        LOCALE_ENVIRONMENT environment(c.all, c.messages, c.lang);
        EXPECT_EQ(platform::GetSystemDefaultLCID(), c.lcid) << (c.lang ? c.lang : "(none)");
        EXPECT_EQ(GetSystemLanguage(), c.language) << (c.lang ? c.lang : "(none)");
    }
}

TEST(SystemLanguage, OnlyThePrimaryLanguageBitsOfTheIdentifierCount)
{
    // The primary language is the low ten bits: 0x080C & 0x3FF is 0x0C, the same as for 0x040C.
    EXPECT_EQ(LanguageFromLocaleId(0x080C), LANGUAGE_FRENCH); // Belgian French
    EXPECT_EQ(LanguageFromLocaleId(0x0C0A), LANGUAGE_SPANISH);
    EXPECT_EQ(LanguageFromLocaleId(0x0416 | 0x400), LANGUAGE_PORTUGUESE);
    EXPECT_EQ(LanguageFromLocaleId(0x041D), LANGUAGE_OTHER); // Swedish
}

} // namespace
