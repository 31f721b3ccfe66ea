// The course surfaces, one pattern per friction grade so that a player can
// tell them apart at a glance (ice, polished tiles, tread plate, stone
// tiles, planks, grass, rubber), each tinted towards its theme; and the
// grounds far below the courses.
#include "Themes.h"

#include <algorithm>
#include <cmath>

namespace content {
namespace {

using fixtures::RGBA_IMAGE;

// The grades' own colours before the theme's tint.
const uint32_t GradeColour[7] = {0xFFD8F0FF, 0xFFE8E4F0, 0xFF9CA4AC, 0xFFB8AC98, 0xFFB07C48, 0xFF5C9C3C, 0xFF404048};
constexpr double THEME_TINT = 0.3;

uint32_t Shade(uint32_t c, double amount)
{
    return amount >= 0 ? Mix(c, 0xFFFFFFFF, amount) : Mix(c, 0xFF000000, -amount);
}

// Grout lines of a grid of n × n tiles, bevelled: light on the top-left
// edge, dark on the bottom-right.
void Tiles(RGBA_IMAGE& image, int n, int grout, RANDOM& random, double variation)
{
    int size = image.width, cell = size / n;
    std::vector<double> tone(size_t(n * n));
    for (double& t : tone) t = random.Range(-variation, variation);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int cx = x % cell, cy = y % cell;
            double s = tone[size_t((y / cell) * n + x / cell)];
            if (cx < grout || cy < grout) s = -0.45;
            else if (cx == grout || cy == grout) s += 0.18;
            else if (cx == cell - 1 || cy == cell - 1) s -= 0.15;
            image.At(x, y) = Shade(image.At(x, y), s);
        }
}

} // namespace

RGBA_IMAGE SurfaceImage(int grade, uint32_t tint, uint64_t seed, int size)
{
    RANDOM random(seed * 7 + uint64_t(grade));
    uint32_t base = Mix(GradeColour[std::clamp(grade, 0, 6)], tint, THEME_TINT);
    RGBA_IMAGE image = RGBA_IMAGE::Filled(size, size, base);
    switch (grade) {
    case 0: // ice: pale and smooth, with streaks and cracks
        AddNoise(image, random, 0.06, size / 4);
        for (int k = 0; k < 5; ++k) {
            double x = random.Range(0, size), y = random.Range(0, size), a = random.Range(0, 6.28);
            for (int s = 0; s < size / 2; ++s) {
                int px = (int(x) % size + size) % size, py = (int(y) % size + size) % size;
                image.At(px, py) = Shade(image.At(px, py), 0.5);
                x += std::cos(a);
                y += std::sin(a);
                a += random.Range(-0.4, 0.4);
            }
        }
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((x + y) % size < size / 10) image.At(x, y) = Shade(image.At(x, y), 0.25);
        break;
    case 1: // polished tiles: two by two, glossy bevels
        Tiles(image, 2, 1, random, 0.05);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (std::abs((x % (size / 2)) - (y % (size / 2))) < 2) image.At(x, y) = Shade(image.At(x, y), 0.15);
        break;
    case 2: { // tread plate: rows of raised diamonds
        AddNoise(image, random, 0.05, size / 8);
        int cell = size / 8;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                int cx = x % cell, cy = y % cell;
                bool odd = ((x / cell) + (y / cell)) % 2;
                double dx = cx - cell / 2.0 + 0.5, dy = cy - cell / 2.0 + 0.5;
                double along = odd ? dx + dy : dx - dy, across = odd ? dx - dy : dx + dy;
                if (std::abs(along) < cell * 0.45 && std::abs(across) < 1.2)
                    image.At(x, y) = Shade(image.At(x, y), across < 0 ? 0.35 : -0.3);
            }
        break;
    }
    case 3: // stone tiles: four by four with grout
        AddNoise(image, random, 0.08, 3);
        Tiles(image, 4, 1, random, 0.12);
        break;
    case 4: // planks: boards with grain, their ends staggered
        for (int y = 0; y < size; ++y) {
            int board = y / (size / 4);
            double tone = RANDOM(seed + uint64_t(board)).Range(-0.12, 0.12);
            for (int x = 0; x < size; ++x) {
                double grain = 0.08 * std::sin(x * 0.35 + std::sin(y * 0.9 + board) * 2.0);
                double s = tone + grain;
                if (y % (size / 4) == 0) s = -0.5;
                if ((x + board * size / 3) % size == 0) s = -0.4;
                image.At(x, y) = Shade(image.At(x, y), s);
            }
        }
        break;
    case 5: // grass: blades of light and dark
        AddNoise(image, random, 0.15, size / 8);
        for (int k = 0; k < size * size / 6; ++k) {
            int x = random.Int(0, size - 1), y = random.Int(0, size - 1);
            double s = random.Range(-0.35, 0.35);
            for (int l = 0; l < 3; ++l) {
                int py = (y + l) % size;
                image.At(x, py) = Shade(image.At(x, py), s);
            }
        }
        break;
    default: // rubber: a dark mat with a grid of studs
        AddNoise(image, random, 0.05, size / 8);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double dx = x % 8 - 3.5, dy = y % 8 - 3.5, d = std::hypot(dx, dy);
                if (d < 2.2) image.At(x, y) = Shade(image.At(x, y), dx + dy < 0 ? 0.3 : 0.12);
                else if (d < 3.0) image.At(x, y) = Shade(image.At(x, y), -0.3);
            }
        break;
    }
    return image;
}

