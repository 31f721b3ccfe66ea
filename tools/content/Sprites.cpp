// The sprite banks: menu art, loading pictures, the HUD overlays, the
// environment and specular maps, backgrounds, part skins, flares and effect
// sprites, all drawn from shapes, gradients and noise.
#include "Content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace content {
namespace {

using fixtures::RGBA_IMAGE;
using fixtures::SPRITE_IMAGE;

std::vector<uint8_t> Bank(const std::vector<SPRITE_IMAGE>& images, int maxSide)
{
    return fixtures::SpriteBankFile(fixtures::PackSprites(images, maxSide));
}

// Theme colours: sky top, sky bottom, accent.
struct THEME_COLOURS {
    uint32_t top, bottom, accent;
};
const THEME_COLOURS ThemeColours[] = {
    {0xFF2A5C8A, 0xFF9CC7E8, 0xFFE0C060}, {0xFF8A4A20, 0xFFE8B080, 0xFF60A0E0}, {0xFF404048, 0xFFB08060, 0xFFFF8020},
    {0xFF05051A, 0xFF303070, 0xFFC0C0FF}, {0xFF1A4A20, 0xFF80C070, 0xFFF0E040}, {0xFF300800, 0xFFE04010, 0xFFFFD040},
    {0xFF80A0E0, 0xFFF0F0FF, 0xFFFFE0A0}, {0xFF301040, 0xFF9070C0, 0xFF60FFD0}, {0xFF203040, 0xFF7090A0, 0xFFFF6060},
    {0xFF302020, 0xFFA08070, 0xFF60FF60}, {0xFF202020, 0xFF808080, 0xFFFFFFFF},
};

RGBA_IMAGE Panel(int w, int h, uint32_t top, uint32_t bottom, uint32_t edge)
{
    RGBA_IMAGE image = Gradient(w, h, top, bottom);
    Frame(image, std::max(1, std::min(w, h) / 16), edge);
    return image;
}

RGBA_IMAGE Arrow(int size, int direction, uint32_t argb)
{
    RGBA_IMAGE image = RGBA_IMAGE::Filled(size, size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // A triangle pointing right, turned by direction quarter turns.
            int u = x, v = y;
            if (direction == 1) u = size - 1 - x;
            if (direction == 2) { u = y; v = x; }
            if (direction == 3) { u = size - 1 - y; v = x; }
            double half = double(u) / 2.0;
            if (std::abs(v - size / 2.0 + 0.5) <= size / 2.0 - half) image.At(x, y) = argb;
        }
    return image;
}

RGBA_IMAGE Picture(int w, int h, const THEME_COLOURS& colours, RANDOM& random, const std::string& caption)
{
    RGBA_IMAGE image = Gradient(w, h, colours.top, colours.bottom);
    AddNoise(image, random, 0.15, 16);
    // Hills along the bottom, a sun and the caption.
    for (int x = 0; x < w; ++x) {
        double ground = h * (0.72 + 0.08 * std::sin(x * 0.03 + random.Unit()) * 0.2 + 0.06 * std::sin(x * 0.011));
        for (int y = int(ground); y < h; ++y) image.At(x, y) = Mix(colours.bottom, 0xFF000000, 0.6);
    }
    FillCircle(image, w * 0.75, h * 0.3, h * 0.12, colours.accent);
    if (!caption.empty()) DrawText(image, caption, 3, w / 2, h / 2 - 18, 0xFFFFFFFF, true);
    return image;
}

// The menu bank: what each index is drawn as. Indices the screens stretch
// (bands, strips, panels) are small gradients; arrows, pips and markers are
// shapes.
std::vector<SPRITE_IMAGE> MenuSprites(RANDOM& random)
{
    std::vector<SPRITE_IMAGE> sprites;
    for (int i = 0; i < 67; ++i) {
        RGBA_IMAGE image;
        switch (i) {
        case 0: image = Panel(240, 60, 0xFF4060A0, 0xFF102040, 0xFFFFFFFF); DrawText(image, "KESTRIX", 4, 120, -4, 0xFFFFFFFF, true); break;
        case 1: case 2: image = Arrow(16, i == 1 ? 1 : 0, 0xFFFFFFFF); break;
        case 3: image = Gradient(64, 62, 0xC0203050, 0xF0000000); break;       // footer strip
        case 4: image = Panel(120, 240, 0xC0304870, 0xC0101828, 0xFF90B0E0); break; // side panel
        case 5: case 6: image = Arrow(16, i == 5 ? 2 : 3, 0xFFFFFFFF); break;
        case 7: image = Arrow(20, 3, 0xFFFFFFFF); break;                         // menu arrow, up at angle 0
        case 8: image = Spot(28, 0xE0FFFFFF, 0.3); break;                         // its flash glow
        case 22: image = Gradient(16, 32, 0xC0000000, 0x80203040); break;        // stretched band
        case 31: image = Spot(12, 0xFFFFD040, 0.7); break;                       // pip on
        case 32: image = Spot(12, 0xFF505050, 0.7); break;                       // pip off
        case 34: image = Panel(180, 90, 0xE0304060, 0xE0101020, 0xFFC0D0FF); break; // profile card
        case 52: image = Panel(250, 150, 0xD0202838, 0xD0080810, 0xFF8090B0); break; // description panel
        case 64: image = Gradient(128, 96, 0xFF101830, 0xFF000000); break;      // full-screen backdrop
        default:
            if (i >= 13 && i <= 20) { // planet pictures, 13 + theme
                const THEME_COLOURS& c = ThemeColours[i - 13];
                image = RGBA_IMAGE::Filled(96, 96, 0);
                FillCircle(image, 48, 48, 44, c.bottom);
                FillCircle(image, 40, 40, 26, Mix(c.bottom, c.accent, 0.5));
                AddNoise(image, random, 0.2, 8);
            } else if (i >= 57 && i <= 61) { // slot markers
                image = Spot(32, Mix(0xFF40A0FF, 0xFFFF6040, (i - 57) / 4.0), 0.5);
            } else {
                image = Panel(48, 48, Mix(0xFF5070B0, 0xFF70B050, (i % 7) / 6.0), 0xFF102030, 0xFFFFFFFF);
            }
        }
        sprites.push_back(Sprite(std::move(image)));
    }
    return sprites;
}

// A band stretched across the screen: a dark gradient with a light line
// along each edge.
RGBA_IMAGE Band(int height, uint32_t top, uint32_t bottom)
{
    RGBA_IMAGE image = Gradient(16, height, top, bottom);
    FillRect(image, 0, 0, 16, 1, 0xC0FFFFFF);
    FillRect(image, 0, height - 1, 16, height, 0xC0FFFFFF);
    return image;
}

// A band that fades out above and below its middle.
RGBA_IMAGE SoftBand(int height, uint32_t argb)
{
    RGBA_IMAGE image = RGBA_IMAGE::Filled(16, height, 0);
    for (int y = 0; y < height; ++y) {
        double edge = std::min(y + 0.5, height - y - 0.5) / (height * 0.25);
        uint32_t alpha = uint32_t(std::lround(std::min(1.0, edge) * double(argb >> 24)));
        FillRect(image, 0, y, 16, y + 1, (argb & 0xFFFFFF) | alpha << 24);
    }
    return image;
}

// A rounded plate whose edge fades out over soft texels.
RGBA_IMAGE Pill(int width, int height, uint32_t argb, double soft)
{
    RGBA_IMAGE image = RGBA_IMAGE::Filled(width, height, argb & 0xFFFFFF);
    double r = height / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double cx = std::clamp(x + 0.5, r, width - r);
            double inside = r - std::hypot(x + 0.5 - cx, y + 0.5 - r);
            double a = std::clamp(inside / soft, 0.0, 1.0);
            image.At(x, y) = (argb & 0xFFFFFF) | uint32_t(std::lround(a * double(argb >> 24))) << 24;
        }
    return image;
}

