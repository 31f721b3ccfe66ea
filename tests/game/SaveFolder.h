#pragma once
// A scratch per-user folder for the save storage: $XDG_DATA_HOME points into
// a fresh temporary folder while the object lives, and the storage writes
// the game's save there.
#include "core/SaveStorage.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace game_test {

class SAVE_FOLDER {
public:
    explicit SAVE_FOLDER(const std::string& prefix)
    {
        namespace fs = std::filesystem;
        root = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        if (const char* v = std::getenv("XDG_DATA_HOME")) hadData = true, savedData = v;
        ::setenv("XDG_DATA_HOME", (root / "appdata").c_str(), 1);
        SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
    }
    ~SAVE_FOLDER()
    {
        if (hadData) ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        SaveStorage.InitDefaults();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    SAVE_FOLDER(const SAVE_FOLDER&) = delete;
    SAVE_FOLDER& operator=(const SAVE_FOLDER&) = delete;

    std::filesystem::path Folder() const { return root / "appdata" / "harrowdel" / "kestrix"; }
    std::filesystem::path File() const { return Folder() / "KESTRIX"; }
    std::vector<uint8_t> Bytes() const
    {
        std::ifstream in(File(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Nothing saved yet: the folder emptied.
    void Empty()
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    // A file where the per-user folder should be: nothing can be saved.
    void Block()
    {
        std::filesystem::remove_all(root / "appdata");
        std::ofstream(root / "appdata") << "in the way";
    }

    std::filesystem::path root;

private:
    std::string savedData;
    bool hadData = false;
};

} // namespace game_test
