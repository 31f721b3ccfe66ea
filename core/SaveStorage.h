#pragma once
// Save storage: the game's progress in one file in the per-user folder, a
// 32-bit little-endian sum of the data bytes followed by the data. The
// engine knows nothing of the content. Results are small codes, never
// exceptions (a disk error without a file-error callback is still fatal,
// through the file system).
#include <cstdint>
#include <string>

class FILE_HANDLE;

enum : int {
    SAVE_DONE = 0,
    SAVE_NO_NAME = 1,   // Check called with no name
    SAVE_FAILED = 2,    // missing file, wrong size, short read or write, wrong checksum
    SAVE_NO_FILE = 3,   // Check: no save file
    SAVE_UNREADABLE = 4, // Check: something is there under the save's name that cannot be read
    SAVE_PRESENT = 11,  // Check: a save file is there
};

class SAVE_STORAGE {
public:
    // The folder: the per-user folder + "\\" + publisher + "\\" + product +
    // "\\". Without a per-user folder there is none (HasFolder is false):
    // nothing is read or written, Check finds no file, Load, Save and
    // CreateFolder fail, Delete has nothing to do. The two texts are kept
    // and not read.
    void Init(const char* saveName, const char* publisher, const char* product, const char* title,
              const char* text1, const char* text2);
    void InitDefaults();

    // SAVE_NO_NAME for a null name, else SAVE_PRESENT when the stored save
    // name's file exists and may be read (whatever name was passed),
    // SAVE_UNREADABLE when something stands under that name that cannot be
    // read (a file closed to this user, a folder, a link loop: GetUnreadable
    // says which and why), else SAVE_NO_FILE. out1 and out2, where given, end
    // as 0 (-1 after SAVE_NO_NAME). size is unused.
    int Check(const char* name, int size, int* out1, int* out2);
    // After Check returned SAVE_UNREADABLE, or Load SAVE_FAILED: the save's
    // name on disk and why it cannot be read or loaded, "<path> (<reason>)";
    // empty after any other result.
    const char* GetUnreadable() const { return unreadable; }
    // Reads folder\name into data. SAVE_DONE only when the file is exactly
    // length + 4 bytes, both reads are complete and the sum matches ("  Checksum
    // Error\n" is logged when not); GetUnreadable says why not. After
    // SAVE_FAILED data may hold partly read bytes and must not be used.
    int Load(const char* name, void* data, int length);
    // As above; without the checksum test when withChecksum is false.
    int Load(const char* name, void* data, int length, bool withChecksum);
    // Writes folder\name, creating the folder when missing. The old file is
    // replaced only once the new one is completely on disk: a failed or
    // interrupted save leaves it as it was. A file there that cannot be read
    // is never written over: it may be the only copy of the player's
    // progress. The new file is made afresh beside it under a name no copy
    // of the player's has (".NAME.kestrix-new"); only a regular file of the
    // player's own left there (by a save cut off) is removed first, and
    // anything else there (a link, a folder, a FIFO, another user's file)
    // stops the save and is named. No other file beside the save is ever
    // touched. SAVE_DONE or SAVE_FAILED; a failure is also said on stderr,
    // with the file and the reason taken where it failed (a disk error also
    // follows the file error rule).
    int Save(const char* name, const void* data, int length);
    // As above; a 0 is stored in place of the sum when withChecksum is false.
    int Save(const char* name, const void* data, int length, bool withChecksum);
    // SAVE_DONE when the folder exists or was made (with its parents); a
    // failure is also said on stderr.
    int CreateFolder();
    // Deletes the file Check, Load and Save take for folder\name (its
    // DiskName), and no other: SAVE_DONE when it is gone or was not there,
    // SAVE_FAILED when it is still there.
    int Delete(const char* name);
    void Update(int flags) { (void)flags; }
    void Shutdown() {}

    // Whether there is a per-user folder to keep the save in.
    bool HasFolder() const { return folder[0] != '\0'; }
    const char* GetFolder() const { return folder; }
    const char* GetSaveName() const { return saveName; }
    const char* GetTitle() const { return title; }
    // Where folder\name is on disk.
    std::string DiskName(const char* name) const;

private:
    void KeepUnreadable(const std::string& diskName, const std::string& reason);

    FILE_HANDLE* handle = nullptr; // the file being read or written; null between operations
    char text1[16] = "";
    char text2[16] = "";
    char saveName[32] = "";
    char folder[512] = "";
    char title[64] = "";
    char unreadable[640] = "";
};

extern SAVE_STORAGE SaveStorage;
