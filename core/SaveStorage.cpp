#include "core/SaveStorage.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "platform/DiskPath.h"
#include "platform/RegularFile.h"
#include "platform/Shell.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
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

// The player learns from the screen that the progress was not kept; a log
// of the run, or a player who wants to mend it, learns from this line which
// file or folder (its name on disk) and why.
void SayNotSaved(const char* operation, const char* what, const std::string& diskName, const std::string& reason)
{
    std::fprintf(stderr, "SAVE_STORAGE::%s - Unable to %s %s (%s); the game is not saved\n", operation, what,
                 diskName.c_str(), reason.c_str());
    std::fflush(stderr);
}

// Why the temporary file of a save could not be made, written or put in
// place: what stands at its name, named, or the system's reason.
std::string WhyNotWritten(const platform::FRESH_FILE& file, const std::string& fileName)
{
    if (!file.Blocker().empty()) return fileName + " " + file.Blocker();
    return file.Error() ? std::strerror(file.Error()) : "incomplete write";
}

} // namespace

void SAVE_STORAGE::Init(const char* name, const char* publisher, const char* product, const char* gameTitle,
                        const char* firstText, const char* secondText)
{
    // Without a per-user folder nothing is kept: the installation's folder
    // is shared by every user and may be read-only.
    char appData[platform::MAX_PATH];
    if (platform::SHGetFolderPathA(platform::CSIDL_LOCAL_APPDATA, appData))
        std::snprintf(folder, sizeof folder, "%s\\%s\\%s\\", appData, publisher, product);
    else
        folder[0] = '\0';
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
    unreadable[0] = '\0';
    if (!name) return SAVE_NO_NAME;
    if (!HasFolder()) {
        if (out1) *out1 = 0;
        if (out2) *out2 = 0;
        return SAVE_NO_FILE;
    }
    const std::string diskName = DiskName(saveName);
    std::string reason;
    const platform::FILE_PRESENCE presence = platform::ProbeFileToRead(diskName, &reason);
    const int result = presence == platform::FILE_READABLE  ? SAVE_PRESENT
                       : presence == platform::FILE_MISSING ? SAVE_NO_FILE
                                                            : SAVE_UNREADABLE;
    if (result == SAVE_UNREADABLE) KeepUnreadable(diskName, reason);
    if (out1) *out1 = 0;
    if (out2) *out2 = 0;
    return result;
}

std::string SAVE_STORAGE::DiskName(const char* name) const
{
    return platform::ResolveDiskPath(UpperCase(std::string(folder) + "\\" + name));
}

void SAVE_STORAGE::KeepUnreadable(const std::string& diskName, const std::string& reason)
{
    std::snprintf(unreadable, sizeof unreadable, "%s (%s)", diskName.c_str(), reason.c_str());
}

int SAVE_STORAGE::Load(const char* name, void* data, int length)
{
    return Load(name, data, length, true);
}

