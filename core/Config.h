#pragma once
// Settings sections: every set of settings is one section of an INI file,
// handled by a class derived from CONFIG. The class reads each of its keys
// with a default in Load and writes them all back in Save. Each file is
// read once and kept in memory; writes change the kept copy, and
// SaveSettingsFiles writes every changed file back once.
//
// Every value is checked as it is read: an empty value, text that is not a
// number, a boolean other than 0 or 1, a number outside the range the
// reader gives (or one too large or too small for its type, or a float that
// is not finite) is not used; the default is, one line on stderr and in the
// log names the file (its real path), the section, the key, the value and
// the value used, and the value used is written back to the shared
// settings file.
#include "platform/Profile.h"

#include <cstdint>
#include <vector>

// The base file name that decides where sections without a file of their
// own live. Must hold its final value before the first section is made: a
// section's path is fixed when it is constructed. The first CONFIG made
// while it is empty fills it with the program's own file name.
extern char IniBasePath[256];

// The largest magnitude a float setting may have unless its reader says
// otherwise: far above any tuning value, far below where sums overflow.
constexpr float SETTINGS_FLOAT_LIMIT = 1.0e6f;
// The smallest value of a setting that must be above zero (a mass, a
// radius, a distance).
constexpr float SETTINGS_POSITIVE_MIN = 1.0e-3f;

// With true, writes change nothing at all: the settings in use came from a
// folder the program must not write (its installation).
void SetSettingsReadOnly(bool readOnly);
bool SettingsReadOnly();
// Writes every settings file changed since it was read. A file that cannot
// be written is named in one log line and on stderr, once for as long as it
// keeps failing the same way; its old content stays whole on disk. A file
// that would grow past LARGEST_SETTINGS_FILE is not written, and its size
// and the bound are said. Returns whether everything was written.
bool SaveSettingsFiles();

// Repairs the settings file file (the per-user copy) from the file from
// (the installation's): lines that are neither blank, a comment (starting
// with ';' or '#'), a "[section]" header nor a "key=value" entry, or that
// hold control bytes (NULs), are dropped; the entries after a damaged line
// that may have taken its section's header with it go back under that
// section when the installation's order of sections names it; then every
// section and key of from that file lacks is taken from from, keeping
// every value file still holds. A file cut off inside its last entry's
// value takes from's value of that key back when that value begins with
// what is left of it; otherwise the value is read as it stands, and a
// typed read that cannot use it takes from's value instead of its own
// default. Before lines are dropped or a value replaced (unless copied or
// the settings are read-only), file's text is kept byte for byte in a new
// file beside it, file's name with ".before-repair" (or "-2" up to "-9"
// after it when a file of other bytes is there: nothing there is written
// over); when no copy can be made the repair is not made and the run's
// settings are read-only. One line on stderr says what was repaired and
// where the old text is kept, naming file unless copied (file is from's
// fresh copy, whose damage CheckInstallationSettings names); a file that
// takes no write is said once besides. The repair
// reaches the disk with SaveSettingsFiles. Returns the number of lines
// dropped, values, sections and keys restored. Sections that hold no key
// do not count.
int RepairSettingsFile(const char* file, const char* from, bool copied = false);

// Checks the installation's settings file from before it is used: damaged
// lines as RepairSettingsFile drops them, a last line without its line end
// (the file cut off), and the sections and keys of expected (what the
// program reads) that it lacks. Says what is wrong in one line on stderr,
// naming from as the installation's file; returns whether it is whole.
bool CheckInstallationSettings(const char* from, const std::vector<platform::PROFILE_SECTION>& expected);

// While one is alive, this thread's settings reads look each file up and
// check it on disk once, not once per key: a class reading its many keys
// sees the file as it was at its first read.
class SETTINGS_BATCH {
public:
    SETTINGS_BATCH();
    ~SETTINGS_BATCH();
    SETTINGS_BATCH(const SETTINGS_BATCH&) = delete;
    SETTINGS_BATCH& operator=(const SETTINGS_BATCH&) = delete;
};

