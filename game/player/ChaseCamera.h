#pragma once
// The camera that follows a player's ball: a damped spring in spherical
// coordinates around a target point, turned by the camera actions and the
// ball's skid, kept out of walls by ray casts against the level's meshes
// (objects named "GATE..." never block it), and placed directly for the
// bowling view.
#include "core/Vector.h"
#include "render/Camera.h"

struct SPHERICAL {
    float radius = 0, yaw = 0, pitch = 0;
};

class CHASE_CAMERA : public CAMERA {
public:
    CHASE_CAMERA();

    // radius := |v| + 0.001 (at least 0.001); an x closer to 0 than 0.0001
    // counts as 0.001; pitch is negative for a point above the origin.
    static SPHERICAL ToSpherical(const VECTOR& v);
    static VECTOR FromSpherical(float radius, float yaw, float pitch);

    void Setup(const VECTOR& rotation, const VECTOR& eyeOffset, const VECTOR& lookOffset, int player);
    void SetOffset(const VECTOR& offset) { eyeOffset = offset; }
    void SetFollowSpeeds(const VECTOR& speeds) { followSpeeds = speeds; }
    void SetTarget(const VECTOR& target) { targetPosition = target; }
    void SetEye(const VECTOR& eye) { eyePosition = eye; }

    // Four spring substeps of dt / 4, the camera input turning the orbit.
    void Update(float dt, float yawInput, float pitchInput);
    // The eye at rest behind position, as rotation faces, with no speed.
    void Reset(const VECTOR& position, const VECTOR& rotation);
    using CAMERA::Reset; // the entity's own, left as it is
    // The bowling view: an arm around pivot turning towards the rotation.
    void LookFrom(const VECTOR& pivot, const VECTOR& lookPoint, float dt);
    // current turned towards wanted, fast far off and slowing as it closes.
    static void TurnTowards(float wanted, float& current, float speed, float dt);

    // The eye the spring wants for an orbit of (radius, yaw, pitch).
    VECTOR TestObstruction(float radius, float yaw, float pitch, float extra);

    VECTOR rotation{0, 0, 0, 1};
    int player = 0;
    VECTOR currentRotation{0, 0, 0, 1};
    VECTOR followSpeeds{0, 0, 0, 1};
    VECTOR eyeOffset{0, 0, 0, 1};
    VECTOR lookOffset{0, 0, 0, 1};
    float stiffness = 100.0f;
    float damping = 20.0f;
    float yawRate = 0, pitchRate = 0;
    VECTOR eyePosition{0, 0, 0, 1};
    VECTOR eyeVelocity{0, 0, 0, 0};
    VECTOR targetPosition{0, 0, 0, 1};
    float orbitRadius = 10.0f;
    float orbitYaw = 0;
    float orbitPitch = -0.5f;
    float orbitExtra = 0;
    // The near distance of the game's first view, for the wall clearance.
    float nearDistance = 1.0f;

private:
    void Place(const VECTOR& pivot, const VECTOR& lookPoint, float dt);
    VECTOR LineOfSight(const VECTOR& target, const VECTOR& eye) const;
    void SetShownEye(const VECTOR& eye);
};
