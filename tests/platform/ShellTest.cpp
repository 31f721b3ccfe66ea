#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct ShellTest : ::testing::Test {
    fs::path root;
    std::string savedHome, savedData;
    bool hadHome = false, hadData = false;

    void SetUp() override
    {
        root = fs::temp_directory_path() / ("shell-" + std::to_string(::getpid()));
        fs::create_directories(root);
        if (const char* v = std::getenv("HOME")) hadHome = true, savedHome = v;
        if (const char* v = std::getenv("XDG_DATA_HOME")) hadData = true, savedData = v;
    }
    void TearDown() override
    {
        if (hadHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
        if (hadData) ::setenv("XDG_DATA_HOME", savedData.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }
};

} // namespace

TEST_F(ShellTest, LocalAppDataIsXdgDataHomeElseHomeLocalShare)
{
    char path[MAX_PATH];
    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_DATA_HOME", "/data/player/", 1);
    ASSERT_TRUE(SHGetFolderPathA(CSIDL_LOCAL_APPDATA, path));
    EXPECT_STREQ(path, "/data/player");
    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    ASSERT_TRUE(SHGetFolderPathA(CSIDL_LOCAL_APPDATA, path));
    EXPECT_STREQ(path, "/home/player/.local/share");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    EXPECT_FALSE(SHGetFolderPathA(CSIDL_LOCAL_APPDATA, path));
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(SHGetFolderPathA(0x0005, path));
}

TEST_F(ShellTest, CreateDirectoryTreeMakesEveryMissingFolderOnce)
{
    const std::string tree = root.string() + "\\Harrowdel\\kestrix\\";
    EXPECT_EQ(SHCreateDirectoryExA(tree.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(root / "Harrowdel" / "kestrix"));
    EXPECT_TRUE(PathFileExistsA(tree.c_str()));
    // Case does not matter on the second call: the folder is found, not doubled.
    EXPECT_EQ(SHCreateDirectoryExA((root.string() + "/HARROWDEL/KESTRIX").c_str()), ERROR_ALREADY_EXISTS);
    std::ofstream(root / "file") << "x";
    EXPECT_EQ(SHCreateDirectoryExA((root / "file").c_str()), ERROR_FILE_EXISTS);
    EXPECT_NE(SHCreateDirectoryExA((root / "file" / "below").c_str()), 0);
}

TEST_F(ShellTest, DeleteAndReplacingMove)
{
    std::ofstream(root / "old") << "old";
    std::ofstream(root / "new") << "new";
    EXPECT_FALSE(MoveFileExA((root / "new").c_str(), (root / "old").c_str(), 0));
    EXPECT_TRUE(MoveFileExA((root / "NEW").c_str(), (root / "old").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(fs::exists(root / "new"));
    std::ifstream in(root / "old");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(MoveFileExA((root / "gone").c_str(), (root / "old").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFileA((root / "OLD").c_str()));
    EXPECT_FALSE(DeleteFileA((root / "old").c_str()));
    EXPECT_FALSE(PathFileExistsA((root / "old").c_str()));
}
