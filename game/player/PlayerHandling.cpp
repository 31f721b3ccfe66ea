// The handling step of a rolling player: the controls become the ball's
// spin on the ground and an acceleration in the air.
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "input/Controller.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"

#include <cmath>

namespace {

constexpr float MASS_LIGHT = 15.0f;
constexpr float MASS_HEAVY = 550.0f;
constexpr float ATTRACT_BALL_DROP = 0.06f; // the ball sits this much below the recorded pose

float Analog(int action, int mask) { return GameInput.GetAnalogMasked(action, mask); }

} // namespace

// The direction that counts as forward for steering and boosts. The chase view gives only the
// camera's yaw, without its pitch, so a camera looking down does not drive the ball into the
// ground.
MATRIX PLAYER::GetHeading() const
{
    MATRIX heading;
    heading.Identity();
    if (cameraMode == CAMERA_CHASE) {
        VECTOR r;
        camera.transform.GetRot(r);
        heading.RotationZXY(VECTOR(0, r.y, 0));
    } else if (cameraMode == CAMERA_OVERHEAD) {
        heading.RotationZXY(VECTOR(0, overheadYaw, 0));
    }
    return heading;
}

// Takes the matrix's translation out again, since directions and velocities may only be rotated.
static VECTOR HeadingRotated(const MATRIX& heading, const VECTOR& v)
{
    VECTOR out;
    heading.Transform(out, v);
    return VECTOR(out.x - heading.m[12], out.y - heading.m[13], out.z - heading.m[14]);
}

// Adds the whole speed in one go with no dt, so it must be called once per boost and not each
// frame.
void PLAYER::Boost(bool big)
{
    if (physics) physics->AddLinearVelocity(HeadingRotated(GetHeading(), VECTOR(0, 0, big ? 40.0f : 20.0f)), 0);
}

// The kick goes backwards along the heading, not against the ball's actual motion.
void PLAYER::Brake()
{
    if (physics) physics->AddLinearVelocity(HeadingRotated(GetHeading(), VECTOR(0, 0, -15.0f)), 0);
}

// Replaces the ball's velocity with one made from the collected direction and the present speed,
// then empties the collection for the next contact. Without a physics object the push stays
// pending.
void PLAYER::ApplyPendingPush()
{
    if (pushCount == 0 || !physics) return;
    physics->SetLinearVelocity(PushVelocity(pushDirection, LinearVelocity().Length()), 0);
    Host()->PlaySound(SOUND_BUMPERS, 1.0f, false);
    pushDirection = VECTOR(0, 0, 0, 1);
    pushCount = 0;
}

