#include "core/WindowResources.h"

#include "platform/Menu.h"

#include <cstdio>

using platform::MENU_ITEM;
using platform::MOD_CONTROL;
using platform::VK_F1;

namespace {

// There is no visible menu bar: Ctrl with these keys chooses each command.
const char* const Render = "&View > &Render Mode";
const char* const Display = "&View > &Display Mode";
const char* const View = "&View";

MENU_ITEM Item(const char* popup, const char* text, uint16_t id, bool checked, uint32_t key)
{
    return MENU_ITEM{popup, text, id, checked, key, MOD_CONTROL};
}

MENU_ITEM Separator(const char* popup)
{
    return MENU_ITEM{popup, "", 0, false, 0, 0};
}

} // namespace

int LoadStringA(uint32_t id, char* buffer, int size)
{
    const char* text = id == IDS_TITLE ? "Kestrix" : id == IDS_CLASS_NAME ? "Stonewick" : nullptr;
    if (!text || size <= 0) {
        if (size > 0) buffer[0] = '\0';
        return 0;
    }
    int length = std::snprintf(buffer, size_t(size), "%s", text);
    return length < size ? length : size - 1;
}

platform::MENU* LoadDebugMenu()
{
    return platform::CreateMenu({
        Item("&File", "E&xit", ID_FILE_EXIT, false, 'Q'),
        Item(Render, "Point", ID_RENDER_POINT, false, VK_F1),
        Item(Render, "Line", ID_RENDER_LINE, false, VK_F1 + 1),
        Item(Render, "Solid", ID_RENDER_SOLID, false, VK_F1 + 2),
        Item(Render, "Textured", ID_RENDER_TEXTURED, true, VK_F1 + 3),
        Item(Display, "Off", ID_DISPLAY_OFF, true, VK_F1 + 4),
        Separator(Display),
        Item(Display, "Culling Boxes", ID_DISPLAY_CULLING_BOXES, false, VK_F1 + 5),
        Separator(Display),
        Item(Display, "Collision Spheres", ID_DISPLAY_COLLISION_SPHERES, false, VK_F1 + 6),
        Item(Display, "Collision Bounds ", ID_DISPLAY_COLLISION_BOUNDS, false, VK_F1 + 7),
        Separator(View),
        Item(View, "Lights", ID_VIEW_LIGHTS, false, '1'),
        Item(View, "Cameras", ID_VIEW_CAMERAS, false, '2'),
        Item(View, "Enable Lighting", ID_VIEW_ENABLE_LIGHTING, true, '3'),
        Item(View, "Enable Fog", ID_VIEW_ENABLE_FOG, true, '4'),
        Separator(View),
        Item(View, "Objects", ID_VIEW_OBJECTS, true, '5'),
        Item(View, "User Polygon Lists", ID_VIEW_USER_POLYGON_LISTS, true, '6'),
        Item(View, "Height Maps", ID_VIEW_HEIGHT_MAPS, true, '7'),
        Separator(View),
        Item(View, "Texture Viewer", ID_VIEW_TEXTURE_VIEWER, false, '8'),
        Item(View, "Metric Viewer", ID_VIEW_METRIC_VIEWER, false, '9'),
        Item(View, "Model Viewer", ID_VIEW_MODEL_VIEWER, false, '0'),
        Item(View, "Pathfinder Obsticles", ID_VIEW_PATHFINDER_OBSTACLES, false, 'P'),
        Item("&Help", "&About ...", ID_HELP_ABOUT, false, VK_F1 + 11),
    });
}

const char* AboutTitle()
{
    return "About";
}

const char* AboutText()
{
    return "Kestrix";
}
