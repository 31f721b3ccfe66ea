#pragma once
// A window's menu as a model of our own: the items with their command
// identifiers, texts and check marks, and a keyboard shortcut for each
// command (there is no visible menu bar, so the keys are the way in).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Check-mark flags of CheckMenuItem and GetMenuState.
constexpr uint32_t MF_UNCHECKED = 0x0;
constexpr uint32_t MF_CHECKED = 0x8;
constexpr uint32_t MENU_ITEM_MISSING = 0xFFFFFFFF;

// Virtual-key codes of the shortcut keys: letters and digits are their
// upper-case ASCII codes.
constexpr uint32_t VK_F1 = 0x70; // VK_F1 + n is F(n + 1), up to F12
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_F12 = 0x7B;

// Modifier bits of a shortcut (and of a key message's lparam).
constexpr uint32_t MOD_ALT = 0x1;
constexpr uint32_t MOD_CONTROL = 0x2;
constexpr uint32_t MOD_SHIFT = 0x4;

struct MENU_ITEM {
    std::string popup;      // the sub-menu holding it, e.g. "&View > &Render Mode"
    std::string text;       // "" for a separator line
    uint16_t id = 0;        // the WM_COMMAND identifier; 0 for a separator
    bool checked = false;
    uint32_t key = 0;       // shortcut virtual key; 0 for none
    uint32_t modifiers = 0; // MOD_* bits that must be held with the key
};

struct MENU;

// A menu holding items in order. DestroyMenu(null) is ignored.
MENU* CreateMenu(const std::vector<MENU_ITEM>& items);
void DestroyMenu(MENU* menu);

// Sets (MF_CHECKED) or clears (MF_UNCHECKED) the mark of the item with the
// identifier. Returns its previous state, or MENU_ITEM_MISSING.
uint32_t CheckMenuItem(MENU* menu, uint16_t id, uint32_t check);
// MF_CHECKED or MF_UNCHECKED for the item, or MENU_ITEM_MISSING.
uint32_t GetMenuState(const MENU* menu, uint16_t id);

// The identifier of the command whose shortcut is key with exactly these
// modifiers, or 0.
uint16_t FindMenuShortcut(const MENU* menu, uint32_t key, uint32_t modifiers);

const std::vector<MENU_ITEM>& GetMenuItems(const MENU* menu);

} // namespace platform
