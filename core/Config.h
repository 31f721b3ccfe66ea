#pragma once
// Settings sections: every set of settings is one section of an INI file,
// handled by a class derived from CONFIG. The class reads each of its keys
// with a default in Load and writes them all back in Save; nothing is
// cached, every read and write goes to the file at once.
#include <cstdint>

// The base file name that decides where sections without a file of their
// own live. Must hold its final value before the first section is made: a
// section's path is fixed when it is constructed. The first CONFIG made
// while it is empty fills it with the program's own file name.
extern char IniBasePath[256];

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
    const char* GetSection() const { return section; }
    // Switches the section the reads and writes that follow go to (a class
    // that spans several sections, or one per level); up to 67 characters.
    void SetSection(const char* name);

    // Typed reads: the key's value, or the default when the file, the
    // section or the key is missing. Each stores the value in field and
    // returns it.
    // Integers and booleans: leading digits (with sign, or 0x and hex
    // digits), else 0; a boolean is true for any non-zero value.
    int32_t ReadInt(const char* key, int32_t& field, int32_t defaultValue);
    bool ReadBool(const char* key, bool& field, bool defaultValue);
    // "%f" text; a value that does not start with a number leaves field as
    // it was. The decimal point is '.' whatever the locale.
    float ReadFloat(const char* key, float& field, float defaultValue);
    // At most 255 characters; buffer must hold 256.
    void ReadString(const char* key, char* buffer, const char* defaultText);

    // Typed writes: create the file, the section and the key when missing,
    // replace the value otherwise. A file that cannot be written (its
    // folder missing) is skipped without a word.
    void WriteInt(const char* key, int32_t value);
    void WriteBool(const char* key, bool value);        // 1 or 0
    void WriteFloat(const char* key, float value);      // "%f": six digits after '.'
    void WriteString(const char* key, const char* text);

protected:
    char path[256];     // the INI file of this section
    char section[68];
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
