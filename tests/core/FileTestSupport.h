#pragma once
// A scratch folder made the working folder for the file-system tests, with
// FileSystem emptied before and after each test.
#include "core/FileSystem.h"
#include "core/Memory.h"

#include "FatalText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct FileSystemTest : ::testing::Test {
    std::filesystem::path root, oldFolder;

    void SetUp() override
    {
        Reset();
        root = std::filesystem::temp_directory_path() /
               ("files-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        oldFolder = std::filesystem::current_path();
        std::filesystem::current_path(root);
    }
    void TearDown() override
    {
        Reset();
        std::filesystem::current_path(oldFolder);
        std::filesystem::remove_all(root);
    }
    static void Reset()
    {
        FileSystem.FileErrorCallback = nullptr;
        FileSystem.ClearPaths();
        FileSystem.ReleaseAll();
    }

    // Writes a file below the scratch folder ('/' between parts).
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void Write(const std::string& relative, const std::string& text)
    {
        Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }
};

// What FileSystem.Open answers for a file opened to be read, without a
// callback: "opened N bytes", or the fatal text it stopped on.
inline std::string OpenedOrRefused(const char* name, int mode)
{
    std::string opened;
    const std::string fatal = Fatal([&] {
        FILE_HANDLE* handle = FileSystem.Open(name, mode, 0);
        opened = "opened " + std::to_string(handle->size) + " bytes";
        FileSystem.Release(handle);
    });
    return opened.empty() ? fatal : opened;
}

// Records what the file-error callback is given.
struct ERROR_RECORDER {
    static inline std::vector<std::pair<int, std::string>> calls;
    static void Callback(int code, const char* text) { calls.push_back({code, text}); }
    ERROR_RECORDER()
    {
        calls.clear();
        FileSystem.FileErrorCallback = Callback;
    }
    ~ERROR_RECORDER() { FileSystem.FileErrorCallback = nullptr; }
};
