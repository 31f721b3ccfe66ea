#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct RegularFileTest : ::testing::Test {
    fs::path root;
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("regularfile-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    static std::string Text(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace

// The rename moves whatever the name holds by then: a link put in place of
// the file written must not become the target, and the guard leaves it be.
TEST_F(RegularFileTest, AFreshFileSwappedForALinkIsNeverRenamedIntoPlace)
{
    const fs::path target = root / "SAVE", fresh = platform::FreshFileName(target.string()), notes = root / "notes.txt";
    std::ofstream(target) << "old";
    std::ofstream(notes) << "notes";
    {
        platform::FRESH_FILE file;
        ASSERT_TRUE(file.Create(fresh.string()));
        ASSERT_TRUE(file.Write("new", 3));
        fs::remove(fresh);
        fs::create_symlink(notes, fresh);
        EXPECT_FALSE(file.Replace(target.string()));
        EXPECT_EQ(file.Blocker(), "was removed or replaced while it was written");
    }
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Text(target), "old");
    EXPECT_EQ(Text(notes), "notes");
    EXPECT_TRUE(fs::is_symlink(fresh)) << "not ours: left as it is";

    // Undisturbed, the new file takes the target's place and its name is free.
    fs::remove(fresh);
    {
        platform::FRESH_FILE file;
        ASSERT_TRUE(file.Create(fresh.string()));
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_TRUE(file.Replace(target.string()));
    }
    EXPECT_EQ(Text(target), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(fresh)));
}

// The new file's name shows it is ours: a leftover there goes, but a file
// of the player's at any other name (a copy of the save, notes) is never
// removed to make room, whatever it is called.
TEST_F(RegularFileTest, AFreshFileRemovesOnlyALeftoverAtANameOfItsOwnForm)
{
    const fs::path target = root / "SAVE";
    EXPECT_EQ(platform::FreshFileName(target.string()), (root / ".SAVE.kestrix-new").string());
    EXPECT_EQ(platform::FreshFileName("KESTRIX.INI"), ".KESTRIX.INI.kestrix-new");
    struct CASE {
        fs::path at;
        bool removed;
    } cases[] = {
        {platform::FreshFileName(target.string()), true},
        {root / "SAVE.TMP", false},
        {root / "save.tmp", false},
        {root / "SAVE.kestrix-new", false},
        {root / ".kestrix-new", false},
        {root / "notes.txt", false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.at.filename().string());
        std::ofstream(c.at) << "kept";
        platform::FRESH_FILE file;
        EXPECT_EQ(file.Create(c.at.string()), c.removed);
        if (c.removed) {
            ASSERT_TRUE(file.Write("new", 3));
            EXPECT_TRUE(file.Replace(target.string()));
            EXPECT_FALSE(fs::exists(c.at));
            continue;
        }
        EXPECT_EQ(file.Blocker(), "is not a leftover of ours");
        EXPECT_EQ(Text(c.at), "kept");
    }
}
