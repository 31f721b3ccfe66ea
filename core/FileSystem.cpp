#include "core/FileSystem.h"

#include "core/FileKinds.h"
#include "core/Lifetime.h"

#include "core/Memory.h"
#include "core/PackFile.h"
#include "platform/DiskPath.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "platform/System.h"
#include "platform/Window.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <thread>

namespace {

// FileSystem's constructor records the thread here, so this is made first:
// at the same early priority as FileSystem and defined before it (an
// ordinary global would be initialised later and overwrite the record).
std::thread::id MainThread LIFETIME_CORE_STORE;

// An error met on another thread, kept for the main thread to report. A flag
// spin keeps it free of allocation and of the shared lock.
std::atomic_flag PendingLock = ATOMIC_FLAG_INIT;
std::atomic<bool> PendingSet{false};
char PendingText[FILE_NAME_LENGTH + 64];

// The hook of this thread alone (SetThreadErrorCallback).
thread_local FILE_ERROR_CALLBACK ThreadErrorCallback = nullptr;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Names are 256 characters with the terminator; longer ones are cut.
void CopyName(char* out, const char* text)
{
    size_t length = text ? strnlen(text, FILE_NAME_LENGTH - 1) : 0;
    if (length) std::memmove(out, text, length);
    out[length] = 0;
}

bool InCleanup = false;

// FatalError closes every open file first. Only the main thread owns the
// slot table; a fatal error on another thread becomes pending and is raised
// (and cleans up) on the main thread.
void CloseFilesBeforeFatalError()
{
    if (InCleanup || !FileSystem.IsMainThread()) return;
    InCleanup = true;
    try {
        FileSystem.ReleaseAll();
    } catch (const char*) {
        // A close that fails while we are already failing adds nothing.
    }
    InCleanup = false;
}

} // namespace

FILE_SYSTEM FileSystem LIFETIME_CORE_STORE;
FILE_ERROR_CALLBACK& FileErrorCallback = FileSystem.FileErrorCallback;

// ---------------------------------------------------------------------------
// Path functions

void SplitPath(const char* path, char* drive, char* folder, char* name, char* extension)
{
    char rest[FILE_NAME_LENGTH];
    if (drive) drive[0] = 0;
    if (path[0] && path[1] == ':') {
        if (drive) { drive[0] = path[0]; drive[1] = ':'; drive[2] = 0; }
        path += 2;
    }
    CopyName(rest, path);

    // The extension belongs to the last part only: "Data\Game.bra\Levels"
    // has none, and its folder is "Data\Game.bra\".
    char* dot = const_cast<char*>(GetFileExtension(rest));
    if (extension) CopyName(extension, dot);
    *dot = 0;

    char* split = rest;
    for (char* c = rest; *c; ++c)
        if (IsSeparator(*c)) split = c + 1;
    if (name) CopyName(name, split);
    if (folder) {
        size_t length = size_t(split - rest);
        std::memcpy(folder, rest, length);
        folder[length] = 0;
    }
}

void MakePath(char* out, const char* drive, const char* folder, const char* name,
              const char* extension)
{
    char joined[FILE_NAME_LENGTH * 4];
    std::snprintf(joined, sizeof(joined), "%s%s%s%s", drive ? drive : "", folder ? folder : "",
                  name ? name : "", extension ? extension : "");
    CopyName(out, joined);
}

const char* GetFileExtension(const char* path)
{
    const char* end = path + std::strlen(path);
    for (const char* c = end; c > path;) {
        --c;
        if (IsSeparator(*c)) break;
        if (*c == '.') return c;
    }
    return end;
}

// ---------------------------------------------------------------------------
// PATH_DIR

PATH_DIR::PATH_DIR(const char* folder)
{
    CopyName(name, folder);
    fullName[0] = 0;
}

bool PATH_DIR::Find(const char* file)
{
    if (name[0]) {
        char joined[FILE_NAME_LENGTH * 2 + 2];
        std::snprintf(joined, sizeof(joined), "%s\\%s", name, file);
        CopyName(fullName, joined);
    } else {
        CopyName(fullName, file);
    }
    // Found when it could be opened for reading; it is opened only when
    // it is read.
    diskPath = FILE_HANDLE_DISK::DiskPath(fullName);
    long long bytes = platform::ReadableFileSize(diskPath);
    size = bytes >= 0 && bytes <= INT_MAX ? int(bytes) : -1;
    return size != -1;
}

int PATH_DIR::Read(void* buffer)
{
    FILE_HANDLE_DISK disk;
    if (!disk.OpenDiskPath(diskPath, FILE_MODE_READ, LargestFileOfKind(fullName))) return -1;
    // The file may have changed since the lookup: never read past the size
    // the caller sized the buffer for.
    int got = disk.Read(buffer, size);
    disk.Release();
    return got;
}

