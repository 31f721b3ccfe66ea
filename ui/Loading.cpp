#include "ui/Loading.h"

#include "core/Memory.h"
#include "ui/MenuController.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/model/EntityBank.h"

namespace {

constexpr int MENU_FONT_FIRST = 32;
constexpr float LOADING_TEXT_RAISE = 34.0f;
// The bar sits on the screen's bottom edge, a little left of centre, and
// grows to its sprite's width plus this much.
constexpr float BAR_BOTTOM = 473.0f;
constexpr float BAR_LEFT_SHIFT = 27.0f;
constexpr float BAR_EXTRA_WIDTH = 56.0f;
constexpr int BAR_VERTICES = 6;

// One textured quad on a 2D layer: its width by progress, and the texture
// revealed in step with it.
void DrawBarSprite(const SPRITE& sprite, float x0, float y0, float progress)
{
    float x1 = x0 + progress * (sprite.width + BAR_EXTRA_WIDTH);
    float y1 = y0 + sprite.height;
    float u0 = sprite.uL, u1 = sprite.uL + progress * (sprite.uR - sprite.uL);
    const VECTOR2 at[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const VECTOR2 uv[4] = {{u0, sprite.vT}, {u1, sprite.vT}, {u1, sprite.vB}, {u0, sprite.vB}};
    static const int Order[BAR_VERTICES] = {0, 1, 3, 1, 2, 3};
    COLOUR_ARGB white(0xFFFFFFFFu);
    PRIM* prim = PRIM::SetVertex(PRIM_TEXTURED_2D, 2);
    prim->SetLayer(LOADING_BAR_LAYER);
    prim->SetTexture(sprite.texture, 0, 0, 0);
    for (int i = 0; i < BAR_VERTICES; ++i) prim->SetVertex2DTex(i, at[Order[i]], white, uv[Order[i]]);
    PRIM::Submit(prim);
}

} // namespace

void LoadModelBank(ENTITY_BANK& bank, const char* file)
{
    bank.Load(file, false);
    bank.Build();
    bank.FreeFileData();
}

namespace {

// Loads the bank and answers how many sprites it holds; a bank of fewer
// than needed is released again, so that no user draws from part of it.
int LoadBank(SPRITE_BANK& bank, const char* file, int needed)
{
    bank.Load(file);
    bank.Init();
    bank.FreeFileData();
    const int held = bank.spriteCount;
    if (held < needed) bank.Release();
    return held;
}

} // namespace

void LoadSpriteBank(SPRITE_BANK& bank, const char* file)
{
    LoadSpriteBankWith(bank, file, 1);
}

void LoadSpriteBankWith(SPRITE_BANK& bank, const char* file, int needed)
{
    const int held = LoadBank(bank, file, needed);
    if (held < needed) FatalError("LoadSpriteBank, Bank %s holds %d sprites, %d needed", file, held, needed);
}

bool LoadOptionalSpriteBank(SPRITE_BANK& bank, const char* file, int needed)
{
    const int held = LoadBank(bank, file, needed);
    if (held >= needed) return true;
    // Loaded again for every level: said once a run.
    WarnOnce(file, "LoadSpriteBank, Bank %s holds %d sprites, %d needed: the game goes on without it\n", file, held,
             needed);
    return false;
}

namespace {

// Loads the font with its glyph advances as their widths; one of fewer
// glyphs than the menus print with is released and fatal, in loader's name.
void LoadFontOfMenuGlyphs(FONT& font, const char* file, const char* loader)
{
    font.Load(file);
    font.Init(FONT_INIT_FIXED_ADVANCE);
    font.FreeFileData();
    if (font.spriteCount < MENU_FONT_GLYPHS) {
        const int held = font.spriteCount;
        font.Release();
        FatalError("%s, Font %s holds %d glyphs, %d needed", loader, file, held, MENU_FONT_GLYPHS);
    }
}

} // namespace

void LoadSystemFont(FONT& font, const char* file)
{
    LoadFontOfMenuGlyphs(font, file, "LoadSystemFont");
}

void LoadMenuFont(GAME_FONT& font, const char* file, int extra, int spacing)
{
    LoadFontOfMenuGlyphs(font, file, "LoadMenuFont");
    font.sprites[0].advance *= 0.5f;
    font.SetMetrics(MENU_FONT_FIRST, extra, spacing);
}

void DrawLoadingPicture(SPRITE_BANK& picture)
{
    RECTANGLE screen;
    screen.Set(0, 0, ScreenWidth, ScreenHeight);
    picture.Draw(0, screen, LOADING_PICTURE_LAYER, COLOUR_ARGB(0xFFFFFFFFu));
}

void DrawLoadingText()
{
    GAME_FONT& font = MenuController.fonts[FONT_60];
    if (font.spriteCount == 0) return;
    CurrentFontSize = 2;
    font.PrintId(VECTOR2(ScreenWidth / 2, ScreenHeight / 2 - LOADING_TEXT_RAISE), LOADING_TEXT_ID,
                 LOADING_PICTURE_LAYER - 1, FONT_ALIGN_CENTRE, COLOUR_ARGB(0xFFFFFFFFu), VECTOR2(1, 1), 0.0f,
                 FONT_NO_CLIP, FONT_NO_CLIP);
}

void DrawLoadingBar(float progress)
{
    SPRITE_BANK& bar = MenuController.loadPictures;
    const SPRITE* first = bar.GetSprite(0);
    if (!first || bar.spriteCount < LOADING_BAR_SPRITES) return;
    float x0 = (ScreenWidth - first->width) / 2 - BAR_LEFT_SHIFT;
    float y0 = BAR_BOTTOM - first->height;
    for (int i = 0; i < LOADING_BAR_SPRITES; ++i) DrawBarSprite(*bar.GetSprite(i), x0, y0, progress);
}
