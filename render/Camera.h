#pragma once
// The camera a view looks through. Once per frame of each view that uses it,
// the camera turns its placement (or a world matrix given to it) into the
// view and projection matrices, sends them to the device and keeps the
// world-to-screen matrix, its forward axis and its yaw for the rest of the
// frame: visibility tests, glare, facing entities and point sprites read
// them. A camera shared by several views holds the matrices of the last one.
#include "core/Matrix.h"
#include "render/Entity.h"

class VIEW;

class CAMERA : public ENTITY {
public:
    CAMERA();
    // From a model bank's entity record: the common entity part and the
    // field of view at 264 (60 degrees when 0). A spatial tree in the record
    // has its materials moved by firstMaterial, as every entity's.
    CAMERA(const BANK_BLOCK* block, uint32_t offset, int firstMaterial = 0);

    // Builds the matrices for view and sends them to its card. Fatal
    // "Unable to GetRot" for a matrix transform that is not node-driven.
    void Apply(VIEW* view);
    // Turns the camera to the target (roll 0) and clears the node-driven
    // flag. Fatal "Unable to SetRot" for a matrix transform.
    void LookAt(const VECTOR& target);
    // The debug marker, while ShowCameras is on.
    void Render(INSTANCE* instance, int node) override;
    void Release() override { ENTITY::Release(); }

    float fieldOfView = 1.0471976f; // vertical, full angle, radians
    float aspect = 1.3333334f;
    VECTOR viewScale = {1, 1, 1, 1};
    MATRIX worldMatrix;
    VECTOR forward = {0, 0, 0, 1};
    float yaw = 0.0f;
    // View × projection × clip-to-texture: x / w and y / w in 0..1 across
    // the viewport (y downwards), w the depth.
    MATRIX worldToScreenMatrix;
    MATRIX viewMatrix;
    MATRIX projectionMatrix;
};
