#pragma once
// RECTANGLE: a screen-space box in screen units with y growing downwards,
// stored as left, right, top, bottom.
#include "core/Vector.h"

struct RECTANGLE {
    float x0 = 0; // left
    float x1 = 0; // right
    float y0 = 0; // top
    float y1 = 0; // bottom

    void Set(float left, float top, float right, float bottom)
    {
        x0 = left;
        y0 = top;
        x1 = right;
        y1 = bottom;
    }
    VECTOR2 GetTopLeft() const { return VECTOR2(x0, y0); }
    VECTOR2 GetTopRight() const { return VECTOR2(x1, y0); }
    VECTOR2 GetBottomLeft() const { return VECTOR2(x0, y1); }
    VECTOR2 GetBottomRight() const { return VECTOR2(x1, y1); }
    VECTOR2 GetCentre() const { return VECTOR2((x0 + x1) * 0.5f, (y0 + y1) * 0.5f); }
    float GetWidth() const { return x1 - x0; }
    float GetHeight() const { return y1 - y0; }

    // Grows or shrinks each edge's distance from the centre by f.
    void Scale(const VECTOR2& f)
    {
        VECTOR2 c = GetCentre();
        x0 = c.x - (c.x - x0) * f.x;
        x1 = c.x + (x1 - c.x) * f.x;
        y0 = c.y - (c.y - y0) * f.y;
        y1 = c.y + (y1 - c.y) * f.y;
    }
    // This moved by d.
    RECTANGLE Offset(const VECTOR2& d) const
    {
        RECTANGLE moved;
        Offset(moved, d);
        return moved;
    }
    // out = this moved by d; this is unchanged.
    void Offset(RECTANGLE& out, const VECTOR2& d) const
    {
        RECTANGLE moved = *this; // out may be this
        moved.x0 += d.x;
        moved.x1 += d.x;
        moved.y0 += d.y;
        moved.y1 += d.y;
        out = moved;
    }
};
