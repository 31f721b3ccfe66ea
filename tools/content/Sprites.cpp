// The sprite banks: menu art, loading pictures, the HUD overlays, the
// environment and specular maps, backgrounds, part skins, flares and effect
// sprites, all drawn from shapes, gradients and noise.
#include "Content.h"
#include "Themes.h"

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

// The wheel rows' bars end inside the screen wherever a wheel stands: the
// furthest reach is the options screen's German wheel, 66 left of the usual
// 427 with its bars 1.55 times as wide (427 - 66 - 20 + 1.55 × 188 = 632).
constexpr int WHEEL_BAR_WIDTH = 168;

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

// The menu arrow: a triangle pointing up in a square, its edges smoothed by
// sampling each texel four by four.
RGBA_IMAGE UpArrow(int size, uint32_t argb)
{
    RGBA_IMAGE image = RGBA_IMAGE::Filled(size, size, argb & 0xFFFFFF);
    const double tipY = size * 0.2, baseY = size * 0.8, halfBase = size * 0.45, mid = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    double t = (py - tipY) / (baseY - tipY);
                    if (t >= 0 && t <= 1 && std::abs(px - mid) <= t * halfBase) ++hits;
                }
            image.At(x, y) = (argb & 0xFFFFFF) | uint32_t(std::lround(hits / 16.0 * double(argb >> 24))) << 24;
        }
    return image;
}

// A theme's picture (the loaders' and the menus' backgrounds): its level
// as a player sees it.
RGBA_IMAGE Picture(int w, int h, int theme) { return ThemeView(theme, w, h); }

// A rectangle with rounded corners: a vertical gradient inside an edge of
// the given thickness, smoothed where it meets the clear corners.
RGBA_IMAGE Plate(int w, int h, uint32_t top, uint32_t bottom, uint32_t edge, int thickness, double radius)
{
    RGBA_IMAGE image = Gradient(w, h, top, bottom);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double cx = std::clamp(x + 0.5, radius, w - radius), cy = std::clamp(y + 0.5, radius, h - radius);
            double inside = radius - std::hypot(x + 0.5 - cx, y + 0.5 - cy); // to the outline
            uint32_t c = inside < thickness ? edge : image.At(x, y);
            double cover = std::clamp(inside + 0.5, 0.0, 1.0);
            image.At(x, y) = (c & 0xFFFFFF) | uint32_t(std::lround(cover * double(c >> 24))) << 24;
        }
    return image;
}

// A shaded ball: rings from its dark rim towards a light spot up and to
// the left.
void Ball(RGBA_IMAGE& image, double cx, double cy, double radius, uint32_t dark, uint32_t light)
{
    for (int step = 0; step <= 40; ++step) {
        double t = step / 40.0, r = radius * (1.0 - 0.85 * t);
        FillCircle(image, cx - radius * 0.35 * t, cy - radius * 0.35 * t, r, Mix(dark, light, t));
    }
}

// A cell of the arcade ladder: a parallelogram leaning like the ladder's
// columns (11 left for every 32 down), 22 high so that the cursor's mark
// (23 to 32 below the cell's top) shows under it.
RGBA_IMAGE LadderCell(uint32_t top, uint32_t bottom, uint32_t edge)
{
    constexpr int W = 32, H = 22, LEAN = 7;
    RGBA_IMAGE image = RGBA_IMAGE::Filled(W, H, 0);
    for (int y = 0; y < H; ++y) {
        double left = LEAN * (1.0 - (y + 0.5) / H);
        uint32_t fill = Mix(top, bottom, double(y) / (H - 1));
        for (int x = 0; x < W; ++x) {
            double u = x + 0.5 - left; // across the cell, 0..W - LEAN
            double inside = std::min({u, W - LEAN - u, y + 0.5, H - y - 0.5});
            if (inside <= 0) continue;
            uint32_t c = inside < 2.0 ? edge : fill;
            double cover = std::min(1.0, inside * 2.0);
            image.At(x, y) = (c & 0xFFFFFF) | uint32_t(std::lround(cover * double(c >> 24))) << 24;
        }
    }
    return image;
}

// The theme's picture on the level choices (200 × 100): its level seen
// from the start, framed.
RGBA_IMAGE ThemePicture(int theme)
{
    RGBA_IMAGE image = ThemeView(theme, 200, 100);
    Frame(image, 2, 0xFFE0E8FF);
    return image;
}

