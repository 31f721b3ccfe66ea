/*
 * Draws the window icon in layers on a clear square: three blue bars form the gate, then a ball
 * shaded pixel by pixel covers its middle, all measured in 32nds of the size.
 */
#include "Content.h"

#include <cmath>

namespace content {

// A shaded ball rolling through a gate, on a clear background.
fixtures::RGBA_IMAGE WindowIcon(int size)
{
    fixtures::RGBA_IMAGE image = fixtures::RGBA_IMAGE::Filled(size, size, 0);
    double s = size / 32.0;
    FillRect(image, int(3 * s), int(4 * s), int(6 * s), int(30 * s), 0xFF2080FF);
    FillRect(image, int(26 * s), int(4 * s), int(29 * s), int(30 * s), 0xFF2080FF);
    FillRect(image, int(3 * s), int(3 * s), int(29 * s), int(6 * s), 0xFF2080FF);
    double r = 10 * s, cx = 16 * s, cy = 18 * s;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r, d = dx * dx + dy * dy;
            // Pixels outside the ball keep the gate or clear background, and the root below never
            // gets a negative number.
            if (d > 1) continue;
            // Light from the upper left.
            double z = std::sqrt(1 - d), light = std::max(0.0, (-dx - dy + z) / std::sqrt(3.0));
            // At the ball's centre light is 1/√3, about 0.58, giving a mix of 0.68.
            image.At(x, y) = Mix(0xFF603010, 0xFFFFE0A0, 0.25 + 0.75 * light);
        }
    return image;
}

} // namespace content