// ---------------------------------------------------------------------------
// FILE_SYSTEM

FILE_SYSTEM::FILE_SYSTEM()
{
    // Constructed during static initialisation, on the main thread.
    MainThread = std::this_thread::get_id();
    std::snprintf(paths.name, sizeof(paths.name), "FILE_SYSTEM::Path");
    SetFatalErrorCleanup(CloseFilesBeforeFatalError);
}

FILE_SYSTEM::~FILE_SYSTEM()
{
    SetFatalErrorCleanup(nullptr);
    ClearPaths(); // pack paths give their handles back first
    for (FILE_HANDLE*& slot : slots) {
        FILE_HANDLE* handle = slot;
        slot = nullptr;
        delete handle;
    }
}

bool FILE_SYSTEM::IsMainThread() const
{
    return std::this_thread::get_id() == MainThread;
}

void FILE_SYSTEM::ReportFileError(const char* format, ...)
{
    char text[FILE_NAME_LENGTH + 64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    if (ThreadErrorCallback) {
        ThreadErrorCallback(6, text);
        return;
    }
    FILE_ERROR_CALLBACK callback = FileErrorCallback;
    if (!callback) FatalError("%s", text);
    if (IsMainThread()) {
        callback(6, text);
        return;
    }
    while (PendingLock.test_and_set(std::memory_order_acquire)) {}
    if (!PendingSet.load(std::memory_order_relaxed)) {
        std::memcpy(PendingText, text, sizeof(text));
        PendingSet.store(true, std::memory_order_release);
    }
    PendingLock.clear(std::memory_order_release);
}

FILE_ERROR_CALLBACK FILE_SYSTEM::SetThreadErrorCallback(FILE_ERROR_CALLBACK callback)
{
    const FILE_ERROR_CALLBACK previous = ThreadErrorCallback;
    ThreadErrorCallback = callback;
    return previous;
}

void FILE_SYSTEM::ReportPendingFileError()
{
    if (!IsMainThread() || !PendingSet.load(std::memory_order_acquire)) return;
    char text[sizeof(PendingText)];
    while (PendingLock.test_and_set(std::memory_order_acquire)) {}
    std::memcpy(text, PendingText, sizeof(text));
    PendingSet.store(false, std::memory_order_relaxed);
    PendingLock.clear(std::memory_order_release);
    ReportFileError("%s", text);
}

void FILE_SYSTEM::Path(const char* name)
{
    char current[FILE_NAME_LENGTH];
    CopyName(current, name);
    size_t nameLength = std::strlen(name);
    while (std::strlen(current) > 1 || (current[0] && !IsSeparator(current[0]))) {
        char drive[3], folder[FILE_NAME_LENGTH], extension[FILE_NAME_LENGTH];
        SplitPath(current, drive, folder, nullptr, extension);

        size_t currentLength = std::strlen(current);
        const char* inner = currentLength < nameLength ? name + currentLength : "";
        if (IsSeparator(*inner)) ++inner;

        size_t folderLength = std::strlen(folder);
        if (folderLength > 2 && IsSeparator(folder[folderLength - 1])) folder[--folderLength] = 0;

        if (strcasecmp(extension, ".bra") == 0) {
            paths.Add(new PATH_PDA(current, inner));
            return;
        }
        // The drive stays with the folder, so that the pack name found later
        // is still the name the caller meant.
        char next[FILE_NAME_LENGTH];
        MakePath(next, drive, folder, nullptr, nullptr);
        // A name of separators only, or an absolute root, stops shrinking.
        if (std::strlen(next) >= currentLength) break;
        CopyName(current, next);
    }
    paths.Add(new PATH_DIR(name));
}

void FILE_SYSTEM::AddPath(FILE_PATH* path)
{
    paths.Add(path);
}

void FILE_SYSTEM::RemovePath(const char* name)
{
    for (int i = 0; i < paths.count;) {
        if (strcasecmp(paths[i]->name, name) == 0) paths.DeleteRange(i, 1);
        else ++i;
    }
}

void FILE_SYSTEM::ClearPaths()
{
    paths.DeleteRange(0, paths.count);
}

FILE_PATH* FILE_SYSTEM::FindPass(const char* name)
{
    for (int i = 0; i < paths.count; ++i)
        if (paths[i]->Find(name)) return paths[i];
    return nullptr;
}

// Why a lookup that found nothing found nothing: what the disk says of the
// first folder path's entry that is there but cannot be read, or "not
// found" when no folder path has the name. Every folder path's last lookup
// (the failed lookup's last pass) left where on disk it looked.
std::string FILE_SYSTEM::WhyNotFound(long long largest)
{
    for (int i = 0; i < paths.count; ++i) {
        if (!paths[i]->IsDirectory()) continue;
        const platform::REGULAR_FILE file =
            platform::CheckRegularFile(static_cast<PATH_DIR*>(paths[i])->diskPath, largest);
        if (!file.missing && !file.why.empty()) return file.why;
    }
    return "not found";
}

FILE_PATH* FILE_SYSTEM::Find(const char* name, bool wait)
{
    ReportPendingFileError();
    bool hasEmpty = false;
    for (int i = 0; i < paths.count && !hasEmpty; ++i) hasEmpty = paths[i]->name[0] == 0;
    if (!hasEmpty) paths.Add(new PATH_DIR(""));

    for (int pass = 0; pass < FIND_PASSES; ++pass)
        if (FILE_PATH* found = FindPass(name)) return found;
    if (!wait) return nullptr;

    // A waiting lookup gives a file that is still being written or a slow
    // drive some time, but never hangs on a file that is not there.
    uint32_t start = platform::GetTickCount();
    while (platform::GetTickCount() - start < uint32_t(FIND_WAIT_SECONDS * 1000)) {
        platform::Sleep(10);
        if (FILE_PATH* found = FindPass(name)) return found;
    }
    return nullptr;
}

bool FILE_SYSTEM::Exists(const char* name)
{
    return Find(name, false) != nullptr;
}

int FILE_SYSTEM::GetSize(const char* name)
{
    FILE_PATH* path = Find(name, true);
    if (!path) FatalError("FILE_SYSTEM::GetSize - File %s not found\n", name);
    return path->GetSize();
}

void* FILE_SYSTEM::Load(const char* name, void* buffer, int* sizeRead)
{
    FILE_PATH* path = Find(name, true);
    const long long largest = LargestFileOfKind(name);
    if (!path) FatalError("FILE_SYSTEM::Load - File %s %s\n", name, WhyNotFound(largest).c_str());
    int size = path->GetSize();
    if (size > largest)
        FatalError("FILE_SYSTEM::Load - File %s %s\n", name, platform::FileTooLarge(size, largest).c_str());
    if (sizeRead) *sizeRead = size;
    bool own = buffer == nullptr;
    if (own) buffer = Malloc(size);
    try {
        if (path->Read(buffer) != size) {
            // A short read must not hand out a block that is partly garbage.
            if (own && size > 0) std::memset(buffer, 0, size_t(size));
            ReportFileError("FILE_SYSTEM::Load - Unable to read file %s\n", name);
        }
    } catch (...) {
        // A fatal error (the read's or a corrupt packed entry's) unwinds
        // past the caller, who never receives the block.
        if (own) Free(buffer);
        throw;
    }
    return buffer;
}

void FILE_SYSTEM::ShowMissingFileToTheEnd(const char* text)
{
    // The run has failed from here on, however it ends: a request to end
    // that comes before the main loop ends it at once, as a failure too.
    // Marked before anything is said, so that whoever reads the text and
    // then sends the request sees the failure's status.
    platform::QuitSignalsEndAsFailure();
    // No one closes the window in an unattended run: show the text once,
    // then stop.
    if (platform::IsUnattended()) {
        FileErrorCallback(6, text);
        FatalError("%s", text);
    }
    // The game's callback shows the text for a frame and pumps messages, so
    // this ends when the player closes the window (the pump throws). The
    // run has failed however it ends; a log, or a player who did not see
    // the screen, learns why from stderr.
    stoppedOnMissingFile = true;
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    for (;;) FileErrorCallback(6, text);
}

int FILE_SYSTEM::TakeFreeSlot(const char* name)
{
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i)
        if (!slots[i]) return i;
    FatalError("FILE_SYSTEM::Open - Too many open files (%d) opening %s", FILE_HANDLE_SLOTS, name);
}