// The environment the balls reflect, as a sphere map: a dim sky above a
// bright horizon line and dark ground, with a few window-like lights. It is
// added over the skin, so it stays dark enough not to wash the skin out.
RGBA_IMAGE EnvironmentMap()
{
    constexpr int SIZE = 126;
    RGBA_IMAGE image = RGBA_IMAGE::Filled(SIZE, SIZE, 0xFF000000);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            double nx = (x + 0.5) / SIZE * 2 - 1, ny = (y + 0.5) / SIZE * 2 - 1;
            double d = std::hypot(nx, ny);
            if (d >= 1) continue;
            uint32_t c = ny < -0.05 ? Mix(0xFF303848, 0xFF586880, -ny) : Mix(0xFF383430, 0xFF080808, ny);
            if (std::abs(ny + 0.05) < 0.04) c = 0xFF707070;
            image.At(x, y) = Mix(c, 0xFF000000, d * d * 0.5);
        }
    for (int k = 0; k < 3; ++k) FillCircle(image, 30 + k * 30, 36 - std::abs(k - 1) * 8, 5, 0x80A0A0A0);
    return image;
}

// A specular map: the sun's highlight up and to the left on black (added
// over the ball); the second of a theme's two is a little broader.
RGBA_IMAGE SpecularMap(uint32_t sun, int variant)
{
    constexpr int SIZE = 62;
    RGBA_IMAGE image = RGBA_IMAGE::Filled(SIZE, SIZE, 0xFF000000);
    const double cx = SIZE * 0.36, cy = SIZE * 0.32, radius = SIZE * (0.16 + 0.04 * variant);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
            image.At(x, y) = Mix(0xFF000000, Mix(sun, 0xFFFFFFFF, 0.5) | 0xFF000000, std::exp(-d * d * 2.5));
        }
    return image;
}

// The ball's shadow: the floor under the ball is multiplied by this
// picture, so it is white (no change) all round and at its edges, which
// the projection stretches beyond the ball, and dark in a soft disc.
std::vector<uint8_t> ShadowBank()
{
    constexpr int SIZE = 62, TEXTURE_SIDE = 64;
    RGBA_IMAGE image = RGBA_IMAGE::Filled(SIZE, SIZE, 0xFFFFFFFF);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0) / (SIZE * 0.42);
            image.At(x, y) = Mix(0xFF505050, 0xFFFFFFFF, std::clamp((d - 0.45) / 0.55, 0.0, 1.0));
        }
    fixtures::SPRITE_BANK_LAYOUT layout = fixtures::PackSprites({Sprite(image, true)}, TEXTURE_SIDE);
    // The packing's clear rim would print a dark square edge: white too.
    for (auto& texture : layout.textures)
        for (auto& frame : texture.frameData)
            for (size_t i = 0; i + 3 < frame.size(); i += 4)
                if (frame[i + 3] == 0) frame[i] = frame[i + 1] = frame[i + 2] = frame[i + 3] = 0xFF;
    return fixtures::SpriteBankFile(layout);
}

