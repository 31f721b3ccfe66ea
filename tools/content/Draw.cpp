// Drawing helpers for the procedural pictures.
#include "Content.h"

#include <algorithm>
#include <cmath>

namespace content {

// Each channel saturates instead of spilling into its neighbour: 300 becomes 255 and -5 becomes 0.
uint32_t Argb(int a, int r, int g, int b)
{
    auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Blends all four bytes alike, alpha included. Halfway from 0xFF000000 to 0xFFFFFFFF each colour
// byte is 127.5, rounded to 128, while alpha stays 255.
uint32_t Mix(uint32_t from, uint32_t to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double a = double((from >> shift) & 0xFF), b = double((to >> shift) & 0xFF);
        result |= uint32_t(std::lround(a + (b - a) * t)) << shift;
    }
    return result;
}

fixtures::RGBA_IMAGE Gradient(int width, int height, uint32_t top, uint32_t bottom)
{
    fixtures::RGBA_IMAGE image = fixtures::RGBA_IMAGE::Filled(width, height, top);
    for (int y = 0; y < height; ++y) {
        // Dividing by height - 1 makes the last row exactly the bottom colour; a single row takes
        // the top colour and avoids dividing by zero.
        uint32_t c = Mix(top, bottom, height > 1 ? double(y) / double(height - 1) : 0.0);
        for (int x = 0; x < width; ++x) image.At(x, y) = c;
    }
    return image;
}

// Value noise: random strengths on a coarse grid, blended bilinearly between the four nearest
// points, so no pixel moves further than amount towards white or black.
void AddNoise(fixtures::RGBA_IMAGE& image, RANDOM& random, double amount, int cell)
{
    cell = std::max(cell, 1);
    // The two extra points leave room for ix + 1 at the far edge: width 10 and cell 4 give 4
    // columns, and x = 9 reads columns 2 and 3.
    int gw = image.width / cell + 2, gh = image.height / cell + 2;
    std::vector<double> grid(size_t(gw * gh));
    for (double& v : grid) v = random.Range(-amount, amount);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            double fx = double(x) / cell, fy = double(y) / cell;
            int ix = int(fx), iy = int(fy);
            double tx = fx - ix, ty = fy - iy;
            auto at = [&](int i, int j) { return grid[size_t(j * gw + i)]; };
            double v = (at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) +
                       (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty;
            uint32_t p = image.At(x, y);
            // Both targets keep the pixel's own alpha, so the noise changes colour only.
            uint32_t target = v > 0 ? (p | 0x00FFFFFF) : (p & 0xFF000000);
            image.At(x, y) = Mix(p, target, std::abs(v));
        }
}

void FillCircle(fixtures::RGBA_IMAGE& image, double cx, double cy, double radius, uint32_t argb)
{
    for (int y = std::max(0, int(cy - radius - 1)); y < std::min(image.height, int(cy + radius + 2)); ++y)
        for (int x = std::max(0, int(cx - radius - 1)); x < std::min(image.width, int(cx + radius + 2)); ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Coverage falls from 1 to 0 over one pixel across the edge, measured from the pixel's
            // centre, which smooths the outline.
            double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
            if (cover <= 0) continue;
            uint32_t under = image.At(x, y);
            double a = cover * double(argb >> 24) / 255.0;
            uint32_t mixed = Mix(under, argb | 0xFF000000u, a);
            // Taking the larger alpha means drawing on an opaque picture never makes it more
            // transparent.
            int alpha = std::max(int(under >> 24), int(std::lround(a * 255)));
            image.At(x, y) = (mixed & 0xFFFFFF) | uint32_t(alpha) << 24;
        }
}

// Overwrites pixels, alpha included, without blending. x1 and y1 are exclusive, and parts outside
// the picture are clipped.
void FillRect(fixtures::RGBA_IMAGE& image, int x0, int y0, int x1, int y1, uint32_t argb)
{
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) image.At(x, y) = argb;
}

void Frame(fixtures::RGBA_IMAGE& image, int thickness, uint32_t argb)
{
    FillRect(image, 0, 0, image.width, thickness, argb);
    FillRect(image, 0, image.height - thickness, image.width, image.height, argb);
    FillRect(image, 0, 0, thickness, image.height, argb);
    FillRect(image, image.width - thickness, 0, image.width, image.height, argb);
}

// Alpha is full out to hardness times the radius, then fades to nothing at the rim; with hardness
// 0.5, a point at 0.75 of the radius gets half.
fixtures::RGBA_IMAGE Spot(int size, uint32_t argb, double hardness)
{
    fixtures::RGBA_IMAGE image = fixtures::RGBA_IMAGE::Filled(size, size, argb & 0x00FFFFFF);
    double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
            // The floor of 1e-3 keeps a hardness of 1 from dividing by zero.
            double a = std::clamp((1 - d) / std::max(1e-3, 1 - hardness), 0.0, 1.0);
            image.At(x, y) = (argb & 0x00FFFFFF) | uint32_t(std::lround(a * double(argb >> 24))) << 24;
        }
    return image;
}

fixtures::SPRITE_IMAGE Sprite(fixtures::RGBA_IMAGE image, bool centredPivot)
{
    fixtures::SPRITE_IMAGE sprite;
    if (centredPivot) {
        // The pivot is read before the image is moved away below.
        sprite.pivotX = float(image.width) / 2;
        sprite.pivotY = float(image.height) / 2;
    }
    sprite.image = std::move(image);
    return sprite;
}

} // namespace content
