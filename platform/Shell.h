#pragma once
// The shell facet: the per-user folder that holds the settings and the saves,
// and the few folder and file operations the engine asks of the shell. Every
// path goes through ResolveDiskPath, so '\' separators and any case work.
#include <cstdint>

namespace platform {

constexpr int MAX_PATH = 260;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;

// Results of SHCreateDirectoryExA besides 0 (created).
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int ERROR_ACCESS_DENIED = 5;
constexpr int ERROR_FILE_EXISTS = 80;      // a file stands where a folder should
constexpr int ERROR_ALREADY_EXISTS = 183;  // the folder was there already

constexpr uint32_t MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr uint32_t MOVEFILE_WRITE_THROUGH = 0x8;

// Writes the per-user folder for folder into path (MAX_PATH characters):
// for CSIDL_LOCAL_APPDATA $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. Returns false, with path "", for any other folder or
// when neither variable gives one. The folder need not exist yet.
bool SHGetFolderPathA(int folder, char* path);

// Creates the folder path and every missing folder above it. Returns 0 when
// it was created, ERROR_ALREADY_EXISTS when it was there already,
// ERROR_FILE_EXISTS when a file has the name, another code when it cannot be
// made (no permission, a file in the way above it).
int SHCreateDirectoryExA(const char* path);

// True when a file or a folder of that name exists.
bool PathFileExistsA(const char* path);

// Deletes a file. False when it is missing or cannot be deleted.
bool DeleteFileA(const char* path);

// Renames from to to. With MOVEFILE_REPLACE_EXISTING an existing to is
// replaced in one step (readers see the old or the new file, never a mix);
// without it an existing to makes the call fail. With MOVEFILE_WRITE_THROUGH
// the call returns only after the file's data and the rename are on disk.
// Both names must lie on the same file system. False on any failure, with
// both files as they were.
bool MoveFileExA(const char* from, const char* to, uint32_t flags);

} // namespace platform
