#pragma once
// The profile facet: private-profile (INI) files as the settings code uses
// them. A file is lines of "[section]" headers and "key=value" entries;
// sections and keys match without case (ASCII), blanks around section
// names, keys and values do not count, and a line starting with ';' is a
// comment. File names go through ResolveDiskPath, so "KESTRIX.ini" finds
// KESTRIX.INI and '\' separators work; a relative name is relative to the
// current folder.
//
// Each file is read and indexed once and kept: reads look the key up in
// memory. A file changed on disk since (another program, a hand edit) is
// read again at its next use, and the writes of ours not yet on disk are
// made again on top of it. Writes change the kept copy only;
// FlushPrivateProfiles (or WritePrivateProfileStringA with only the file
// name) writes each changed file back in one go.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The largest settings file read. The installation's file the content
// generator writes is about 60 KB and a player's copy holds the same keys;
// 4 MiB leaves room for any hand edit while a file of no settings kind (a
// link to a device, a log written over it) is refused before it fills
// memory.
constexpr long long LARGEST_SETTINGS_FILE = 4LL << 20;

// Copies the value of key in section into buffer and returns the number of
// characters copied: at most size - 1, always followed by a terminator (with
// size 0 nothing is written). One pair of matching quotes ("..." or '...')
// around the value is removed. A missing file, section or key copies
// defaultText (null counts as ""). The first of two equal sections or keys
// is the one read.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                                  char* buffer, uint32_t size, const char* file);

// As GetPrivateProfileStringA, in one look-up telling a key that is there
// (true, be its value empty) from a missing file, section or key (false,
// buffer emptied).
bool FindPrivateProfileString(const char* section, const char* key, char* buffer, uint32_t size, const char* file);

// The value of key as an integer: after leading blanks, an optional sign and
// decimal digits, or "0x" and hexadecimal digits, up to the first other
// character (wrapping modulo 2^32). A value without leading digits is 0;
// a missing file, section or key, or an empty value, gives defaultValue.
int32_t GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue, const char* file);

// Sets key in section to value. An existing key keeps its line, spelling and
// spacing: only the value after '=' changes. A missing key is added after the
// last entry of its section; a missing section is added, with the key, at the
// end of the file; a missing file is created. New lines follow the file's own
// line ends (CR LF for a new file). The change reaches the disk at the next
// flush. Returns false, changing nothing, when the file is there but cannot
// be read, cannot be written (its folder missing or not ours, for example)
// or an argument is null; errno then says why.
// With section, key and value all null, writes file's changes back now and
// returns whether it could (true when there was nothing to write; errno
// says why it could not: EFBIG for a text larger than LARGEST_SETTINGS_FILE,
// see FlushPrivateProfiles).
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);

// One write of WritePrivateProfileStrings.
struct PROFILE_WRITE {
    std::string section, key, value;
};
// Makes writes one after the other in file as as many calls of
// WritePrivateProfileStringA would, to the same text and the same pending
// changes, but in one pass over the text for each run of writes that add a
// key not there yet (to a section there or a new one; a repair restoring
// thousands of keys) or write over the value of a key there (a save): such
// a run costs the file's size once, not once per key. A key written twice
// ends a run; a value, key or section name that would not read back as
// written costs what WritePrivateProfileStringA does. No string
// may hold a NUL. Returns false, changing nothing, as
// WritePrivateProfileStringA does when the file takes no write.
bool WritePrivateProfileStrings(const char* file, const std::vector<PROFILE_WRITE>& writes);

// A section as GetPrivateProfileSectionsA lists it.
struct PROFILE_SECTION {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries; // key, value
};
// The file's sections in the order they first appear (one for each name,
// compared without case), each with its key=value entries in file order
// (the first of two equal keys), values without their blanks; none for a
// missing file. One pass over the file.
std::vector<PROFILE_SECTION> GetPrivateProfileSectionsA(const char* file);

// The file's whole text as it is kept (its writes not yet on disk made),
// or nothing for a missing file or one that cannot be read.
std::optional<std::string> GetPrivateProfileText(const char* file);

// Why file, which is there, cannot be read: "is not a regular file", "is a
// folder", "is too large (...)" or "cannot be read: " and the system's
// text; "" when it is missing or was read. A file that cannot be read
// reads as missing and takes no writes. Only a regular file of at most
// LARGEST_SETTINGS_FILE bytes is read; the open never waits (a FIFO).
std::string WhyPrivateProfileUnreadable(const char* file);

// Replaces the kept text of file whole (a repaired file): reads see it at
// once, and the next flush writes it. Writes made after it go on top of it.
// When the file changes on disk before that flush, the new text is dropped
// and the file read as it is then. False, changing nothing, errno saying
// why, as for WritePrivateProfileStringA.
bool SetPrivateProfileText(const char* file, const std::string& text);

// A file whose changes could not be written back, and why (an errno value).
struct PROFILE_WRITE_FAILURE {
    std::string path;
    int error = 0;
    // The size the file would have had when that passes
    // LARGEST_SETTINGS_FILE (error is EFBIG); 0 for any other failure.
    long long tooLarge = 0;
};
// Writes every changed file back: its whole text into a new file beside it,
// flushed to the disk, renamed over the old one, then the folder flushed, so
// that a crash or a full disk leaves either the old file or the new one.
// The new file is ".name.kestrix-new-" and six random letters or digits
// beside the file; those of a write cut off in an earlier run (of exactly
// that form, ours, older than this process) are deleted first. No other
// file beside it is ever deleted, whatever its name ("name.backup").
// Returns the files that could not be written; they stay changed in memory,
// and the old file on disk is left whole.
// A text larger than LARGEST_SETTINGS_FILE is not written at all (EFBIG):
// the reader would refuse that file at every start after, so the one on
// disk, which it reads, stays.
std::vector<PROFILE_WRITE_FAILURE> FlushPrivateProfiles();

// Forgets every kept file, changes not yet written included (tests, the
// fuzz target).
void ForgetPrivateProfiles();

// Between these two, a thread's reads find a file they have found before in
// the batch by the name they give, without looking the name up on disk and
// checking the file for changes again: a settings class reading its many
// keys sees the file as it was at its first read. Batches nest; the
// outermost end ends the batch.
void BeginProfileBatch();
void EndProfileBatch();

} // namespace platform
