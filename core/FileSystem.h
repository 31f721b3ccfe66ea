#pragma once
// The file system: files found by name along an ordered list of search paths
// (folders or pack files) and handed out as FILE_HANDLEs from 40 slots.
//
// File error rule: disk and read errors go to FileSystem.FileErrorCallback
// with the code 6 and the message when a callback is installed (the
// operation then returns its short result), else to FatalError. The callback
// draws and pumps messages, so it only ever runs on the main thread (the
// thread that constructed FileSystem); an error on another thread is kept
// and reported by the main thread's next file-system call or by
// ReportPendingFileError. A thread may set a hook of its own in their place
// (SetThreadErrorCallback).
#include "core/Containers.h"
#include "core/FileHandle.h"

#include <string>

constexpr int FILE_NAME_LENGTH = 256;
constexpr int FILE_HANDLE_SLOTS = 40;

// Base of the search paths. Find remembers what it found for the GetSize and
// Read that follow it, so a lookup and its size and read must not be
// interleaved with another lookup on the same path.
class FILE_PATH {
public:
    FILE_PATH() { name[0] = 0; }
    virtual ~FILE_PATH() = default;
    FILE_PATH(const FILE_PATH&) = delete;
    FILE_PATH& operator=(const FILE_PATH&) = delete;

    virtual bool Find(const char* file) { (void)file; return false; }
    virtual bool IsDirectory() { return false; }
    virtual int GetSize() { return 0; }
    // Reads the entry last found; the bytes delivered, or -1.
    virtual int Read(void* buffer) { (void)buffer; return 0; }

    char name[FILE_NAME_LENGTH]; // a folder, or the pack file's name
};

// A folder on disk (the empty name is the current folder, and lets absolute
// names through).
class PATH_DIR : public FILE_PATH {
public:
    explicit PATH_DIR(const char* folder);

    bool Find(const char* file) override;
    bool IsDirectory() override { return true; }
    int GetSize() override { return size; }
    int Read(void* buffer) override;

    char fullName[FILE_NAME_LENGTH]; // the joined name of the file last found
    std::string diskPath;            // where it was found on disk
    int size = -1;                   // -1 when the last lookup failed
};

using FILE_ERROR_CALLBACK = void (*)(int code, const char* text);

class FILE_SYSTEM {
public:
    FILE_SYSTEM();
    ~FILE_SYSTEM();
    FILE_SYSTEM(const FILE_SYSTEM&) = delete;
    FILE_SYSTEM& operator=(const FILE_SYSTEM&) = delete;

    // Adds a search path at the end: a pack file (PATH_PDA) when a part of
    // the name ends in ".bra" (the parts after it are the folder inside the
    // pack), else a folder.
    void Path(const char* name);
    // Adds a search path the caller made at the end; the file system owns
    // it from then on (a folder path whose lookups a test watches).
    void AddPath(FILE_PATH* path);
    // Deletes every search path of that name (compared without case).
    void RemovePath(const char* name);
    void ClearPaths();