class CONFIG {
public:
    // section: the section's name (up to 67 characters kept). file: a file
    // of the section's own, or null for the shared settings file. Does not
    // load.
    CONFIG(const char* section, const char* file);
    // Virtual so that deleting any settings object through a CONFIG pointer
    // runs its own destructor (the physics section saves in its destructor).
    virtual ~CONFIG() = default;

    // Each settings class reads and writes its own keys; the base has none.
    virtual void Load() {}
    virtual void Save() {}

    const char* GetPath() const { return path; }
    // Why the file, which is there, cannot be read ("is too large (...)",
    // "is a folder", ...); "" when it is missing or was read.
    std::string WhyUnreadable() const { return platform::WhyPrivateProfileUnreadable(path); }
    const char* GetSection() const { return section; }
    // Switches the section the reads and writes that follow go to (a class
    // that spans several sections, or one per level); up to 67 characters.
    void SetSection(const char* name);

    // Typed reads: the key's value, or the default when the file, the
    // section or the key is missing. Each stores the value in field and
    // returns it.
    // Integers and booleans: digits (with sign, or 0x and up to 8 hex
    // digits) and nothing after them but blanks; a boolean is 0 or 1. An
    // integer outside low..high, or too large for 32 bits, gives the default.
    int32_t ReadInt(const char* key, int32_t& field, int32_t defaultValue, int32_t low = INT32_MIN,
                    int32_t high = INT32_MAX);
    bool ReadBool(const char* key, bool& field, bool defaultValue);
    // "%f" text; a value that is empty or does not start with a number
    // leaves field as it was (the default when it was not finite). The decimal point is '.' whatever the locale. A value that is
    // not finite or lies outside low..high gives the default.
    float ReadFloat(const char* key, float& field, float defaultValue, float low = -SETTINGS_FLOAT_LIMIT,
                    float high = SETTINGS_FLOAT_LIMIT);
    // At most 255 characters; buffer must hold 256.
    void ReadString(const char* key, char* buffer, const char* defaultText);

    // Typed writes: create the file, the section and the key when missing,
    // replace the value otherwise, all in the kept copy. A file that cannot
    // be written (its folder missing, read-only or a file, the file itself
    // unreadable) takes no change: that is said once a run on stderr and in
    // the log, with the file and the reason. With the settings read-only
    // nothing is written. A float that is not finite is never written.
    void WriteInt(const char* key, int32_t value);
    void WriteBool(const char* key, bool value);        // 1 or 0
    void WriteFloat(const char* key, float value);      // "%f": six digits after '.'
    void WriteString(const char* key, const char* text);

protected:
    // The installation's value of key, when the per-user file's repair found
    // the file cut off inside key's value and that value is still text; null
    // otherwise. A reader that cannot use text uses it instead of its default.
    const char* InstalledInsteadOfCut(const char* key, const char* text) const;
    // Reports a value read for key that is not used (file, section, key,
    // value, why, and the value used instead), and writes the value used
    // back to the shared settings file.
    void Reject(const char* key, const char* text, const char* why, const char* used);
    // The key's value (at most 255 characters) and whether the key is in
    // the section at all, be its value empty or not.
    bool ReadValue(const char* key, char (&text)[256]) const;
    // From GatherWrites on, the typed writes are kept, to be made together
    // by WriteGathered in one pass over the file (a class writing thousands
    // of keys), with the same text and the same refusal as one by one.
    void GatherWrites();
    void WriteGathered();

    char path[256];     // the INI file of this section
    char section[68];
    bool ownFile = false; // the section lives in a file of its own
    bool gathering = false;
    std::vector<platform::PROFILE_WRITE> gathered;
};

// The "Graphics" section of the shared settings file; it has no keys.
class CONFIG_GFX : public CONFIG {
public:
    CONFIG_GFX();
    void Load() override {}
    void Save() override {}
};

// The "System" section of the shared settings file; it has no keys.
class CONFIG_SYS : public CONFIG {
public:
    CONFIG_SYS();
    void Load() override {}
    void Save() override {}
};