// Sets mass, gravity and camera mode before any driving, because GetHeading depends on cameraMode
// and so decides where the controls push the ball.
void PLAYER::HandlingStep(float dt)
{
    PLAYER_HOST* game = Host();
    const GAME_SETTINGS& settings = *GameConfig;
    const int mask = 1 << number;
    // DriveBall brakes a grounded ball while this is below 1, so it is held during its first
    // second of control.
    controlTime += dt;

    if (massFlickerTimer > 0) {
        // n counts tenths of the state timer. Every third value leaves the mass as it was; the
        // others pick by a cycle of 31: n = 4 gives light, n = 10 gives heavy, n = 32 gives light
        // again.
        int n = int(game->GameStateTimer() * 10);
        if (n % 3 != 0) physics->SetMass(n % 31 < 8 ? MASS_LIGHT : MASS_HEAVY, 0);
    } else {
        // Written on each step without a flicker, so the normal mass comes back by itself when the
        // timer runs out.
        physics->SetMass(settings.mass[BALL_CLASS_EXPLORER], 0);
    }
    // The record's gravity is doubled, so 10 becomes -20 downwards. Without a record the world
    // keeps the gravity it has.
    if (const LEVEL_RECORD* record = game->LevelRecord())
        PhysicsWorld.SetGravity(VECTOR(0, -2 * record->gravity, 0));
    camera.SetFollowSpeeds(VECTOR(settings.chaseCameraSpeed, settings.chaseCameraSpeed, settings.chaseCameraSpeed, 1));
    if (physics) physics->AddLinearVelocity(game->FanForce(BallPosition()), 0);
    // Chosen afresh each step: the overhead view lasts only while its button is held, and split
    // screen and the attract run stay with the chase.
    cameraMode = !game->Multiplayer() && Analog(GAME_ACTION_OVERHEAD_CAMERA, mask) != 0 && !game->Attract()
                     ? CAMERA_OVERHEAD
                     : CAMERA_CHASE;

    if (game->GameState() != GAME_STATE_INTRO && !onGoal) {
        // Stands outside the CanControl test, so stunts are still watched while the player has no
        // control.
        StuntTriggers(dt);
        if (CanControl()) {
            DriveBall(dt);
            bool special = GameInput.PressedMasked(GAME_ACTION_SPECIAL_FIRE, mask);
            bool fire = GameInput.PressedMasked(GAME_ACTION_FIRE, mask);
            // The call stands left of the ||, so the second button is polled even when the first
            // was already pressed.
            fire = GameInput.PressedMasked(GAME_ACTION_FIRE_2, mask) || fire;
            WeaponControls(special, fire);
            BallGameControls();
        }
        if (cameraMode == CAMERA_OVERHEAD)
            overheadYaw += (Analog(GAME_ACTION_CAMERA_YAW_PLUS, mask) - Analog(GAME_ACTION_CAMERA_YAW_MINUS, mask)) * dt * 2;
    }
    UpdateRollingSound(dt);
}