    // The first search path that holds the name, or null. Adds the empty
    // folder path at the end when there is none. Without wait, 10 passes;
    // with wait, passes go on for a bounded time (FIND_WAIT_SECONDS).
    FILE_PATH* Find(const char* name, bool wait);
    bool Exists(const char* name);
    int GetSize(const char* name);                // a missing file is fatal
    // Reads the whole file into buffer, or into a new Malloc block of its
    // size when buffer is null (the caller then owns it). A missing file, or
    // one that cannot be read or is larger than its kind can be, is fatal
    // with the reason as Open gives it; a short read follows the file error rule. size, when given,
    // receives the size of the file read: a second lookup could see a file
    // that changed in between.
    void* Load(const char* name, void* buffer, int* size = nullptr);
    // mode: see FileHandle.h. size: the length of the caller's block for
    // FILE_MODE_USER_BLOCK. Write modes open the name as given and return
    // null on failure. A file that cannot be found for reading goes to the
    // callback until it ends the program (unattended: once, then fatal), or
    // is fatal without one; so does one larger than its kind can be
    // (LargestFileOfKind). The text says "File <name> not found" when
    // nothing has the name, else why it cannot be read ("is a folder",
    // "is not a regular file", "is too large (...)", the system's text).
    // FILE_MODE_STREAMED holds a disk file to what a handle addresses in
    // place of its kind's bound. Either bound is checked on the file opened,
    // not only on what the lookup saw.
    FILE_HANDLE* Open(const char* name, int mode, int size = 0);
    // Open in a write mode, with fault (when null is returned) why the name
    // takes no file, as the end of a sentence after it: "is a link", "is a
    // folder", "is not a regular file", or "cannot be written: " and the
    // system's text.
    FILE_HANDLE* OpenToWrite(const char* name, int mode, std::string& fault);
    // Opens for reading a file the program can do without: a file that
    // cannot be found (no waiting lookup), opened, or is larger than it may
    // be gives null and fault the text Open would have stopped on, never the
    // callback or a fatal error. Read errors of a pack follow the rule.
    FILE_HANDLE* OpenOptional(const char* name, int mode, std::string& fault);
    // Closes and deletes the handle in every slot that holds it.
    void Release(FILE_HANDLE* handle);
    // Empties every slot that holds the handle, without closing it: a
    // handle that is being deleted calls this from its destructor.
    void Forget(const FILE_HANDLE* handle);
    void ReleaseAll();

    // The error rule (see the top of this file). Returns after reporting
    // when there is a callback; fatal otherwise.
    void ReportFileError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Main thread: hands an error kept from another thread to the callback.
    void ReportPendingFileError();
    // The calling thread's own hook: while one is set, the errors that
    // thread reports go to it alone, on that thread, in place of the rule
    // above; other threads' errors are not affected. Returns the hook it
    // replaces (null for none).
    static FILE_ERROR_CALLBACK SetThreadErrorCallback(FILE_ERROR_CALLBACK callback);
    bool IsMainThread() const;

    int PathCount() const { return paths.count; }
    FILE_PATH* GetPath(int index) const { return paths[index]; }
    FILE_HANDLE* GetSlot(int index) const { return slots[index]; }

    static constexpr int FIND_PASSES = 10;
    static constexpr float FIND_WAIT_SECONDS = 0.25f;

    FILE_ERROR_CALLBACK FileErrorCallback = nullptr;

    // True once a file that Open could not find or read has stopped the
    // run: its text is on the screen and on stderr until the window is
    // closed, and the run ends as a failure however it ends.
    bool StoppedOnMissingFile() const { return stoppedOnMissingFile; }

private:
    FILE_PATH* FindPass(const char* name);
    std::string WhyNotFound(long long largest);
    long long LargestToOpen(const char* name, int mode, FILE_PATH* path);
    // Open's reading part: the handle, or null with fault the text naming
    // the file and why; refusedAtLookup tells a file the lookup refused
    // from one that changed before it was opened.
    FILE_HANDLE* OpenToRead(const char* name, int mode, bool wait, std::string& fault, bool& refusedAtLookup);
    int TakeFreeSlot(const char* name);
    [[noreturn]] void ShowMissingFileToTheEnd(const char* text);

    bool stoppedOnMissingFile = false;

    ARRAY<FILE_PATH*> paths; // searched in order
    FILE_HANDLE* slots[FILE_HANDLE_SLOTS] = {};
};

extern FILE_SYSTEM FileSystem;

// The file-error hook under its own name: the game installs its on-screen
// message here (the same pointer as FileSystem.FileErrorCallback).
extern FILE_ERROR_CALLBACK& FileErrorCallback;

// Path functions on 256-character names. Every output may be null. The drive
// is the first two characters when the second is ':'; the extension is the
// last part's text from its last '.'; the folder runs up to and including the
// last '/' or '\'; the name is what follows it.
void SplitPath(const char* path, char* drive, char* folder, char* name, char* extension);
void MakePath(char* out, const char* drive, const char* folder, const char* name,
              const char* extension);
// The '.' that starts the last part's extension, or the end of the text.
const char* GetFileExtension(const char* path);
