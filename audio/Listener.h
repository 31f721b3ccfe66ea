#pragma once
// Listeners and positioned sounds. The channel controller owns both; its 3D
// pass starts each sound on a positioned channel while the nearest listener
// is in range and sets its pan and volume from the listener-space position.
#include "core/Matrix.h"
#include "core/Transform.h"
#include "core/Vector.h"

#include <cstdint>

class SAMPLE_BANK;

// Where the listener stands: a placement that is either position, rotation
// (radians, applied Z, X, Y) and scale, or a matrix.
class LISTENER {
public:
    LISTENER();

    // Position and rotation with unit scale.
    void SetPosRot(const VECTOR& position, const VECTOR& rotation);
    // A copy of the transform, of whichever kind it is.
    void SetTransform(const TRANSFORM& transform);
    // Rebuilds the world-to-listener matrix: the inverse of the placement.
    void Update();

    TRANSFORM placement;
    MATRIX worldToListener;
};

class SOUND3D {
public:
    SOUND3D(SAMPLE_BANK* bank, int sampleIndex, int loop);
    ~SOUND3D(); // leaves the controller's list if still in it; stops its channel

    void SetPos(const VECTOR& p) { position = p; }
    void SetRange(float minimum, float maximum) { minRange = minimum; maxRange = maximum; }
    void SetVolume(float v);        // clamped to 0..1 (NaN: 0)

    int32_t channel = -1;
    uint8_t loop = 0;
    int32_t sampleIndex = -1;
    SAMPLE_BANK* bank = nullptr;
    VECTOR position;
    float minRange = 5.0f;
    float maxRange = 15.0f;          // the game writes this directly
    float volume = 1.0f;
};
