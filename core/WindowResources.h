#pragma once
// The application window's resources: its strings, the debug menu bar with
// the keys that reach its commands, and the About box's text.
#include <cstdint>

namespace platform { struct MENU; }

constexpr uint32_t IDS_TITLE = 103;       // "Kestrix"
constexpr uint32_t IDS_CLASS_NAME = 109;  // "Stonewick"
constexpr uint32_t IDR_DEBUG_MENU = 109;
constexpr uint32_t IDD_ABOUT = 103;

// Debug menu commands.
constexpr uint16_t ID_HELP_ABOUT = 104;
constexpr uint16_t ID_FILE_EXIT = 105;
constexpr uint16_t ID_RENDER_POINT = 32772;
constexpr uint16_t ID_RENDER_LINE = 32773;
constexpr uint16_t ID_RENDER_SOLID = 32774;
constexpr uint16_t ID_RENDER_TEXTURED = 32775;
constexpr uint16_t ID_VIEW_LIGHTS = 32777;
constexpr uint16_t ID_VIEW_CAMERAS = 32778;
constexpr uint16_t ID_VIEW_ENABLE_LIGHTING = 32779;
constexpr uint16_t ID_DISPLAY_OFF = 32786;
constexpr uint16_t ID_DISPLAY_CULLING_BOXES = 32787;
constexpr uint16_t ID_VIEW_OBJECTS = 32791;
constexpr uint16_t ID_VIEW_USER_POLYGON_LISTS = 32792;
constexpr uint16_t ID_VIEW_HEIGHT_MAPS = 32793;
constexpr uint16_t ID_VIEW_TEXTURE_VIEWER = 32794;
constexpr uint16_t ID_VIEW_MODEL_VIEWER = 32811;
constexpr uint16_t ID_VIEW_PATHFINDER_OBSTACLES = 32812;
constexpr uint16_t ID_DISPLAY_COLLISION_SPHERES = 32813;
constexpr uint16_t ID_DISPLAY_COLLISION_BOUNDS = 32814;
constexpr uint16_t ID_VIEW_ENABLE_FOG = 32815;
constexpr uint16_t ID_VIEW_METRIC_VIEWER = 32816;

// Copies string id into buffer (at most size - 1 characters) and returns its
// length; 0 for an unknown id.
int LoadStringA(uint32_t id, char* buffer, int size);

// A new copy of the debug menu bar with its start check marks; the caller
// destroys it with platform::DestroyMenu.
platform::MENU* LoadDebugMenu();

// The About box: its title and its one line of text.
const char* AboutTitle();
const char* AboutText();