fixtures::BANK_TEXTURE TextureOf(const RGBA_IMAGE& image)
{
    fixtures::BANK_TEXTURE texture;
    texture.format = 2;
    texture.width = uint32_t(image.width);
    texture.height = uint32_t(image.height);
    std::vector<uint8_t> bytes;
    bytes.reserve(image.pixels.size() * 4);
    for (uint32_t p : image.pixels)
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(p >> (8 * k)));
    texture.frameData = {bytes};
    return texture;
}

fixtures::BANK_TEXTURE SurfaceTexture(int grade, uint32_t tint, uint64_t seed)
{
    return TextureOf(SurfaceImage(grade, tint, seed, 64));
}

RGBA_IMAGE GroundImage(BELOW_KIND kind, uint32_t colour, uint64_t seed, int size)
{
    RANDOM random(seed);
    RGBA_IMAGE image = RGBA_IMAGE::Filled(size, size, colour);
    switch (kind) {
    case BELOW_WATER: // waves: light crests on darker troughs
        AddNoise(image, random, 0.12, size / 8);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double w = std::sin(x * 6.2832 * 3 / size + std::sin(y * 6.2832 * 2 / size) * 1.5);
                if (w > 0.85) image.At(x, y) = Shade(image.At(x, y), 0.35);
            }
        break;
    case BELOW_LAVA: // glowing cracks between dark crust
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double a = std::sin(x * 0.4 + std::sin(y * 0.23) * 3), b = std::sin(y * 0.35 + std::sin(x * 0.19) * 3);
                double crust = std::min(std::abs(a), std::abs(b));
                image.At(x, y) = crust > 0.25 ? Mix(0xFF301008, colour, 0.15) : Mix(colour, 0xFFFFE080, 0.4 - crust);
            }
        AddNoise(image, random, 0.1, 4);
        break;
    case BELOW_CLOUDS: // soft billows
        AddNoise(image, random, 0.12, size / 4);
        AddNoise(image, random, 0.06, size / 16);
        break;
    case BELOW_SPACE:
        image = RGBA_IMAGE::Filled(size, size, colour);
        for (int k = 0; k < size; ++k) image.At(random.Int(0, size - 1), random.Int(0, size - 1)) = 0xFFC0C8E0;
        break;
    case BELOW_PLATES: // riveted steel plates
        AddNoise(image, random, 0.06, 4);
        Tiles(image, 2, 1, random, 0.1);
        break;
    case BELOW_FLOOR: // polished boards
        AddNoise(image, random, 0.05, 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (x % (size / 8) == 0) image.At(x, y) = Shade(image.At(x, y), -0.3);
        break;
    case BELOW_STONE:
        AddNoise(image, random, 0.1, 3);
        Tiles(image, 4, 1, random, 0.15);
        break;
    default: // sand and grass: dunes of light and shade, then grain
        AddNoise(image, random, 0.18, size / 4);
        AddNoise(image, random, 0.1, 2);
        break;
    }
    return image;
}

} // namespace content