FILE_HANDLE* FILE_SYSTEM::Open(const char* name, int mode, int size)
{
    ReportPendingFileError();
    if (IsWriteMode(mode)) {
        std::string fault;
        return OpenToWrite(name, mode, fault);
    }

    if (mode & FILE_MODE_USER_BLOCK) {
        int slot = TakeFreeSlot("(block)");
        FILE_HANDLE_MEM* handle = new FILE_HANDLE_MEM;
        handle->data = reinterpret_cast<unsigned char*>(const_cast<char*>(name));
        handle->size = handle->capacity = size < 0 ? 0 : size;
        handle->borrowed = true;
        slots[slot] = handle;
        return handle;
    }

    std::string fault;
    bool refusedAtLookup = false;
    if (FILE_HANDLE* handle = OpenToRead(name, mode, true, fault, refusedAtLookup)) return handle;
    if (refusedAtLookup) {
        if (!FileErrorCallback || !IsMainThread()) FatalError("%s", fault.c_str());
        ShowMissingFileToTheEnd(fault.c_str());
    }
    ReportFileError("%s", fault.c_str());
    return nullptr;
}

FILE_HANDLE* FILE_SYSTEM::OpenToWrite(const char* name, int mode, std::string& fault)
{
    ReportPendingFileError();
    fault.clear();
    int slot = TakeFreeSlot(name);
    FILE_HANDLE_DISK* disk = IsMemoryMode(mode) ? nullptr : new FILE_HANDLE_DISK;
    FILE_HANDLE* handle = disk ? static_cast<FILE_HANDLE*>(disk) : new FILE_HANDLE_MEM;
    slots[slot] = handle;
    if (!handle->Open(name, mode)) {
        // Taken before the handle goes: what stands at the name is said by
        // the handle alone.
        fault = disk ? disk->OpenFault() : std::string("cannot be opened");
        delete handle;
        slots[slot] = nullptr;
    }
    return slots[slot];
}

