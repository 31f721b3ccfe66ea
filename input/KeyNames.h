#pragma once
// Short upper-case names of key codes, for showing key bindings. The same
// text on every system and in every language.
#include <cstdint>

struct KEY_NAME {
    uint8_t code;
    char name[30];
};
static_assert(sizeof(KEY_NAME) == 31);

// 147 rows; the last, code 0, is "NOT FOUND".
extern const KEY_NAME KeyNames[147];

// The name of the low 8 bits of code: the first row with that code, else
// "NOT FOUND". The text is the table's; never change or free it.
const char* GetKeyName(int code);
