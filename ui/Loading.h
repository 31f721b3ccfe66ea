#pragma once
// What the two loading screens share: loading a bank in one go, the menu
// fonts' set-up, and the picture, text and progress bar they draw.
#include <cstdint>

class ENTITY_BANK;
class SPRITE_BANK;
class FONT;
class GAME_FONT;

// The loading text (language table), in the big font.
constexpr int LOADING_TEXT_ID = 28;
constexpr int LOADING_PICTURE_LAYER = 15;
constexpr int LOADING_BAR_LAYER = 14;
// The bar's two sprites in "Menus\\Load.spr".
constexpr int LOADING_BAR_SPRITES = 2;

// Load, build and drop the file image.
void LoadModelBank(ENTITY_BANK& bank, const char* file);
// Load, make the textures and drop the file image. A bank without a sprite
// (an empty or zeroed file) is fatal, naming the bank.
void LoadSpriteBank(SPRITE_BANK& bank, const char* file);
// The same for a bank whose sprites from 0 to needed - 1 its users take:
// a bank with fewer is fatal, naming the bank.
void LoadSpriteBankWith(SPRITE_BANK& bank, const char* file, int needed);
// The same for a bank the game can do without: one with fewer sprites is
// released again and named once a run on stderr; false then.
bool LoadOptionalSpriteBank(SPRITE_BANK& bank, const char* file, int needed);

// The glyphs every menu font holds: the characters ' ' to 'z' that the
// numbers, the clock and the headings are printed with.
constexpr int MENU_FONT_GLYPHS = 'z' - ' ' + 1;
// A menu font: glyph advances as their widths, the space half as wide as
// its glyph, then the metrics. A font of fewer than MENU_FONT_GLYPHS glyphs
// is fatal, naming the file.
void LoadMenuFont(GAME_FONT& font, const char* file, int extra, int spacing);
// The system font (error messages, small running text): glyph advances as
// their widths. Fewer than MENU_FONT_GLYPHS glyphs is fatal, naming the
// file, as for the menu fonts.
void LoadSystemFont(FONT& font, const char* file);

// The picture's sprite 0 over the whole screen.
void DrawLoadingPicture(SPRITE_BANK& picture);
// The loading text in the big font, above the screen's middle.
void DrawLoadingText();
// The two bar sprites of "Menus\\Load.spr" revealed from the left by
// progress (0..1).
void DrawLoadingBar(float progress);
