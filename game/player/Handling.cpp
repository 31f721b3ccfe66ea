/*
 * Turns settings, attributes and controls into the spins, accelerations and velocities that drive
 * a ball. HandlingAttributes feeds ComputeHandlingValues, whose result GroundModel reads each
 * step. Throttle, steer and driveTarget must already be in BALL_DRIVE when GroundModel runs, since
 * it reads them and writes back only the spins and skid. State lives with the caller, in
 * BALL_DRIVE and the driving flag; the air, brake and push functions depend on their arguments
 * alone.
 */
#include "game/player/Handling.h"

#include "core/Maths.h"
#include "core/Matrix.h"
#include "game/settings/GameConfig.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float INPUT_GAIN = 1.2566371f; // full deflection at 0.7957747 of the range
constexpr float DRIVE_TARGET_SCALE = 0.7f * 1.3f;

// t is not clamped: 0 gives lo, 1 gives hi, and a t outside 0..1 runs past the range.
float Range(float lo, float hi, float t) { return lo + (hi - lo) * t; }

// Maps a 1..10 scale to 0..1: 1 gives 0, 5.5 gives 0.5 and 10 gives 1.
float DebugAttribute(float value) { return (value - 1.0f) / 9.0f; }

VECTOR FlatAxis(VECTOR axis)
{
    axis.y = 0;
    axis.w = 1;
    axis.Normalise();
    return axis;
}

// Brakes v towards 0 by brake without passing it.
float BrakeSpin(float v, float brake)
{
    // Within brake of 0 the result is exactly 0, which GroundModel's stop test compares against: 3
    // braked by 5 gives 0, not -2.
    if (v > brake) return v - brake;
    if (v < -brake) return v + brake;
    return 0;
}

} // namespace

void HandlingAttributes(const GAME_SETTINGS& settings, bool career, const float* profileAttributes,
                        float out[HANDLING_ATTRIBUTES])
{
    // The debug profile wins over career tuning; a null profile falls back to 0.5 even in career.
    if (settings.useDebugProfile) {
        const float debug[HANDLING_ATTRIBUTES] = {settings.profileAccel,     settings.profileBrake,
                                                  settings.profileAirControl, settings.profileTraction,
                                                  settings.profileMaxSpeed,  settings.profileMaxBoostSpeed};
        for (int i = 0; i < HANDLING_ATTRIBUTES; ++i) out[i] = DebugAttribute(debug[i]);
        return;
    }
    for (int i = 0; i < HANDLING_ATTRIBUTES; ++i)
        out[i] = career && profileAttributes ? profileAttributes[i] : 0.5f;
}

HANDLING_VALUES ComputeHandlingValues(const GAME_SETTINGS& s, const float a[HANDLING_ATTRIBUTES])
{
    const int k = BALL_CLASS_EXPLORER;
    HANDLING_VALUES v;
    v.acceleration = Range(s.minAccel[k], s.maxAccel[k], a[0]);
    v.brake = Range(s.minBrake[k], s.maxBrake[k], a[1]);
    v.airControl = Range(s.minAirBrake[k], s.maxAirBrake[k], a[2]);
    v.traction = Range(s.minTraction[k], s.maxTraction[k], a[3]);
    v.topSpeed = Range(s.minSpeed[k], s.maxSpeed[k], a[4]);
    v.boostSpeed = Range(s.minBoostSpeed[k], s.maxBoostSpeed[k], a[5]);
    return v;
}

void HandlingControls(const HANDLING_INPUT& in, float& throttle, float& steer)
{
    // Key and stick are summed and capped before the subtraction: forwardKey 1 with forward 0.6
    // counts as 1, and back 0.25 leaves 0.75 * 1.2566371 = 0.942. The product itself is not capped
    // here.
    float fwd = std::min(1.0f, in.forwardKey + in.forward);
    float back = std::min(1.0f, in.backKey + in.back);
    float right = std::min(1.0f, in.rightKey + in.right);
    float left = std::min(1.0f, in.leftKey + in.left);
    throttle = (fwd - back) * INPUT_GAIN;
    steer = (left - right) * INPUT_GAIN;
}

// 100 km/h at throttle 1 gives 100 * 0.2777778 * 0.91, about 25.3.
float DriveTarget(float limitKph, float throttle) { return limitKph * throttle * KPH_TO_UNITS * DRIVE_TARGET_SCALE; }