// The menu bank: what each index is drawn as. Indices the screens stretch
// (bands, strips, panels) are small gradients; arrows, pips and markers are
// shapes. Sprites drawn about a point (the logo, the title band, the arrows)
// have their pivot in the middle; the rest hang from their top-left corner.
std::vector<SPRITE_IMAGE> MenuSprites()
{
    constexpr uint32_t EDGE = 0xFFD8E4FF, DARK = 0xD0142034, DEEP = 0xD0060A14;
    std::vector<SPRITE_IMAGE> sprites;
    for (int i = 0; i < 67; ++i) {
        RGBA_IMAGE image;
        bool centred = false;
        switch (i) {
        case 0: // the title's logo, about half the screen's width above its middle
            image = Plate(420, 110, 0xF0305890, 0xF00C1830, EDGE, 3, 20);
            FillRect(image, 40, 92, 380, 95, 0xFFE0C060);
            DrawText(image, "KESTRIX", 4, 210, 14, 0xFFFFFFFF, true);
            centred = true;
            break;
        case 1: // the title's corner: a bracket with a ball at its bend
            image = RGBA_IMAGE::Filled(180, 120, 0);
            for (int t = 0; t < 150; ++t) {
                uint32_t fade = Mix(0xFFE0C060, 0x00E0C060, t / 150.0);
                FillRect(image, 24 + t, 24, 25 + t, 27, fade);
                if (t < 90) FillRect(image, 24, 24 + t, 27, 25 + t, fade);
            }
            Ball(image, 25, 25, 12, 0xFF102C60, 0xFFA0C8FF);
            break;
        case 2: // the title's band, twenty times as wide about the screen's middle; tinted, the winner's banner
            image = RGBA_IMAGE::Filled(64, 48, 0);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    double across = std::min(1.0, std::min(x + 0.5, 63.5 - x) / 16.0);
                    double down = 1.0 - std::abs(y + 0.5 - 24.0) / 24.0;
                    double a = across * (down * down * 0.7 + (std::abs(y + 0.5 - 24.0) < 1.5 ? 0.3 : 0.0));
                    image.At(x, y) = 0x00B8E4FF | uint32_t(std::lround(a * 255.0)) << 24;
                }
            centred = true;
            break;
        case 3: // footer strip, stretched across
            image = Gradient(64, 62, 0xC0203050, 0xF0000000);
            FillRect(image, 0, 0, 64, 2, 0xFF70ABF0);
            break;
        case 4: // the main menu's side panel: its name above the highlight bar
            image = Plate(380, 150, 0xB0203858, 0x60101828, 0xFF90B0E0, 2, 12);
            FillRect(image, 2, 12, 8, 138, 0xFFE0C060);
            DrawText(image, "KESTRIX", 3, 24, 16, 0xFFFFFFFF, false);
            FillRect(image, 24, 58, 240, 60, 0xFF70ABF0);
            Ball(image, 310, 80, 46, 0xFF102C60, 0xFFA0C8FF);
            break;
        case 5: // a wheel row's bar, 20 apart (see WHEEL_BAR_WIDTH)
            image = Plate(WHEEL_BAR_WIDTH, 18, 0xC0304870, 0xC0101828, 0xFF8090B0, 1, 4);
            FillRect(image, 1, 1, 4, 17, 0xFF70ABF0);
            break;
        case 6: // the selected row's bar, 20 further left and 20 longer: both end together
            image = Plate(WHEEL_BAR_WIDTH + 20, 18, 0xF0FFB040, 0xF0C06010, 0xFFFFFFFF, 1, 4);
            break;
        case 7: // menu arrow, up at angle 0, turned about its middle
            image = UpArrow(16, 0xFFFFFFFF);
            centred = true;
            break;
        case 8: image = Spot(28, 0xE0FFFFFF, 0.3); centred = true; break; // its flash glow
        case 10: case 11: // level cells 50 apart, the number in their middle
            image = i == 10 ? Plate(44, 40, 0xE0304870, 0xE0101828, 0xFFB0C4E8, 2, 6)
                            : Plate(44, 40, 0xF0FFB040, 0xF0C06010, 0xFFFFFFFF, 2, 6);
            break;
        case 22: image = Gradient(16, 32, 0xC0000000, 0x80203040); break;        // stretched band
        case 23: image = Plate(176, 16, DARK, DEEP, EDGE, 1, 5); break;          // slider back
        case 24: image = Gradient(170, 10, 0xFF90E0FF, 0xFF2080D0); break;       // slider, filled part
        case 25: image = Gradient(170, 10, 0xFF303848, 0xFF181C24); break;       // slider, empty part
        case 26: image = Plate(8, 20, 0xFFFFFFFF, 0xFFB0B8C8, 0xFF404858, 1, 3); break; // slider knob
        case 29: image = Plate(290, 36, DARK, DEEP, EDGE, 1, 8); break;          // record name plate
        case 30: image = Plate(270, 36, DARK, DEEP, EDGE, 1, 8); break;          // record time plate
        case 31: image = Spot(12, 0xFFFFD040, 0.7); break;                       // pip on
        case 32: // pip off
            image = Spot(12, 0xFF505050, 0.7);
            FillCircle(image, 6, 6, 3, 0xFF202020);
            break;
        case 34: // profile card: caption, letter and name
            image = Plate(280, 96, 0xE0304060, 0xE0101020, 0xFFC0D0FF, 2, 10);
            break;
        case 36: image = LadderCell(0xFFFFD060, 0xFFC08020, 0xFFFFFFFF); break; // ladder: completed
        case 37: image = LadderCell(0xF04A78C0, 0xF0203C70, 0xFFD8E4FF); break; // reachable
        case 38: image = LadderCell(0xB0303438, 0xB0181A1C, 0xC0606468); break; // closed
        case 39: // the ladder's start, pointing at its first cell
            image = RGBA_IMAGE::Filled(76, 30, 0);
            for (int y = 0; y < 30; ++y) {
                int tip = 76 - int(std::abs(y + 0.5 - 15.0));
                FillRect(image, 0, y, tip - 14, y + 1, 0xC0203858);
                FillRect(image, tip - 14, y, tip, y + 1, 0xFFE0C060);
            }
            break;
        case 51: image = Spot(48, 0xFFFFE080, 0.5); centred = true; break;          // a level's marker on its planet
        case 48: // the game-over sign over the play screen
            image = Plate(460, 96, 0xD0603040, 0xD0200810, 0xFFFFB080, 3, 12);
            DrawText(image, "GAME OVER", 4, 230, 12, 0xFFFFFFFF, true);
            centred = true;
            break;
        case 52: image = Panel(250, 150, 0xD0202838, 0xD0080810, 0xFF8090B0); break; // description panel
        case 53: image = Panel(160, 85, 0xD0202838, 0xD0080810, 0xFF8090B0); break; // the career's times panel
        case 64: image = Gradient(128, 96, 0xFF101830, 0xFF000000); break;      // full-screen backdrop
        case 65: image = KeyCap(KEY_CAP_WIDTH); break;                          // a key of the key mappings
        case 66: image = KeyCap(WIDE_KEY_CAP_WIDTH); break;                     // Return, Shift, Control
        default:
            if (i >= 13 && i <= 20) { // theme pictures, 13 + theme
                image = ThemePicture(i - 13);
            } else if (i >= 40 && i <= 47) { // rungs behind the ladder's last rows, 32 apart
                image = RGBA_IMAGE::Filled(96, 4, 0);
                for (int x = 0; x < 96; ++x)
                    FillRect(image, x, 1, x + 1, 3, Mix(0x00D8E4FF, 0x50D8E4FF, std::min(1.0, (96 - x) / 48.0)));
            } else if (i >= 61 && i <= 63) { // the play screen's goal, strike and spare banners
                static const char* const words[] = {"GOAL!", "STRIKE!", "SPARE!"};
                image = Plate(340, 84, 0xC0304870, 0xC0101828, 0xFFFFD060, 3, 12);
                DrawText(image, words[i - 61], 4, 170, 6, 0xFFFFFFFF, true);
                centred = true;
            } else if (i >= 57 && i <= 60) { // slot markers
                image = Spot(32, Mix(0xFF40A0FF, 0xFFFF6040, (i - 57) / 4.0), 0.5);
            } else {
                image = Panel(48, 48, Mix(0xFF5070B0, 0xFF70B050, (i % 7) / 6.0), 0xFF102030, 0xFFFFFFFF);
            }
        }
        sprites.push_back(Sprite(std::move(image), centred));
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

// A band that fades out over its top and bottom soft texels.
RGBA_IMAGE SoftBand(int height, uint32_t argb, int soft)
{
    RGBA_IMAGE image = RGBA_IMAGE::Filled(16, height, 0);
    for (int y = 0; y < height; ++y) {
        double edge = std::min(y + 0.5, height - y - 0.5) / soft;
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
        case 2: // the HUD's corner emblem, 40 × 50 from the view's corner: the
                // player's ball rolling, a shaded ball over its speed lines
            image = RGBA_IMAGE::Filled(36, 36, 0);
            for (int line = 0; line < 3; ++line)
                FillRect(image, 1 + line * 2, 12 + line * 6, 16, 14 + line * 6, 0xC0FFFFFF);
            FillCircle(image, 22, 20, 13, 0xFF101820);
            Ball(image, 22, 20, 11.5, 0xFF1848A0, 0xFF90C8FF);
            FillCircle(image, 17, 15, 3, 0xE0FFFFFF);
            break;
        case 3: // a life: a small ball, 16 apart
            image = RGBA_IMAGE::Filled(14, 14, 0);
            FillCircle(image, 7, 7, 6.5, 0xFF202020);
            FillCircle(image, 7, 7, 5.5, 0xFF60A0F0);
            FillCircle(image, 5, 5, 2, 0xE0FFFFFF);
            break;
        case 4: image = Gradient(128, 12, 0xFF40FF40, 0xFF20A020); break; // gauge fill, stretched
        case 5: image = Panel(134, 18, 0xC0202020, 0xC0000000, 0xFFFFFFFF); break; // gauge frame, 3 round the fill
        case 7: // the gate, score and ammunition symbol a number is printed
                // over: a gate's two posts and bar as an outline, clear inside
                // so that the number shows whichever is drawn last; tall
                // enough to hold a digit of the 30 font hung from its top
            image = RGBA_IMAGE::Filled(26, 30, 0);
            FillRect(image, 2, 3, 6, 30, 0xE0FFFFFF);
            FillRect(image, 20, 3, 24, 30, 0xE0FFFFFF);
            FillRect(image, 2, 1, 24, 5, 0xE0FFFFFF);
            FillRect(image, 3, 4, 5, 29, 0xFF2080FF);
            FillRect(image, 21, 4, 23, 29, 0xFF2080FF);
            FillRect(image, 3, 2, 23, 4, 0xFF2080FF);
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
        case 14: // confirmation band, stretched across: tall enough to hold
                 // the question above the answers
            image = SoftBand(176, 0xD0000000, 16);
            break;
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
        // The menu bank of the part: one swatch per value the paint shop
        // can offer.
        std::vector<SPRITE_IMAGE> swatches;
        for (int n = 0; n < PartSkinValues(p + 1); ++n) {
            uint32_t colour = Argb(255, 60 + (n * 53 + p * 40) % 190, 60 + (n * 97 + p * 70) % 190, 60 + (n * 31) % 190);
            // 62 texels: with the packing's clear border, one 64 × 64 texture.
            RGBA_IMAGE skin = Gradient(62, 62, colour, Mix(colour, 0xFF000000, 0.5));
            AddNoise(skin, random, 0.1, 8);
            if (p == 3) FillCircle(skin, 31, 31, 14, 0xFFFFFFE0);
            if (p == 2) FillRect(skin, 0, 27, 62, 35, 0xFFE0E0E0);
            char name[64];
            std::snprintf(name, sizeof name, "Menus\\%s\\%s%02d.spr", parts[p], parts[p], n);
            out.Put(name, Bank({Sprite(skin)}, 64));
            // One texture per skin: the menus put skin n on the ball as the
            // bank's texture n.
            swatches.push_back(Sprite(skin));
        }
        out.Put(std::string("Menus\\") + parts[p] + ".spr", Bank(swatches, 64));
    }
}

} // namespace

