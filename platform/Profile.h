#pragma once
// The profile facet: private-profile (INI) files as the settings code uses
// them. A file is lines of "[section]" headers and "key=value" entries;
// sections and keys match without case (ASCII), blanks around section
// names, keys and values do not count, and a line starting with ';' is a
// comment. Nothing is cached: every call reads (and a write rewrites) the
// file. File names go through ResolveDiskPath, so "KESTRIX.ini" finds
// KESTRIX.INI and '\' separators work; a relative name is relative to the
// current folder.
#include <cstdint>

namespace platform {

// Copies the value of key in section into buffer and returns the number of
// characters copied: at most size - 1, always followed by a terminator (with
// size 0 nothing is written). One pair of matching quotes ("..." or '...')
// around the value is removed. A missing file, section or key copies
// defaultText (null counts as ""). The first of two equal sections or keys
// is the one read.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                                  char* buffer, uint32_t size, const char* file);

// The value of key as an integer: after leading blanks, an optional sign and
// decimal digits, or "0x" and hexadecimal digits, up to the first other
// character (wrapping modulo 2^32). A value without leading digits is 0;
// a missing file, section or key, or an empty value, gives defaultValue.
int32_t GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue, const char* file);

// Sets key in section to value. An existing key keeps its line, spelling and
// spacing: only the value after '=' changes. A missing key is added after the
// last entry of its section; a missing section is added, with the key, at the
// end of the file; a missing file is created. New lines follow the file's own
// line ends (CR LF for a new file). The file is replaced in one step, so a
// failed write leaves the old one whole. Returns false, changing nothing, when
// the file is there but cannot be read, cannot be written (its folder
// missing, for example) or an argument is null.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);

} // namespace platform