// Reads sticks, keys and mouse into a throttle and a steer value, then uses them in one of three
// ways: the recording overrides them, a grounded ball gets spin, and an airborne ball gets
// acceleration.
void PLAYER::DriveBall(float dt)
{
    PLAYER_HOST* game = Host();
    const GAME_SETTINGS& settings = *GameConfig;
    const int mask = 1 << number;

    float attributes[HANDLING_ATTRIBUTES];
    HandlingAttributes(settings, game->GameType() == GAME_TYPE_CAREER, Profile()->attributes, attributes);
    HANDLING_VALUES values = ComputeHandlingValues(settings, attributes);

    HANDLING_INPUT input;
    input.left = Analog(GAME_ACTION_ANALOG_LEFT, mask);
    input.right = Analog(GAME_ACTION_ANALOG_RIGHT, mask);
    input.forward = Analog(GAME_ACTION_ANALOG_UP, mask);
    input.back = Analog(GAME_ACTION_ANALOG_DOWN, mask);
    input.leftKey = Analog(GAME_ACTION_LEFT, mask);
    input.rightKey = Analog(GAME_ACTION_RIGHT, mask);
    input.forwardKey = Analog(GAME_ACTION_UP, mask);
    input.backKey = Analog(GAME_ACTION_DOWN, mask);
    float t, s;
    HandlingControls(input, t, s);

    float mx = 0, my = 0;
    if (game->MouseControl()) {
        for (int i = 0; i < Controllers.count; ++i) {
            CONTROLLER* c = Controllers[i];
            if (!c || c->kind != CONTROLLER_MOUSE) continue;
            mx = c->GetValue(VALUE_AXIS, 0) - c->GetValue(VALUE_AXIS, 1);
            my = c->GetValue(VALUE_AXIS, 2) - c->GetValue(VALUE_AXIS, 3);
            break;
        }
        // Mouse steering latches: moving the mouse turns it on and it stays on while the mouse
        // rests. The stick and key test comes after it, so those win when both are used in one
        // step.
        if (mx != 0 || my != 0) mouseSteering = true;
    }
    if (t != 0 || s != 0) mouseSteering = false;
    if (mouseSteering) {
        // Mouse movement adds up and fades by 5% per step, so a resting mouse takes a throttle of
        // 0.8 to 0.76 and on towards 0.
        drive.throttle = Clamp(drive.throttle * 0.95f + my, -1, 1);
        drive.steer = Clamp(drive.steer * 0.95f + mx, -1, 1);
    } else {
        drive.throttle = Clamp(t, -1, 1);
        drive.steer = Clamp(s, -1, 1);
    }
    // Turning harder than driving costs a quarter of the drive spin each step, for instance 8 to
    // 6.
    if (std::fabs(drive.steer) > std::fabs(drive.throttle)) drive.driveSpin *= 0.75f;

    // The attract run: the recording rolls the ball.
    MATRIX recorded;
    // When no recorded pose is available the attract run goes on into normal driving below.
    if (game->GameState() == GAME_STATE_ATTRACT && game->GhostPose(recorded)) {
        physics->EnableBody(0);
        VECTOR position(recorded.m[12], recorded.m[13] - ATTRACT_BALL_DROP, recorded.m[14], 1);
        if (ball.nodes.count > 0) ball.SetPos(position, 0);
        physics->SetRotationFromMatrix(recorded, 0);
        physics->SetPosition(position, 0);
        return; // weapons and the ball game's controls belong to their rules
    }
    // A stopped ball may have had its body disabled at the end of the previous step; it has to be
    // enabled again before new input can move it.
    physics->EnableBody(0);
    bool boosting =
        GameInput.HeldMasked(GAME_ACTION_BOOST, mask) || GameInput.HeldMasked(GAME_ACTION_BOOST_MOUSE, mask);
    float limit = boosting ? values.boostSpeed : values.topSpeed;
    drive.driveTarget = DriveTarget(limit, drive.throttle);
    VECTOR air = AirSteering(drive.throttle, drive.steer, values.airControl);

    MATRIX heading = GetHeading();
    if (grounded) {
        VECTOR spin;
        physics->GetAngularVelocity(spin, 0);
        bool braking = GameInput.HeldMasked(GAME_ACTION_BRAKE, mask) || GameInput.HeldMasked(GAME_ACTION_BRAKE_MOUSE, mask) ||
                       controlTime < 1.0f;
        GROUND_STEP step = GroundModel(drive, values, heading, spin, settings.tractionTurning[BALL_CLASS_EXPLORER],
                                       boosting, braking, PlayerDriving);
        // Both velocities are cleared, since a leftover one would keep the ball creeping after the
        // model has declared it stopped.
        if (step.result == GROUND_RESULT::STOPPED) {
            VECTOR zero(0, 0, 0);
            physics->SetAngularVelocity(zero, 0);
            physics->SetLinearVelocity(zero, 0);
            if (step.disableBody) physics->DisableBody(0);
        } else {
            physics->SetAngularVelocity(step.angularVelocity, 0);
        }
        // Air steering and the air brake below are thus for a ball off the ground only.
        return;
    }
    physics->ApplyLinearAcceleration(HeadingRotated(heading, air), 0);
    if (Analog(GAME_ACTION_BRAKE, mask) != 0 && airBrakeTime > 0) {
        // HaloIntensity reads this flag to show the air brake's glow in place of the speed glow.
        if (!(weaponTimer[1] > 0)) airBrakeSound = true;
        int k = Profile()->ballClass;
        // The class indexes the settings arrays, so a value out of range falls back to the
        // explorer's.
        if (k < 0 || k >= BALL_CLASSES) k = BALL_CLASS_EXPLORER;
        // Blends between the class's limits: with a minimum of 2, a maximum of 6 and a brake value
        // of 0.5 the result is 4.
        float ab = settings.minAirBrake[k] + (settings.maxAirBrake[k] - settings.minAirBrake[k]) * values.brake;
        physics->ApplyLinearAcceleration(AirBrakeAcceleration(LinearVelocity(), ab), 0);
        // The air brake uses up its time only while it works; at 0 the test above shuts it off.
        airBrakeTime = std::max(airBrakeTime - dt, 0.0f);
    }
}
