#pragma once
// The XOrb's handling arithmetic, free of the physics world so that it can
// be checked number by number: the six handling values from the settings
// and the player's attributes, the controls folded into throttle and steer,
// the ground model that sets the ball's spin, the air model's acceleration,
// the air brake and the bumper push. The player's update feeds it the body's
// state and applies what it returns.
#include "core/Vector.h"

struct GAME_SETTINGS;
struct MATRIX;

constexpr float KPH_TO_UNITS = 0.2777778f; // km/h to world units per second
constexpr int HANDLING_ATTRIBUTES = 6;     // acceleration, brake, air control, traction, top speed, boost speed

struct HANDLING_VALUES {
    float acceleration = 0;
    float brake = 0;
    float airControl = 0;
    float traction = 0;
    float topSpeed = 0;   // km/h
    float boostSpeed = 0; // km/h
};

// The six attributes in 0..1: the debug profile when "UseDebugProfile" is on
// ((value - 1) / 9), else the profile's tuning in career, else 0.5 each.
// profileAttributes may be null outside career.
void HandlingAttributes(const GAME_SETTINGS& settings, bool career, const float* profileAttributes,
                        float out[HANDLING_ATTRIBUTES]);
// min + (max - min) * attribute for each value, always from the class 0
// ranges.
HANDLING_VALUES ComputeHandlingValues(const GAME_SETTINGS& settings, const float attributes[HANDLING_ATTRIBUTES]);

// The action map's analog values of one player, by action number.
struct HANDLING_INPUT {
    float left = 0, right = 0, forward = 0, back = 0;             // actions 3..6
    float leftKey = 0, rightKey = 0, forwardKey = 0, backKey = 0; // actions 7..10
};
// t = (fwd - back) * 1.2566371 and s = (left - right) * 1.2566371, each
// direction first capped at 1: full deflection at 0.7957747 of the range.
void HandlingControls(const HANDLING_INPUT& input, float& throttle, float& steer);

// The ground model's state, kept by the player between frames.
struct BALL_DRIVE {
    float throttle = 0;    // -1..1, forward positive
    float steer = 0;       // -1..1, left positive
    float driveSpin = 0;   // radians per second about the heading's right axis
    float driveTarget = 0; // the spin the throttle asks for
    float turnSpin = 0;    // radians per second about the heading's forward axis
    float skid = 0;        // steering beyond the traction limit, for the camera
};

// What one ground step asks of the body.
enum class GROUND_RESULT {
    SPIN,      // set the angular velocity to angularVelocity
    STOPPED,   // both spins braked to 0: zero both velocities (the body may sleep)
};

struct GROUND_STEP {
    GROUND_RESULT result = GROUND_RESULT::SPIN;
    VECTOR angularVelocity{0, 0, 0, 1};
    bool disableBody = false; // a stop on the second frame in a row
};

// One frame of the ground model. heading is the player's heading;
// bodyAngularVelocity the ball body's; braking is a held brake action or
// the first second of control; driving is the process-wide flag shared by
// all players (set by driving, absorbing the first frame of a full stop).
GROUND_STEP GroundModel(BALL_DRIVE& drive, const HANDLING_VALUES& values, const MATRIX& heading,
                        const VECTOR& bodyAngularVelocity, float tractionTurning, bool boosting, bool braking,
                        bool& driving);

// The spin the throttle asks for with the limit (km/h) of this frame.
float DriveTarget(float limitKph, float throttle);

// The air steering vector before the heading turns it.
VECTOR AirSteering(float throttle, float steer, float airControl);

// The air brake's acceleration for the ball's linear velocity: v = velocity
// * ab gives (-0.25 v.x, -v.y, -0.25 v.z).
VECTOR AirBrakeAcceleration(const VECTOR& velocity, float airBrake);

// The velocity a bumper push launches the ball with: the summed direction
// normalised, flattened, at clamp(24 * speed, 24, 45). A zero direction
// gives no horizontal velocity (nothing to normalise).
VECTOR PushVelocity(const VECTOR& direction, float speed);
