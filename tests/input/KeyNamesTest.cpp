#include "input/KeyNames.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

const char* const Names[147] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "ABNT_C1", "ABNT_C2", "+", "'", "APPS", "AT", "AX",
    "B", "BACK", "\\", "C", "CALCULATOR", "CAPITAL", ":", ",", "CONVERT", "D", "DECIMAL", "DEL", "DIVIDE",
    "DOWN", "E", "END", "=", "ESC", "F", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11",
    "F12", "F13", "F14", "F15", "G", "GRAVE", "H", "HOME", "I", "INSERT", "J", "K", "KANA", "KANJI", "L",
    "LBRACKET", "LCTRL", "LEFT", "LMENU", "LSHIFT", "LWIN", "M", "MAIL", "MEDIASELECT", "MEDIASTOP", "MINUS",
    "MULTIPLY", "MUTE", "MYCOMPUTER", "N", "NEXT", "NEXTTRACK", "NOCONVERT", "NUMLOCK", "NUMPAD0", "NUMPAD1",
    "NUMPAD2", "NUMPAD3", "NUMPAD4", "NUMPAD5", "NUMPAD6", "NUMPAD7", "NUMPAD8", "NUMPAD9", "NUMPADCOMMA",
    "NUMPADENTER", "NUMPADEQUALS", "O", "OEM_102", "P", "PAUSE", ".", "PLAYPAUSE", "POWER", "PREVTRACK",
    "PRIOR", "Q", "R", "RBRACKET", "RCONTROL", "RETURN", "RIGHT", "RMENU", "RSHIFT", "RWIN", "S", "SCROLL", ";",
    "/", "SLEEP", "SPACE", "STOP", "-", "SYSRQ", "T", "TAB", "U", "UNDERLINE", "UNLABELED", "UP", "V",
    "VOLUMEDOWN", "VOLUMEUP", "W", "WAKE", "WEBBACK", "WEBFAVORITES", "WEBFORWARD", "WEBHOME", "WEBREFRESH",
    "WEBSEARCH", "WEBSTOP", "X", "Y", "YEN", "Z", "LALT", "RALT", "NOT FOUND"};

// The codes up to 0x58 are set-1 scan codes, which Linux's key numbers
// follow: an outside check of the table's codes.
const struct {
    const char* name;
    int code;
} LinuxKeys[] = {
    {"ESC", KEY_ESC}, {"1", KEY_1}, {"2", KEY_2}, {"3", KEY_3}, {"4", KEY_4}, {"5", KEY_5}, {"6", KEY_6},
    {"7", KEY_7}, {"8", KEY_8}, {"9", KEY_9}, {"0", KEY_0}, {"MINUS", KEY_MINUS}, {"=", KEY_EQUAL},
    {"BACK", KEY_BACKSPACE}, {"TAB", KEY_TAB}, {"Q", KEY_Q}, {"W", KEY_W}, {"E", KEY_E}, {"R", KEY_R},
    {"T", KEY_T}, {"Y", KEY_Y}, {"U", KEY_U}, {"I", KEY_I}, {"O", KEY_O}, {"P", KEY_P},
    {"LBRACKET", KEY_LEFTBRACE}, {"RBRACKET", KEY_RIGHTBRACE}, {"RETURN", KEY_ENTER}, {"LCTRL", KEY_LEFTCTRL},
    {"A", KEY_A}, {"S", KEY_S}, {"D", KEY_D}, {"F", KEY_F}, {"G", KEY_G}, {"H", KEY_H}, {"J", KEY_J},
    {"K", KEY_K}, {"L", KEY_L}, {";", KEY_SEMICOLON}, {"'", KEY_APOSTROPHE}, {"GRAVE", KEY_GRAVE},
    {"LSHIFT", KEY_LEFTSHIFT}, {"\\", KEY_BACKSLASH}, {"Z", KEY_Z}, {"X", KEY_X}, {"C", KEY_C}, {"V", KEY_V},
    {"B", KEY_B}, {"N", KEY_N}, {"M", KEY_M}, {",", KEY_COMMA}, {".", KEY_DOT}, {"/", KEY_SLASH},
    {"RSHIFT", KEY_RIGHTSHIFT}, {"MULTIPLY", KEY_KPASTERISK}, {"LMENU", KEY_LEFTALT}, {"SPACE", KEY_SPACE},
    {"CAPITAL", KEY_CAPSLOCK}, {"F1", KEY_F1}, {"F2", KEY_F2}, {"F3", KEY_F3}, {"F4", KEY_F4}, {"F5", KEY_F5},
    {"F6", KEY_F6}, {"F7", KEY_F7}, {"F8", KEY_F8}, {"F9", KEY_F9}, {"F10", KEY_F10}, {"NUMLOCK", KEY_NUMLOCK},
    {"SCROLL", KEY_SCROLLLOCK}, {"NUMPAD7", KEY_KP7}, {"NUMPAD8", KEY_KP8}, {"NUMPAD9", KEY_KP9},
    {"-", KEY_KPMINUS}, {"NUMPAD4", KEY_KP4}, {"NUMPAD5", KEY_KP5}, {"NUMPAD6", KEY_KP6}, {"+", KEY_KPPLUS},
    {"NUMPAD1", KEY_KP1}, {"NUMPAD2", KEY_KP2}, {"NUMPAD3", KEY_KP3}, {"NUMPAD0", KEY_KP0},
    {"DECIMAL", KEY_KPDOT}, {"OEM_102", KEY_102ND}, {"F11", KEY_F11}, {"F12", KEY_F12},
};

} // namespace

