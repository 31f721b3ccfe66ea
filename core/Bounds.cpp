#include "core/Bounds.h"

void BOUNDS::Set(const VECTOR& minimum, const VECTOR& maximum)
{
    min = minimum;
    max = maximum;
    const float x[2] = {min.x, max.x}, y[2] = {min.y, max.y}, z[2] = {min.z, max.z};
    // Per face: (min x, max z), (max x, max z), (max x, min z), (min x, min z).
    const int faceX[4] = {0, 1, 1, 0}, faceZ[4] = {1, 1, 0, 0};
    for (int face = 0; face < 2; ++face)
        for (int i = 0; i < 4; ++i) corners[face * 4 + i] = VECTOR(x[faceX[i]], y[face], z[faceZ[i]]);
    DeriveAxes();
    axisAligned = 1;
}

void BOUNDS::SetCorners(const VECTOR* eight)
{
    for (int i = 0; i < 8; ++i) corners[i] = eight[i];
    DeriveAxes();
    axisAligned = 0;
}

void BOUNDS::DeriveAxes()
{
    axes[0] = corners[6] - corners[7];
    axes[1] = corners[7] - corners[3];
    axes[2] = corners[4] - corners[7];
    for (VECTOR& axis : axes) {
        axis.Normalise();
        axis.w = 1;
    }
}