FILE_HANDLE* FILE_SYSTEM::OpenOptional(const char* name, int mode, std::string& fault)
{
    bool refusedAtLookup = false;
    return OpenToRead(name, mode & ~FILE_MODE_WRITE, false, fault, refusedAtLookup);
}

// A streamed file on disk is read in pieces; one in a pack is read whole
// into memory like any other entry, and held to its kind's bound.
long long FILE_SYSTEM::LargestToOpen(const char* name, int mode, FILE_PATH* path)
{
    const bool onDisk = !path || path->IsDirectory();
    return IsStreamedMode(mode) && onDisk ? LARGEST_STREAMED_FILE : LargestFileOfKind(name);
}

FILE_HANDLE* FILE_SYSTEM::OpenToRead(const char* name, int mode, bool wait, std::string& fault,
                                     bool& refusedAtLookup)
{
    fault.clear();
    int slot = TakeFreeSlot(name);
    FILE_PATH* path = Find(name, wait);
    const long long largest = LargestToOpen(name, mode, path);
    const long long found = path ? path->GetSize() : 0;
    const std::string why = !path             ? WhyNotFound(largest)
                            : found > largest ? platform::FileTooLarge(found, largest)
                                              : std::string();
    refusedAtLookup = !why.empty();
    if (refusedAtLookup) {
        fault = std::string("FILE_SYSTEM::Open - File ") + name + " " + why;
        return nullptr;
    }

    if (path->IsDirectory()) {
        PATH_DIR* dir = static_cast<PATH_DIR*>(path);
        FILE_HANDLE_DISK* disk = IsMemoryMode(mode) ? nullptr : new FILE_HANDLE_DISK;
        FILE_HANDLE* handle = disk ? static_cast<FILE_HANDLE*>(disk) : new FILE_HANDLE_MEM;
        slots[slot] = handle;
        // The lookup has found the file on disk already; what is there may
        // have changed since, and is checked again, bound and all, on the
        // descriptor opened.
        if (!(disk ? disk->OpenDiskPath(dir->diskPath, mode, largest) : handle->Open(dir->fullName, mode))) {
            const std::string openFault = disk ? disk->OpenFault() : std::string("cannot be opened");
            delete handle;
            slots[slot] = nullptr;
            fault = std::string("FILE_SYSTEM::Open - File ") + name + " " + openFault;
        }
        return slots[slot];
    }

    FILE_HANDLE_MEM* handle = new FILE_HANDLE_MEM;
    slots[slot] = handle;
    int length = path->GetSize();
    if (length < 0) length = 0;
    handle->data = static_cast<unsigned char*>(MallocFileData(length));
    handle->size = handle->capacity = length;
    if (path->Read(handle->data) != length) {
        std::memset(handle->data, 0, size_t(length));
        ReportFileError("FILE_SYSTEM::Open - Unable to read file %s", name);
    }
    return handle;
}

void FILE_SYSTEM::Release(FILE_HANDLE* handle)
{
    if (!handle) return;
    bool held = false;
    for (FILE_HANDLE*& slot : slots) {
        if (slot != handle) continue;
        slot = nullptr;
        held = true;
    }
    if (!held) return;
    // The slot is emptied before Close, so a close error that turns fatal
    // (and closes every file) does not meet this handle again.
    try {
        handle->Close();
    } catch (...) {
        delete handle;
        throw;
    }
    delete handle;
}

void FILE_SYSTEM::Forget(const FILE_HANDLE* handle)
{
    for (FILE_HANDLE*& slot : slots)
        if (slot == handle) slot = nullptr;
}

void FILE_SYSTEM::ReleaseAll()
{
    // Pack paths hold their pack's handle in a slot: they must not use it
    // once it is gone (a fatal error closes every file while unwinding).
    for (int i = 0; i < paths.count; ++i)
        if (PATH_PDA* pack = dynamic_cast<PATH_PDA*>(paths[i])) pack->ForgetPackHandle();
    for (FILE_HANDLE* slot : slots)
        if (slot) Release(slot);
}
