#include "core/SaveStorage.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "platform/Shell.h"

#include <climits>
#include <cstdio>
#include <string>

SAVE_STORAGE SaveStorage;

namespace {

void CopyText(char* to, size_t size, const char* text)
{
    std::snprintf(to, size, "%s", text ? text : "");
}

uint32_t ByteSum(const void* data, int length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i) sum += bytes[i];
    return sum;
}

// Disk files are created under their upper-cased names; a rename must
// name the same file.
std::string UpperCase(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name;
}

} // namespace

void SAVE_STORAGE::Init(const char* name, const char* publisher, const char* product, const char* gameTitle,
                        const char* firstText, const char* secondText)
{
    char appData[platform::MAX_PATH];
    if (platform::SHGetFolderPathA(platform::CSIDL_LOCAL_APPDATA, appData))
        std::snprintf(folder, sizeof folder, "%s\\%s\\%s\\", appData, publisher, product);
    else
        CopyText(folder, sizeof folder, "Saves");
    CopyText(saveName, sizeof saveName, name);
    CopyText(title, sizeof title, gameTitle);
    CopyText(text1, sizeof text1, firstText);
    CopyText(text2, sizeof text2, secondText);
}

void SAVE_STORAGE::InitDefaults()
{
    Init("Stonewick", "Stonewick", "Stonewick", "Stonewick", "Stonewick", "Test");
}

int SAVE_STORAGE::Check(const char* name, int size, int* out1, int* out2)
{
    (void)size;
    if (out1) *out1 = -1;
    if (out2) *out2 = -1;
    if (!name) return SAVE_NO_NAME;
    const std::string path = std::string(folder) + "\\" + saveName;
    const int result = FileSystem.Exists(path.c_str()) ? SAVE_PRESENT : SAVE_NO_FILE;
    if (out1) *out1 = 0;
    if (out2) *out2 = 0;
    return result;
}

int SAVE_STORAGE::Load(const char* name, void* data, int length)
{
    return Load(name, data, length, true);
}

int SAVE_STORAGE::Load(const char* name, void* data, int length, bool withChecksum)
{
    if (length < 0 || length > INT_MAX - 4) return SAVE_FAILED;
    const std::string path = std::string(folder) + "\\" + name;
    int result = SAVE_FAILED;
    uint8_t stored[4] = {};
    // A file of the wrong size is treated as missing: nothing is read.
    if (FileSystem.Exists(path.c_str()) && FileSystem.GetSize(path.c_str()) == length + 4 &&
        FileSystem.Exists(path.c_str())) {
        handle = FileSystem.Open(path.c_str(), FILE_MODE_READ, 0);
        if (handle && handle->Read(stored, 4) == 4 && handle->Read(data, length) == length) result = SAVE_DONE;
        if (handle) FileSystem.Release(handle);
        handle = nullptr;
    }
    if (result != SAVE_DONE || !withChecksum) return result;
    uint32_t checksum = uint32_t(stored[0]) | uint32_t(stored[1]) << 8 | uint32_t(stored[2]) << 16 |
                        uint32_t(stored[3]) << 24;
    if (checksum - ByteSum(data, length) != 0) {
        Log("  Checksum Error\n");
        return SAVE_FAILED;
    }
    return SAVE_DONE;
}

int SAVE_STORAGE::Save(const char* name, const void* data, int length)
{
    return Save(name, data, length, true);
}

int SAVE_STORAGE::Save(const char* name, const void* data, int length, bool withChecksum)
{
    if (length < 0) return SAVE_FAILED;
    if (!platform::PathFileExistsA(folder)) platform::SHCreateDirectoryExA(folder); // a failure shows at the open

    const uint32_t checksum = withChecksum ? ByteSum(data, length) : 0;
    const uint8_t stored[4] = {uint8_t(checksum), uint8_t(checksum >> 8), uint8_t(checksum >> 16),
                               uint8_t(checksum >> 24)};
    // The only copy of the player's progress is never written over in place:
    // the new file is written beside it and renamed over it only once every
    // byte has reached the disk.
    const std::string path = std::string(folder) + "\\" + name;
    const std::string temporary = path + ".tmp";
    handle = FileSystem.Open(temporary.c_str(), FILE_MODE_WRITE, 0);
    if (!handle) return SAVE_FAILED;
    bool complete = handle->Write(stored, 4) == 4 && handle->Write(data, length) == length;
    FileSystem.Release(handle); // the close writes the last buffered bytes
    handle = nullptr;
    complete = complete && FileSystem.Exists(temporary.c_str()) &&
               FileSystem.GetSize(temporary.c_str()) == length + 4;
    if (complete)
        complete = platform::MoveFileExA(UpperCase(temporary).c_str(), UpperCase(path).c_str(),
                                         platform::MOVEFILE_REPLACE_EXISTING | platform::MOVEFILE_WRITE_THROUGH);
    if (!complete) {
        platform::DeleteFileA(UpperCase(temporary).c_str());
        return SAVE_FAILED;
    }
    return SAVE_DONE;
}

int SAVE_STORAGE::CreateFolder()
{
    const int result = platform::SHCreateDirectoryExA(folder);
    if (result == 0 || (result == platform::ERROR_ALREADY_EXISTS)) return SAVE_DONE;
    return SAVE_FAILED;
}

int SAVE_STORAGE::Delete(const char* name)
{
    const std::string path = folder[0] ? std::string(folder) + "\\" + name : std::string(name);
    if (platform::DeleteFileA(path.c_str())) return SAVE_DONE;
    // Nothing there is nothing to delete; a file that stays is a failure.
    return platform::PathFileExistsA(path.c_str()) ? SAVE_FAILED : SAVE_DONE;
}