int SAVE_STORAGE::Load(const char* name, void* data, int length, bool withChecksum)
{
    unreadable[0] = '\0';
    if (length < 0 || length > INT_MAX - 4 || !HasFolder()) return SAVE_FAILED;
    const std::string path = std::string(folder) + "\\" + name;
    const std::string diskName = DiskName(name);
    // A file of the wrong size is no save of this game: nothing is read. The
    // size is the opened file's; only a file that did not open is looked up
    // again, for the reason.
    std::string fault;
    handle = FileSystem.OpenOptional(path.c_str(), FILE_MODE_READ, fault);
    const long long size = handle ? handle->size : platform::ReadableFileSize(diskName);
    if (size != (long long)length + 4) {
        if (handle) FileSystem.Release(handle);
        handle = nullptr;
        std::string reason;
        if (size >= 0)
            reason = "it is " + std::to_string(size) + " bytes long; a save is " + std::to_string(length + 4) + " bytes";
        else if (platform::ProbeFileToRead(diskName, &reason) == platform::FILE_MISSING)
            reason = "it is gone";
        else if (reason.empty())
            reason = "it cannot be read";
        KeepUnreadable(diskName, reason);
        return SAVE_FAILED;
    }
    int result = SAVE_FAILED;
    uint8_t stored[4] = {};
    if (handle && handle->Read(stored, 4) == 4 && handle->Read(data, length) == length) result = SAVE_DONE;
    if (handle) FileSystem.Release(handle);
    handle = nullptr;
    if (result != SAVE_DONE) {
        KeepUnreadable(diskName, "it could not be read whole");
        return result;
    }
    if (!withChecksum) return result;
    uint32_t checksum = uint32_t(stored[0]) | uint32_t(stored[1]) << 8 | uint32_t(stored[2]) << 16 |
                        uint32_t(stored[3]) << 24;
    if (checksum - ByteSum(data, length) != 0) {
        Log("  Checksum Error\n");
        KeepUnreadable(diskName, "its checksum does not match its data");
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
    if (length < 0 || !HasFolder()) return SAVE_FAILED;
    if (!platform::PathFileExistsA(folder) && CreateFolder() != SAVE_DONE) return SAVE_FAILED;

    const uint32_t checksum = withChecksum ? ByteSum(data, length) : 0;
    const uint8_t stored[4] = {uint8_t(checksum), uint8_t(checksum >> 8), uint8_t(checksum >> 16),
                               uint8_t(checksum >> 24)};
    // The only copy of the player's progress is never written over in place:
    // the new file is written beside it and renamed over it only once every
    // byte has reached the disk.
    const std::string diskName = DiskName(name);
    std::string reason;
    if (platform::ProbeFileToRead(diskName, &reason) == platform::FILE_UNREADABLE) {
        std::fprintf(stderr, "SAVE_STORAGE::Save - The save %s cannot be read (%s): it is not written over; the game "
                             "is not saved\n", diskName.c_str(), reason.c_str());
        std::fflush(stderr);
        return SAVE_FAILED;
    }
    // Made afresh, never opened through whatever stands at its name: in a
    // folder others may write in, a link there would have the save written
    // over any file of the player's. Its name is spelt exactly, never looked
    // up without case, and of a form only this program gives: a file the
    // player keeps beside the save is never taken for a leftover of ours.
    const std::string temporaryName = platform::FreshFileName(diskName);
    platform::FRESH_FILE temporary;
    if (!temporary.Create(temporaryName)) {
        SayNotSaved("Save", "write", diskName, WhyNotWritten(temporary, temporaryName));
        return SAVE_FAILED;
    }
    if (!temporary.Write(stored, 4) || !temporary.Write(data, size_t(length)) || !temporary.Replace(diskName)) {
        // The reason is taken before the file error rule runs: its callback
        // draws, and drawing sets errno anew.
        SayNotSaved("Save", "write", diskName, WhyNotWritten(temporary, temporaryName));
        if (temporary.Blocker().empty())
            FileSystem.ReportFileError("SAVE_STORAGE::Save, Unable to write file %s", temporaryName.c_str());
        return SAVE_FAILED;
    }
    return SAVE_DONE;
}

int SAVE_STORAGE::CreateFolder()
{
    if (!HasFolder()) return SAVE_FAILED;
    errno = 0;
    const int result = platform::SHCreateDirectoryExA(folder);
    if (result == 0 || (result == platform::ERROR_ALREADY_EXISTS)) return SAVE_DONE;
    const int error = result == platform::ERROR_FILE_EXISTS ? EEXIST : errno;
    SayNotSaved("CreateFolder", "make the folder", platform::ResolveDiskPath(folder),
                error ? std::strerror(error) : "unknown reason");
    return SAVE_FAILED;
}

int SAVE_STORAGE::Delete(const char* name)
{
    if (!HasFolder()) return SAVE_DONE; // nothing was ever kept
    // The file Check, Load and Save take for the save, and only that one: a
    // name spelt otherwise may find a file of the player's beside it.
    const std::string diskName = DiskName(name);
    platform::DeleteFileA(diskName.c_str());
    // Nothing there is nothing to delete; a save that stays is a failure.
    return platform::ProbeFileToRead(diskName, nullptr) == platform::FILE_MISSING ? SAVE_DONE : SAVE_FAILED;
}
