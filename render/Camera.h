#pragma once
// The camera a view looks through. For now only what the primitive passes
// read: the opening angle (point-sprite scale) and the view matrix that the
// 3D pass puts back after its camera-space kinds.
#include "core/Matrix.h"

class CAMERA {
public:
    CAMERA() { viewMatrix.Identity(); projectionMatrix.Identity(); }

    float fieldOfView = 1.0471976f; // vertical, full angle, radians
    float aspect = 1.3333334f;
    MATRIX viewMatrix;
    MATRIX projectionMatrix;
};
