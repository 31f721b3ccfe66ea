/*
 * Draws flat and shaded rectangles as 2D triangles. FillRect and DrawGradientRect each take a
 * primitive from PRIM::SetVertex, set its layer, write its corners through SetQuad and pass it to
 * PRIM::Submit; DrawRect and DrawHighlightBar go through them. RectDrawHook, when set, hears of
 * each rectangle before its primitive is built.
 */
#include "ui/UserInterface.h"

#include "render/Primitive.h"

#include <algorithm>

namespace {

// A quad as two triangles: top-left, top-right, bottom-left, then
// top-right, bottom-right, bottom-left; the left edge one colour, the right
// edge another.
void SetQuad(PRIM* prim, int first, float x0, float y0, float x1, float y1, COLOUR_ARGB left, COLOUR_ARGB right)
{
    prim->SetVertex2D(first + 0, VECTOR2(x0, y0), left);
    prim->SetVertex2D(first + 1, VECTOR2(x1, y0), right);
    prim->SetVertex2D(first + 2, VECTOR2(x0, y1), left);
    prim->SetVertex2D(first + 3, VECTOR2(x1, y0), right);
    prim->SetVertex2D(first + 4, VECTOR2(x1, y1), right);
    prim->SetVertex2D(first + 5, VECTOR2(x0, y1), left);
}

} // namespace

RECT_DRAW_HOOK RectDrawHook = nullptr;

void USER_INTERFACE::DrawRect(const RECTANGLE& rect, int flags, COLOUR_ARGB colour)
{
    FillRect(rect.x0, rect.y0, rect.x1, rect.y1, flags, colour);
}

void USER_INTERFACE::FillRect(float x0, float y0, float x1, float y1, int flags, COLOUR_ARGB colour)
{
    if (RectDrawHook) RectDrawHook(flags, x0, y0, x1, y1, float(colour.argb >> 24) / 255.0f);
    // The count is in triangles: 2 make room for the six vertices SetQuad writes.
    PRIM* prim = PRIM::SetVertex(PRIM_TRIANGLES_2D, 2);
    prim->SetLayer(flags);
    SetQuad(prim, 0, x0, y0, x1, y1, colour, colour);
    PRIM::Submit(prim);
}

void USER_INTERFACE::DrawGradientRect(const RECTANGLE& rect, int flags, COLOUR_ARGB colour1, float fraction,
                                      COLOUR_ARGB colour2, COLOUR_ARGB colour3)
{
    // With x0 = 100, x1 = 300 and fraction 0.25 the middle is 150.
    float middle = rect.x0 + fraction * (rect.x1 - rect.x0);
    if (RectDrawHook) {
        // Both quads are reported as one box, so alphas 0x00, 0x7F and 0xFF give 1.0.
        uint32_t alpha = std::max({colour1.argb >> 24, colour2.argb >> 24, colour3.argb >> 24});
        RectDrawHook(flags, rect.x0, rect.y0, rect.x1, rect.y1, float(alpha) / 255.0f);
    }
    PRIM* prim = PRIM::SetVertex(PRIM_TRIANGLES_2D, 4);
    prim->SetLayer(flags);
    SetQuad(prim, 0, rect.x0, rect.y0, middle, rect.y1, colour1, colour2);
    // Starts at vertex 6, behind the first quad's six, and repeats colour2 at middle so that the
    // two shades meet without a step.
    SetQuad(prim, 6, middle, rect.y0, rect.x1, rect.y1, colour2, colour3);
    PRIM::Submit(prim);
}

void USER_INTERFACE::DrawHighlightBar(const VECTOR2& topLeft, int flags)
{
    RECTANGLE bar;
    bar.Set(topLeft.x, topLeft.y, topLeft.x + HIGHLIGHT_BAR_WIDTH, topLeft.y + HIGHLIGHT_BAR_HEIGHT);
    // All three colours keep the same red, green and blue, so only the alpha changes across the
    // bar: 0, 127, 255.
    const uint32_t rgb = HIGHLIGHT_BAR_COLOUR & 0x00FFFFFFu;
    // Halfway the colour is half on: one straight shade across the bar.
    DrawGradientRect(bar, flags, COLOUR_ARGB(rgb), 0.5f, COLOUR_ARGB(rgb | 0x7F000000u),
                     COLOUR_ARGB(HIGHLIGHT_BAR_COLOUR));
}
