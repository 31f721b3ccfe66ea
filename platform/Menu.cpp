#include "platform/Menu.h"

namespace platform {

struct MENU {
    std::vector<MENU_ITEM> items;

    MENU_ITEM* Find(uint16_t id)
    {
        if (id == 0) return nullptr;
        for (MENU_ITEM& item : items)
            if (item.id == id) return &item;
        return nullptr;
    }
};

MENU* CreateMenu(const std::vector<MENU_ITEM>& items)
{
    return new MENU{items};
}

void DestroyMenu(MENU* menu)
{
    delete menu;
}

uint32_t CheckMenuItem(MENU* menu, uint16_t id, uint32_t check)
{
    MENU_ITEM* item = menu ? menu->Find(id) : nullptr;
    if (!item) return MENU_ITEM_MISSING;
    uint32_t previous = item->checked ? MF_CHECKED : MF_UNCHECKED;
    item->checked = (check & MF_CHECKED) != 0;
    return previous;
}

uint32_t GetMenuState(const MENU* menu, uint16_t id)
{
    MENU_ITEM* item = menu ? const_cast<MENU*>(menu)->Find(id) : nullptr;
    if (!item) return MENU_ITEM_MISSING;
    return item->checked ? MF_CHECKED : MF_UNCHECKED;
}

uint16_t FindMenuShortcut(const MENU* menu, uint32_t key, uint32_t modifiers)
{
    if (!menu || key == 0) return 0;
    for (const MENU_ITEM& item : menu->items)
        if (item.id != 0 && item.key == key && item.modifiers == modifiers) return item.id;
    return 0;
}

const std::vector<MENU_ITEM>& GetMenuItems(const MENU* menu)
{
    return menu->items;
}

} // namespace platform
