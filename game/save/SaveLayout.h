#pragma once
// The byte layout of the save content (the checksum word the save storage
// puts ahead of it is not counted): little-endian, floats in IEEE single
// precision. Files written by earlier builds follow it, so it never moves.
constexpr int SAVE_CONTENT_BYTES = 70624;

constexpr int SAVE_VERSION_AT = 0;
constexpr int SAVE_MUSIC_VOLUME_AT = 4;
constexpr int SAVE_EFFECTS_VOLUME_AT = 8;
constexpr int SAVE_OPTION3_AT = 12;
constexpr int SAVE_OPTION4_AT = 16;
constexpr int SAVE_WEAPONS_AT = 20; // one byte, then 3 of padding
constexpr int SAVE_PROFILES_AT = 24; // profile n at 24 + 1900 n
constexpr int SAVE_RECORDS_AT = 7624; // [type][theme][level][place], 16 bytes each
constexpr int SAVE_BESTS_AT = 69832;  // [class][theme][level], 16 bytes each; one class
constexpr int SAVE_RESERVED_AT = 70600; // 24 bytes, ignored on load
constexpr int SAVE_ENTRY_BYTES = 16;    // time, then a 12-byte name

// Within a profile.
constexpr int PROFILE_NAME_AT = 0;
constexpr int PROFILE_PLANETS_AT = 22;
constexpr int PROFILE_ARCADE_AT = 30;
constexpr int PROFILE_BONUS_AT = 94;
constexpr int PROFILE_CAREER_AT = 95;  // then one byte of padding
constexpr int PROFILE_BEST_TIMES_AT = 144;
constexpr int PROFILE_PARTS_AT = 336;
constexpr int PROFILE_ATTRIBUTES_AT = 356;
constexpr int PROFILE_RESERVED_TABLE_AT = 380;
constexpr int PROFILE_RESERVED_AT = 700;
constexpr int PROFILE_CLASS_AT = 704;
constexpr int PROFILE_CREDITS_AT = 708;
constexpr int PROFILE_ARCADE_COLUMN_AT = 712;
constexpr int PROFILE_ARCADE_ROW_AT = 716;
constexpr int PROFILE_PACKED_SPECIALS_AT = 720; // 600 bytes
// 48 records of 12 bytes: byte count, bit count and a data address that
// means nothing on disk (written as 0); loading ignores them.
constexpr int PROFILE_BIT_ARRAYS_AT = 1320;
constexpr int PROFILE_BIT_ARRAY_BYTES = 12;
constexpr int PROFILE_SPECIALS_COLLECTED_AT = 1896;
