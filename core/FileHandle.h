#pragma once
// Open files handed out by FileSystem: a disk file or a file in memory.
//
// FILE_SYSTEM::Open puts every handle in one of its 40 slots; give it back
// with FILE_SYSTEM::Release (or the handle's Release, for memory handles),
// or delete it: a deleted handle closes itself and frees its slot.
// Disk errors follow the file error rule (FileSystem.h): with a callback
// installed the operation reports the error and returns its short result,
// without one the error is fatal.
#include <cstdio>
#include <string>

// Open modes, a bit set given to FILE_SYSTEM::Open.
enum : int {
    FILE_MODE_READ = 1,          // mode & 3 == 1 (anything but 2 reads)
    FILE_MODE_WRITE = 2,         // mode & 3 == 2
    FILE_MODE_TEXT = 1 << 2,     // (mode >> 2) & 3 == 1: text mode for disk files
    FILE_MODE_MEMORY = 0x20,     // mode & 0x30 == 0x20: a memory handle
    FILE_MODE_USER_BLOCK = 0x40, // read from the caller's block (the name is the block)
    // Read in pieces while it plays, never whole: a disk file is held to
    // LARGEST_STREAMED_FILE rather than its kind's bound (FileKinds.h).
    FILE_MODE_STREAMED = 0x80,
};

inline bool IsWriteMode(int mode) { return (mode & 3) == 2; }
inline bool IsTextMode(int mode) { return ((mode >> 2) & 3) == 1; }
inline bool IsMemoryMode(int mode) { return (mode & 0x30) == 0x20; }
inline bool IsStreamedMode(int mode) { return (mode & FILE_MODE_STREAMED) != 0; }

class FILE_HANDLE {
public:
    FILE_HANDLE() = default;
    // Frees the slot that holds this handle, so the file system never
    // deletes it a second time.
    virtual ~FILE_HANDLE();
    FILE_HANDLE(const FILE_HANDLE&) = delete;
    FILE_HANDLE& operator=(const FILE_HANDLE&) = delete;

    virtual void Close() {}
    virtual bool Open(const char* name, int mode) { (void)name; (void)mode; return false; }
    // origin 0 from the start, 1 from the current position, 2 from the end.
    virtual void Seek(int offset, int origin) { (void)offset; (void)origin; }
    virtual int Tell() { return 0; }
    virtual int Read(void* buffer, int n) { (void)buffer; (void)n; return 0; }
    virtual int Write(const void* buffer, int n) { (void)buffer; (void)n; return 0; }
    // Writes zero bytes until the position is a multiple of n.
    virtual void PadTo(int n);
    // Gives the handle back to FileSystem, which closes and deletes it.
    virtual void Release();

    int size = 0; // length of the file, set by Open
};

class FILE_HANDLE_DISK : public FILE_HANDLE {
public:
    ~FILE_HANDLE_DISK() override;

    // Release closes the stream.
    void Close() override;
    // The name is upper-cased and found without case on disk; mode as
    // FILE_SYSTEM::Open. False when the file cannot be opened (for reading:
    // or is not a regular file, or is larger than its kind can be,
    // LargestFileOfKind); OpenFault then says why. Opening for reading
    // never waits (a FIFO, a device).
    bool Open(const char* name, int mode) override;
    // Open's two steps: the disk path of a name, and opening it. A file to
    // read is measured on the descriptor opened, against largest (at most
    // what 32-bit positions address): a file put in the name's place since
    // it was looked up is held to the same bound.
    static std::string DiskPath(const char* name);
    bool OpenDiskPath(const std::string& path, int mode, long long largest);
    void Seek(int offset, int origin) override;
    int Tell() override;       // -1 after a reported error
    int Read(void* buffer, int n) override;
    int Write(const void* buffer, int n) override;
    // Closes the stream but keeps the handle in its slot: only
    // FILE_SYSTEM::Release frees the slot.
    void Release() override;

    bool IsOpen() const { return stream != nullptr; }
    // Why the last open failed, as the end of a sentence after the file's
    // name ("is a folder", "cannot be read: Permission denied"...).
    const std::string& OpenFault() const { return openFault; }

private:
    std::FILE* stream = nullptr;
    std::string openFault;
};

class FILE_HANDLE_MEM : public FILE_HANDLE {
public:
    ~FILE_HANDLE_MEM() override;

    // Frees the data unless borrowed; size and position become 0.
    void Close() override;
    // Succeeds and reads nothing: FILE_SYSTEM::Open sets the content.
    bool Open(const char* name, int mode) override { (void)name; (void)mode; return true; }
    // Origin 2 counts the offset back from the end (size - offset); the
    // position is then held within 0..size.
    void Seek(int offset, int origin) override;
    int Tell() override { return position; }
    int Read(void* buffer, int n) override;
    // Grows size, and capacity to twice what is needed, when writing past the end.
    int Write(const void* buffer, int n) override;

    int position = 0;
    int capacity = 0;
    unsigned char* data = nullptr;
    bool borrowed = false; // data belongs to the caller
};