GROUND_STEP GroundModel(BALL_DRIVE& d, const HANDLING_VALUES& values, const MATRIX& heading,
                        const VECTOR& bodyAngularVelocity, float tractionTurning, bool boosting, bool braking,
                        bool& driving)
{
    VECTOR right, forward;
    heading.GetAxisX(right);
    heading.GetAxisZ(forward);
    right = FlatAxis(right);
    forward = FlatAxis(forward);

    float accelerationStep = values.acceleration * 0.05f;
    // Traction counts squared against 50: 50 gives 1, 25 gives only 0.25.
    float tr = (values.traction / 50.0f) * (values.traction / 50.0f);
    // turnSpin is rebuilt from steer every step, so braking never wears it down over several
    // frames: a stop needs this step's value to be within brake.
    d.turnSpin = tr * 20.0f * d.steer;
    if (std::fabs(d.steer) > tractionTurning)
        d.skid = d.steer >= 0 ? (d.steer - tractionTurning) * tr : (d.steer + tractionTurning) * tr;
    float rollRate = right.Dot(bodyAngularVelocity);

    GROUND_STEP out;
    if (braking) {
        d.driveSpin = BrakeSpin(d.driveSpin, values.brake);
        d.turnSpin = BrakeSpin(d.turnSpin, values.brake);
        // The first stopped step only clears driving; the next one finds it false and asks for the
        // body to be disabled. A step without braking in between sets it again.
        if (d.driveSpin == 0 && d.turnSpin == 0) {
            out.result = GROUND_RESULT::STOPPED;
            if (driving) driving = false;
            else out.disableBody = true;
            return out;
        }
    } else {
        driving = true;
        float limit = boosting ? values.boostSpeed : values.topSpeed;
        // A limit of 0 (unset ranges) would divide by zero: no acceleration.
        float step = limit != 0 ? (limit - std::fabs(d.driveSpin)) / limit * accelerationStep : 0.0f;
        // The step shrinks linearly as driveSpin nears limit: acceleration 20, limit 100 and
        // driveSpin 25 give 0.75, or 3 when boosting.
        if (boosting) step *= 4;
        // Without throttle the spin follows the ball at 0.8 of its roll. A ball already rolling
        // faster in the throttle's direction hands over its rate; otherwise driveSpin eases
        // towards half the roll: 10 against a roll of 8 becomes 10 + (4 - 10) * 0.04 = 9.76.
        if (d.throttle == 0) d.driveSpin = 0.8f * rollRate;
        else if ((rollRate - d.driveSpin) * d.throttle > 0) d.driveSpin = rollRate;
        else d.driveSpin += (0.5f * rollRate - d.driveSpin) * (boosting ? 0.08f : 0.04f);

        if (d.driveTarget > 0 && d.driveSpin < d.driveTarget) d.driveSpin += step;
        else if (d.driveTarget < 0 && d.driveSpin > d.driveTarget) d.driveSpin -= step;
    }
    out.angularVelocity = forward * d.turnSpin + right * d.driveSpin;
    return out;
}

VECTOR AirSteering(float throttle, float steer, float airControl)
{
    VECTOR a(0, 0, 0, 1);
    // Tripling before the clamp gives full effect from a third of the deflection: 0.2 gives 0.6,
    // 0.4 gives 1.
    float k = Clamp(3 * steer, -1, 1);
    if (k != 0) a.x = -k * airControl;
    k = Clamp(3 * throttle, -1, 1);
    if (k != 0) a.z = k * airControl * 10;
    return a;
}

VECTOR AirBrakeAcceleration(const VECTOR& velocity, float airBrake)
{
    // Opposes the motion, at a quarter strength sideways: velocity (8, -4, 0) with airBrake 0.5
    // gives (-1, 2, 0).
    VECTOR v = velocity * airBrake;
    return VECTOR(-0.25f * v.x, -v.y, -0.25f * v.z);
}

VECTOR PushVelocity(const VECTOR& direction, float speed)
{
    VECTOR d = direction;
    // Normalising before flattening makes a steep push weaker along the ground: direction (0.6,
    // 0.8, 0) at speed 1.5 gives 36 * 0.6 = 21.6 along x.
    d.Normalise();
    d.y = 0;
    float s = Clamp(24 * speed, 24, 45);
    return VECTOR(s * d.x, 0, s * d.z);
}
