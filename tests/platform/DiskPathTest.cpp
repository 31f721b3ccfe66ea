#include "platform/DiskPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct DiskPathTest : ::testing::Test {
    fs::path root;
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("diskpath-" + std::to_string(::getpid()));
        fs::create_directories(root / "Data" / "levels");
        std::FILE* f = std::fopen((root / "Data" / "levels" / "Theme01a.3df").c_str(), "wb");
        std::fclose(f);
    }
    void TearDown() override { fs::remove_all(root); }
};

} // namespace

TEST_F(DiskPathTest, MatchesEachPartWithoutCaseWithEitherSeparator)
{
    const std::string base = root.string();
    const std::string want = base + "/Data/levels/Theme01a.3df";
    for (const char* written : {"/DATA/LEVELS/THEME01A.3DF", "\\data\\Levels\\theme01a.3df",
                                "/Data//levels/Theme01a.3df", "/data\\LEVELS/THEME01A.3df"})
        EXPECT_EQ(platform::ResolveDiskPath(base + written), want) << written;
}

TEST_F(DiskPathTest, MissingPartsKeepTheirSpellingForCreation)
{
    const std::string base = root.string();
    EXPECT_EQ(platform::ResolveDiskPath(base + "/DATA/Saves/NEW.SAV"), base + "/Data/Saves/NEW.SAV");
}

TEST_F(DiskPathTest, RelativePathsResolveFromTheWorkingFolder)
{
    fs::path old = fs::current_path();
    fs::current_path(root);
    EXPECT_EQ(platform::ResolveDiskPath(".\\DATA\\LEVELS"), "./Data/levels");
    EXPECT_EQ(platform::ResolveDiskPath("data"), "Data");
    EXPECT_EQ(platform::ResolveDiskPath(""), ".");
    fs::current_path(old);
}

TEST_F(DiskPathTest, KeptListingsFollowFilesAddedRenamedAndRemoved)
{
    const std::string base = root.string();
    const fs::path levels = root / "Data" / "levels";
    auto touch = [](const fs::path& path) { std::fclose(std::fopen(path.c_str(), "wb")); };
    // A miss is remembered with the folder's time; adding a file changes it.
    EXPECT_EQ(platform::ResolveDiskPath(base + "/DATA/LEVELS/NEW.BIN"), base + "/Data/levels/NEW.BIN");
    touch(levels / "new.bin");
    EXPECT_EQ(platform::ResolveDiskPath(base + "/DATA/LEVELS/NEW.BIN"), base + "/Data/levels/new.bin");
    // A kept name that was renamed is looked up afresh.
    fs::rename(levels / "new.bin", levels / "New.Bin");
    EXPECT_EQ(platform::ResolveDiskPath(base + "/DATA/LEVELS/NEW.BIN"), base + "/Data/levels/New.Bin");
    fs::remove(levels / "New.Bin");
    EXPECT_EQ(platform::ResolveDiskPath(base + "/DATA/LEVELS/NEW.BIN"), base + "/Data/levels/NEW.BIN");
    // Of two spellings the first in name order is taken, also from the cache.
    touch(levels / "b.txt");
    touch(levels / "B.txt");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(platform::ResolveDiskPath(base + "/DATA/LEVELS/b.TXT"), base + "/Data/levels/B.txt");
}

// Kept listings shorten the lookup of a path met before, but never hide what
// the disk holds now: an exact spelling that appeared since wins, and a
// renamed folder is found under its new name.
TEST_F(DiskPathTest, PathsMetBeforeFollowTheDiskAsItIsNow)
{
    const std::string base = root.string();
    const fs::path levels = root / "Data" / "levels";
    const std::string asked = base + "/DATA/LEVELS/THEME01A.3DF";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(platform::ResolveDiskPath(asked), base + "/Data/levels/Theme01a.3df");
    std::fclose(std::fopen((levels / "THEME01A.3DF").c_str(), "wb"));
    EXPECT_EQ(platform::ResolveDiskPath(asked), base + "/Data/levels/THEME01A.3DF");
    fs::remove(levels / "THEME01A.3DF");
    fs::rename(levels, root / "Data" / "Levels");
    EXPECT_EQ(platform::ResolveDiskPath(asked), base + "/Data/Levels/Theme01a.3df");
    EXPECT_EQ(platform::ResolveDiskPath(base + "/Data/Levels/Theme01a.3df"), base + "/Data/Levels/Theme01a.3df");
}

TEST_F(DiskPathTest, RegularFilesOnly)
{
    EXPECT_TRUE(platform::IsRegularFile((root / "Data" / "levels" / "Theme01a.3df").string()));
    EXPECT_FALSE(platform::IsRegularFile((root / "Data").string()));
    EXPECT_FALSE(platform::IsRegularFile((root / "none").string()));
}
