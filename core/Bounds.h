#pragma once
// BOUNDS: an entity's bounding box as eight corners and the unit directions
// of its X, Y and Z edges, built from a minimum and maximum (axis-aligned) or
// from eight corners the caller gives (any orientation).
//
// Corners 0-3 lie on the minimum-y face and 4-7 on the maximum-y face, each
// face in the order (min x, max z), (max x, max z), (max x, min z),
// (min x, min z). The axes are corner 6 - corner 7, corner 7 - corner 3 and
// corner 4 - corner 7, normalised (a zero edge stays zero).
#include "core/Vector.h"

#include <cstdint>

struct BOUNDS {
    int32_t axisAligned = 0; // 1 after Set, 0 after SetCorners
    VECTOR min, max;         // as given to Set; SetCorners leaves them
    VECTOR corners[8];
    VECTOR axes[3];

    void Set(const VECTOR& minimum, const VECTOR& maximum);
    void SetCorners(const VECTOR* eight);

private:
    void DeriveAxes();
};