// The bowling sheet: ten frames in a row, the first nine 46 wide and the
// tenth 66; each frame's top half holds its roll boxes (18 wide, against its
// right edge: two for a frame, three for the tenth), its bottom half the
// running total.
RGBA_IMAGE BowlingSheet()
{
    constexpr int FRAME = 46, TENTH = 66, HEIGHT = 48, BOX = 18, HALF = 22;
    constexpr uint32_t PAPER = 0xE0F4F0E4, INK = 0xFF303848;
    RGBA_IMAGE image = RGBA_IMAGE::Filled(9 * FRAME + TENTH, HEIGHT, PAPER);
    Frame(image, 2, INK);
    for (int f = 0; f < 10; ++f) {
        int right = f < 9 ? (f + 1) * FRAME : image.width;
        if (f < 9) FillRect(image, right - 1, 0, right + 1, HEIGHT, INK);
        int boxes = f < 9 ? 1 : 3; // the first roll of a frame shares the frame's left part
        for (int b = 0; b < boxes; ++b) {
            int x = right - (b + 1) * BOX;
            FillRect(image, x, 0, x + 1, HALF, INK);
            FillRect(image, x, HALF, x + BOX, HALF + 1, INK);
        }
    }
    return image;
}

// Overlays: the HUD's symbols and gauge, the pause menu's bars and its
// confirmation band, the results' bands, plate, medals and bowling sheet.
std::vector<SPRITE_IMAGE> OverlaySprites()
{
    std::vector<SPRITE_IMAGE> sprites;
    const uint32_t medals[] = {0xFFB07030, 0xFFC0C0D0, 0xFFFFD040};
    for (int i = 0; i < 26; ++i) {
        RGBA_IMAGE image;
        switch (i) {
        case 2: // the HUD's corner emblem, 40 × 50 from the view's corner
            image = RGBA_IMAGE::Filled(36, 36, 0);
            FillCircle(image, 18, 18, 17, 0xC0FFFFFF);
            FillCircle(image, 18, 18, 14, 0xFF2060C0);
            FillCircle(image, 13, 13, 4, 0xC0FFFFFF);
            break;
        case 3: // a life: a small ball, 16 apart
            image = RGBA_IMAGE::Filled(14, 14, 0);
            FillCircle(image, 7, 7, 6.5, 0xFF202020);
            FillCircle(image, 7, 7, 5.5, 0xFF60A0F0);
            FillCircle(image, 5, 5, 2, 0xE0FFFFFF);
            break;
        case 4: image = Gradient(128, 12, 0xFF40FF40, 0xFF20A020); break; // gauge fill, stretched
        case 5: image = Panel(134, 18, 0xC0202020, 0xC0000000, 0xFFFFFFFF); break; // gauge frame, 3 round the fill
        case 7: // the gate, score and ammunition symbol a number is printed over
            image = RGBA_IMAGE::Filled(26, 26, 0);
            FillCircle(image, 13, 13, 12.5, 0xE0FFFFFF);
            FillCircle(image, 13, 13, 10.5, 0x802060C0);
            break;
        case 8: // the label plate of a number: the label 33 in, the number past its end
            image = Panel(240, 36, 0xC0405070, 0xC0101828, 0xFFFFC80E);
            FillRect(image, 0, 0, 6, 36, 0xFFFFC80E);
            break;
        case 9: case 10: image = Band(40, 0xA0000000, 0xA0203060); break; // bands, stretched 50 times
        case 12: case 13: // pause menu bars, the highlighted one lit
            image = i == 12 ? Panel(180, 18, 0xC0304060, 0xC0101828, 0xFF8090B0)
                            : Panel(180, 18, 0xF0FFB040, 0xF0C06010, 0xFFFFFFFF);
            break;
        case 14: image = SoftBand(96, 0xD0000000); break; // confirmation band, stretched across
        case 15: image = Pill(80, 36, 0xA0FFFFFF, 6); break; // behind the chosen answer
        case 16: // air-brake bar (stretched by the time left) and anchor
            image = Panel(24, 32, 0xFF80E0FF, 0xFF2080C0, 0xFFFFFFFF);
            break;
        case 17: case 18: case 19: // bronze, silver, gold
            image = RGBA_IMAGE::Filled(64, 64, 0);
            FillCircle(image, 32, 32, 30, 0xFF202020);
            FillCircle(image, 32, 32, 27, medals[i - 17]);
            FillCircle(image, 32, 32, 19, Mix(medals[i - 17], 0xFFFFFFFF, 0.3));
            break;
        case 21: image = BowlingSheet(); break;
        default: image = Panel(48, 32, Mix(0xC0406080, 0xC0804020, (i % 5) / 4.0), 0xC0101010, 0xFFFFFFFF);
        }
        sprites.push_back(Sprite(std::move(image)));
    }
    return sprites;
}

