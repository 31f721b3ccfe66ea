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
    const fs::path fresh = root / "SAVE.TMP", target = root / "SAVE", notes = root / "notes.txt";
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