TEST(KeyNames, TableHoldsEveryNameInOrderEndingWithTheTerminator)
{
    for (int i = 0; i < 147; ++i) {
        EXPECT_STREQ(KeyNames[i].name, Names[i]) << "row " << i;
        // Zero-padded: nothing after the terminating zero.
        size_t length = std::strlen(KeyNames[i].name);
        for (size_t j = length; j < sizeof(KeyNames[i].name); ++j) EXPECT_EQ(KeyNames[i].name[j], 0);
        EXPECT_EQ(KeyNames[i].code == 0, i == 146) << "row " << i;
    }
}

TEST(KeyNames, EveryRowIsFoundByItsCodeExceptTheLaterAltRows)
{
    std::set<int> seen;
    for (int i = 0; i < 146; ++i) {
        int code = KeyNames[i].code;
        bool first = seen.insert(code).second;
        EXPECT_EQ(first, i < 144) << KeyNames[i].name;
        if (first) {
            EXPECT_STREQ(GetKeyName(code), KeyNames[i].name);
        }
    }
}

TEST(KeyNames, CodesBelow0x59AgreeWithLinuxKeyNumbers)
{
    int checked = 0;
    for (const auto& key : LinuxKeys) {
        for (int i = 0; i < 146; ++i) {
            if (std::string(KeyNames[i].name) != key.name) continue;
            EXPECT_EQ(KeyNames[i].code, key.code) << key.name;
            ++checked;
        }
    }
    EXPECT_EQ(checked, int(sizeof(LinuxKeys) / sizeof(LinuxKeys[0])));
}

TEST(KeyNames, FirstMatchLowByteAndNotFound)
{
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0x01, "ESC"},        {0x39, "SPACE"},     {0x2B, "\\"},         {0x9D, "RCONTROL"}, {0x1D, "LCTRL"},
        {0x38, "LMENU"},      {0xB8, "RMENU"},     {0x00, "NOT FOUND"},  {0x54, "NOT FOUND"}, {0xFF, "NOT FOUND"},
        {0x101, "ESC"},       {0x154, "NOT FOUND"}, {-255, "ESC"},       {0x7FFFFF39, "SPACE"},
        {0x100, "NOT FOUND"},
    };
    for (const auto& c : cases) EXPECT_STREQ(GetKeyName(c.code), c.name) << c.code;
}