void WriteSkins(OUTPUT& out, RANDOM& random)
{
    const char* parts[] = {"Body", "Hatch", "Trim", "Light"};
    for (int p = 0; p < 4; ++p) {
        // The menu bank of the part: one swatch per value.
        std::vector<SPRITE_IMAGE> swatches;
        for (int n = 0; n <= 13; ++n) {
            uint32_t colour = Argb(255, 60 + (n * 53 + p * 40) % 190, 60 + (n * 97 + p * 70) % 190, 60 + (n * 31) % 190);
            // 62 texels: with the packing's clear border, one 64 × 64 texture.
            RGBA_IMAGE skin = Gradient(62, 62, colour, Mix(colour, 0xFF000000, 0.5));
            AddNoise(skin, random, 0.1, 8);
            if (p == 3) FillCircle(skin, 31, 31, 14, 0xFFFFFFE0);
            if (p == 2) FillRect(skin, 0, 27, 62, 35, 0xFFE0E0E0);
            char name[64];
            std::snprintf(name, sizeof name, "Menus\\%s\\%s%02d.spr", parts[p], parts[p], n);
            out.Put(name, Bank({Sprite(skin)}, 64));
            RGBA_IMAGE swatch = RGBA_IMAGE::Filled(32, 32, 0);
            FillCircle(swatch, 16, 16, 14, colour);
            swatches.push_back(Sprite(swatch));
        }
        out.Put(std::string("Menus\\") + parts[p] + ".spr", Bank(swatches, 256));
    }
}

} // namespace