void WriteSpriteBanks(OUTPUT& out)
{
    RANDOM random(0x5EED0001);

    RGBA_IMAGE logo = Gradient(250, 120, 0xFF000000, 0xFF202840);
    DrawText(logo, "HARROWDEL", 3, 125, 40, 0xFFE0E8FF, true);
    out.Put("Menus\\HarrowdelLogo.spr", Bank({Sprite(logo)}, 256));
    out.Put("Menus\\LoadGen.spr", Bank({Sprite(Picture(254, 190, 0))}, 256));
    // The loading bar: a frame with a glassy top, and the fill it lies over
    // (both from the same corner at the same stretch; of two sprites of one
    // texture on a layer the one drawn first ends on top).
    RGBA_IMAGE glass = RGBA_IMAGE::Filled(200, 16, 0);
    Frame(glass, 2, 0xFFE0E8FF);
    FillRect(glass, 2, 2, 198, 6, 0x50FFFFFF);
    out.Put("Menus\\Load.spr", Bank({Sprite(glass), Sprite(Gradient(200, 16, 0xFF60C0FF, 0xFF1850A0))}, 256));
    RGBA_IMAGE card = Panel(48, 64, 0xFF303030, 0xFF101010, 0xFFC0C0C0);
    FillRect(card, 10, 10, 38, 30, 0xFFE0C040);
    out.Put("Menus\\MemCard.spr", Bank({Sprite(card)}, 128));
    out.Put("Menus\\Menus.spr", Bank(MenuSprites(), 512));

    out.Put("Menus\\EnvMap.spr", Bank({Sprite(EnvironmentMap())}, 128));
    for (int n = 1; n <= 2; ++n)
        out.Put("Menus\\MenuBkg" + std::to_string(n) + ".spr",
                Bank({Sprite(Picture(254, 190, n == 1 ? 0 : 7))}, 256));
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
                Bank({Sprite(Picture(254, 190, t))}, 256));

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
        for (int s = 0; s < 2; ++s) spec.push_back(Sprite(SpecularMap(ThemeLook(t).sun, s)));
        char name[32];
        std::snprintf(name, sizeof name, "Game\\spec0%d.spr", t + 1);
        out.Put(name, Bank(spec, 64));
    }
    out.Put("Game\\Overlays.spr", Bank(OverlaySprites(), 512));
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
    out.Put("Game\\Shadows.spr", ShadowBank());
}

} // namespace content
