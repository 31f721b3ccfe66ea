#pragma once
// The 2D drawing of the menus and overlays: filled rectangles, three-colour
// gradients and the menu highlight bar, as triangles in the current view's
// primitive lists. The flags argument of each is the primitive layer
// (0..23, a larger number further back). Each needs a current view
// ("PRIM::SetVertex, View not set up" otherwise).
#include "core/Colour.h"
#include "core/Rectangle.h"
#include "core/Vector.h"

#include <cstdint>

constexpr float HIGHLIGHT_BAR_WIDTH = 384.0f;
constexpr float HIGHLIGHT_BAR_HEIGHT = 29.0f;
constexpr uint32_t HIGHLIGHT_BAR_COLOUR = 0xFF70ABF0;

// Where filled rectangles land on the screen, for the layout tests: when
// set, every rectangle reports its layer, its box and the largest alpha of
// its colours.
using RECT_DRAW_HOOK = void (*)(int layer, float x0, float y0, float x1, float y1, float alpha);
extern RECT_DRAW_HOOK RectDrawHook;

class USER_INTERFACE {
public:
    // Two triangles covering the rectangle in one colour.
    static void DrawRect(const RECTANGLE& rect, int flags, COLOUR_ARGB colour);
    static void FillRect(float x0, float y0, float x1, float y1, int flags, COLOUR_ARGB colour);
    // Left edge colour1, the vertical line at x0 + fraction × width colour2,
    // the right edge colour3; each vertical edge one colour.
    static void DrawGradientRect(const RECTANGLE& rect, int flags, COLOUR_ARGB colour1, float fraction,
                                 COLOUR_ARGB colour2, COLOUR_ARGB colour3);
    // 384 × 29 from the top-left point, clear at the left to
    // HIGHLIGHT_BAR_COLOUR at the right.
    static void DrawHighlightBar(const VECTOR2& topLeft, int flags);
};