void WriteSpriteBanks(OUTPUT& out)
{
    RANDOM random(0x5EED0001);
    const THEME_COLOURS grey = ThemeColours[10];

    RGBA_IMAGE logo = Gradient(250, 120, 0xFF000000, 0xFF202840);
    DrawText(logo, "HARROWDEL", 3, 125, 40, 0xFFE0E8FF, true);
    out.Put("Menus\\HarrowdelLogo.spr", Bank({Sprite(logo)}, 256));
    out.Put("Menus\\LoadGen.spr", Bank({Sprite(Picture(254, 190, grey, random, "Loading"))}, 256));
    out.Put("Menus\\Load.spr", Bank({Sprite(Panel(200, 16, 0xFF202020, 0xFF000000, 0xFFFFFFFF)),
                                     Sprite(Gradient(196, 12, 0xFF60C0FF, 0xFF2060C0))}, 256));
    RGBA_IMAGE card = Panel(48, 64, 0xFF303030, 0xFF101010, 0xFFC0C0C0);
    FillRect(card, 10, 10, 38, 30, 0xFFE0C040);
    out.Put("Menus\\MemCard.spr", Bank({Sprite(card)}, 128));
    out.Put("Menus\\Menus.spr", Bank(MenuSprites(random), 512));

    RGBA_IMAGE env = Gradient(126, 126, 0xFFB0D0FF, 0xFF303028);
    AddNoise(env, random, 0.2, 12);
    out.Put("Menus\\EnvMap.spr", Bank({Sprite(env)}, 128));
    for (int n = 1; n <= 2; ++n)
        out.Put("Menus\\MenuBkg" + std::to_string(n) + ".spr",
                Bank({Sprite(Picture(254, 190, ThemeColours[n == 1 ? 0 : 7], random, ""))}, 256));
    RGBA_IMAGE cloud = Spot(64, 0xC0FFFFFF, 0.2);
    out.Put("Menus\\Cloud.spr", Bank({Sprite(cloud)}, 128));

    std::vector<SPRITE_IMAGE> chars;
    for (int n = 0; n < 14; ++n) {
        RGBA_IMAGE c = RGBA_IMAGE::Filled(48, 48, 0);
        FillCircle(c, 24, 24, 22, Argb(255, 80 + n * 12, 160, 220 - n * 10));
        FillCircle(c, 17, 17, 6, 0x80FFFFFF);
        chars.push_back(Sprite(c));
    }
    out.Put("Menus\\Chars.spr", Bank(chars, 256));
    WriteSkins(out, random);

    for (int t = 0; t < 11; ++t)
        out.Put("Menus\\Load" + std::to_string(t + 1) + ".spr",
                Bank({Sprite(Picture(254, 190, ThemeColours[t], random, ""))}, 256));

    // Game banks.
    for (int t = 0; t < 11; ++t) {
        const THEME_COLOURS& c = ThemeColours[t];
        out.Put("Game\\Flare" + std::to_string(t + 1) + ".spr",
                Bank({Sprite(Spot(64, Mix(c.accent, 0xFFFFFFFF, 0.5), 0.3), true),
                      Sprite(Spot(32, c.accent | 0xFF000000, 0.1), true),
                      Sprite(Spot(16, 0xFFFFFFFF, 0.6), true)}, 128));
        // Two textures: levels past the second of the first theme use the
        // second slot. Themes past the career share the multiplayer map
        // (t + 1 is at most 9).
        if (t >= 9) continue;
        std::vector<SPRITE_IMAGE> spec;
        for (int s = 0; s < 2; ++s) {
            RGBA_IMAGE map = Gradient(62, 62, 0xFFFFFFFF, Mix(c.top, 0xFF000000, 0.3 * s));
            AddNoise(map, random, 0.1, 8);
            spec.push_back(Sprite(map));
        }
        char name[32];
        std::snprintf(name, sizeof name, "Game\\spec0%d.spr", t + 1);
        out.Put(name, Bank(spec, 64));
    }
    out.Put("Game\\Overlays.spr", Bank(OverlaySprites(), 512));
    RGBA_IMAGE wave = RGBA_IMAGE::Filled(64, 64, 0);
    FillCircle(wave, 32, 32, 30, 0xC080C0FF);
    FillCircle(wave, 32, 32, 24, 0x00000000);
    for (uint32_t& p : wave.pixels)
        if ((p >> 24) == 0) p = 0;
    out.Put("Game\\SWave.spr", Bank({Sprite(wave, true)}, 128));
    out.Put("Game\\Effect.spr", Bank({Sprite(Spot(64, 0xA060C0FF, 0.2), true), Sprite(Spot(64, 0xE0FFFFFF, 0.4), true),
                                      Sprite(Spot(64, 0xA0FF8040, 0.2), true)}, 256));
    std::vector<SPRITE_IMAGE> explode, sparks, weather, bolts;
    // The effects' sprites: 0..3 sparks white to orange, 4..5 smoke puffs,
    // 6..7 flame, 8 a blue glow.
    for (int i = 0; i < 4; ++i) {
        explode.push_back(Sprite(Spot(32 + 8 * i, Mix(0xFFFFF080, 0xFFFF3000, i / 3.0), 0.2 + 0.1 * i), true));
        sparks.push_back(Sprite(Spot(16, Mix(0xFFFFFFFF, 0xFFFFA020, i / 3.0), 0.5), true));
    }
    for (int i = 0; i < 2; ++i) {
        RGBA_IMAGE puff = Spot(32, i ? 0xA0606060 : 0xA0A0A0A0, 0.1);
        AddNoise(puff, random, 0.2, 6);
        sparks.push_back(Sprite(puff, true));
    }
    sparks.push_back(Sprite(Spot(32, 0xE0FFA030, 0.3), true));
    sparks.push_back(Sprite(Spot(32, 0xC0FF3010, 0.2), true));
    sparks.push_back(Sprite(Spot(32, 0xC060A0FF, 0.2), true));
    for (int i = 0; i < 9; ++i) {
        RGBA_IMAGE drop = i < 3 ? Spot(8 + 4 * i, 0xD0FFFFFF, 0.5) : Gradient(4, 16, 0x00A0C0FF, 0xC0A0C0FF);
        weather.push_back(Sprite(drop, true));
    }
    for (int i = 0; i < 2; ++i) {
        RGBA_IMAGE bolt = RGBA_IMAGE::Filled(16, 64, 0);
        int x = 8;
        for (int y = 0; y < 64; ++y) {
            x = std::clamp(x + random.Int(-1, 1), 2, 13);
            FillRect(bolt, x - 1, y, x + 2, y + 1, 0xFFE0F0FF);
        }
        bolts.push_back(Sprite(bolt, true));
    }
    out.Put("Game\\Explode.spr", Bank(explode, 256));
    out.Put("Game\\SparkSO.spr", Bank(sparks, 128));
    out.Put("Game\\weather.spr", Bank(weather, 128));
    out.Put("Game\\Lightning.spr", Bank(bolts, 128));
    out.Put("Game\\Shadows.spr", Bank({Sprite(Spot(64, 0xC0000000, 0.3), true)}, 128));
}

} // namespace content
