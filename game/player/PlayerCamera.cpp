// Which camera work a player's state calls for: the intro sweep, the chase,
// the finish, the fall and the overhead view.
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/rules/Bowling.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"

#include <cmath>

namespace {

constexpr float SPLIT_FOV_TWO = 1.2217305f; // 70 degrees
constexpr float SPLIT_FOV = 1.0471976f;     // 60 degrees

// Turns a held key into a full stick deflection, so that opposite keys cancel and add to the
// analog values.
float Down(int action) { return GameInput.FindDown(action) ? 1.0f : 0.0f; }

} // namespace

// The cases are tried in order and the first that applies returns: intro sweep, bowling pins,
// single-player finish, fall, chase, overhead. Moving one changes which view wins when two apply,
// such as a fall during the chase.
void PLAYER::UpdateCamera(float dt)
{
    PLAYER_HOST* game = Host();
    VECTOR ballPosition = BallPosition();
    const int mask = 1 << number;

    if (state == PLAYER_START) {
        MATRIX r;
        r.RotationZXY(camera.currentRotation);
        VECTOR arm;
        r.Transform(arm, camera.eyeOffset);
        VECTOR pivot = ballPosition + arm;
        // Holding the key runs the same step three times with an unchanged dt, so the sweep goes
        // three times as fast along the same path.
        int passes = GameInput.HeldMasked(GAME_ACTION_FAST_INTRO, mask) ? 3 : 1;
        for (int i = 0; i < passes; ++i) {
            sweepAngles += sweepVelocity * dt;
            sweepVelocity += sweepAcceleration * dt;
            sweepDistance += sweepDistanceVelocity * dt;
            sweepDistanceVelocity += sweepDistanceAcceleration * dt;
        }
        MATRIX sweep, yaw;
        sweep.RotationZXY(sweepAngles);
        VECTOR v;
        // The arm shrinks with sweepDistance; at 0 the camera stands on the pivot, the ball's
        // position plus the rotated eye offset.
        sweep.Transform(v, VECTOR(0, 0, -sweepDistance));
        yaw.RotationZXY(VECTOR(0, camera.currentRotation.y, 0));
        VECTOR turned;
        yaw.Transform(turned, v);
        camera.SetPos(pivot + turned);
        camera.LookAt(ballPosition + camera.lookOffset);
        // A negative distance is the sign that the sweep is over, so the attract run skips the
        // rest of it.
        if (game->GameState() == GAME_STATE_ATTRACT) sweepDistance = -1;
        if (sweepDistance < 0 && dt > 0) {
            if (game->GameType() == GAME_TYPE_BALL_GAME) game->PlaySound(SOUND_BALL_GAME_START, 1.0f, false);
            // The follow camera takes over the ball as target and the sweep's last position as its
            // eye, so the chase starts from where the sweep ended.
            camera.SetTarget(ballPosition);
            VECTOR eye;
            camera.transform.GetPos(eye);
            camera.SetEye(eye);
            game->SetState(GAME_STATE_PLAY_REQUESTED);
        }
        return;
    }
    // At the pins the camera watches them from the lane's side.
    if (game->GameType() == GAME_TYPE_BOWLING && atPins) {
        if (const BOWLING_GAME* bowling = game->Bowling()) {
            camera.LookFrom(bowling->headPin + BowlingCameraOffset(bowling->lane), bowling->headPin, dt);
            return;
        }
    }
    // Runs from 0 to 1 or back in a fifth of a second. DrawHud leaves out the ball and ring in the
    // chase view while this is 0.
    zoom = Clamp(zoomDirection ? zoom - 5 * dt : zoom + 5 * dt, 0, 1);

    if (state == PLAYER_FINISHED && !game->Multiplayer()) {
        if (stateTimer < 20.0f) {
            VECTOR p;
            camera.transform.GetPos(p);
            p.y += 0.5f * dt;
            camera.SetPos(p);
        }
        // BallAlpha takes the smaller of this and the fade, so a ball at full scale vanishes
        // within two seconds of the finish.
        goalScale = std::max(goalScale - 0.5f * dt, 0.0f);
        return;
    }
    if (fell) {
        VECTOR p;
        camera.transform.GetPos(p);
        MATRIX m;
        camera.transform.GetMatrix(m);
        VECTOR u;
        m.GetAxisZ(u);
        // Flattened so that the camera backs off horizontally, one unit behind the ball, however
        // steeply it looks down.
        u.y = 0;
        u.Normalise();
        float scale = GameConfig ? GameConfig->cameraPullBackScale : 0;
        // The height grows with the distance to the ball: at distance 10, dt 0.1 and scale 1 the
        // camera rises by 0.5.
        VECTOR q(ballPosition.x - u.x, p.y + (p - ballPosition).Length() * dt * scale * 0.5f, ballPosition.z - u.z);
        const LEVEL_RECORD* record = game->LevelRecord();
        // At the record's height limit, or without a record, the camera stops moving and only
        // turns after the ball.
        if (record && q.y < record->cameraPullBackHeight) camera.SetPos(q);
        camera.LookAt(ballPosition);
        return;
    }
    if (cameraMode == CAMERA_CHASE) {
        float yawInput = 0, pitchInput = 0;
        if (!game->Attract()) {
            yawInput = (GameInput.GetAnalog(GAME_ACTION_CAMERA_YAW_PLUS) - GameInput.GetAnalog(GAME_ACTION_CAMERA_YAW_MINUS)) +
                       (Down(GAME_ACTION_CAMERA_KEY_YAW_PLUS) - Down(GAME_ACTION_CAMERA_KEY_YAW_MINUS));
            pitchInput =
                (GameInput.GetAnalog(GAME_ACTION_CAMERA_PITCH_PLUS) - GameInput.GetAnalog(GAME_ACTION_CAMERA_PITCH_MINUS)) +
                (Down(GAME_ACTION_CAMERA_KEY_PITCH_PLUS) - Down(GAME_ACTION_CAMERA_KEY_PITCH_MINUS));
        }
        yawInput += drive.skid;
        // Cleared once read, so that one skid turns the camera once.
        drive.skid = 0;
        camera.SetTarget(ballPosition);
        if (!game->Multiplayer()) {
            camera.Update(dt, yawInput, pitchInput);
            camera.LookAt(ballPosition);
        } else {
            camera.Update(dt, 0, 0);
            camera.LookAt(ballPosition + VECTOR(0, 2, 0));
            int players = 0;
            for (int i = 0; i < 4; ++i)
                if (PLAYER* p = game->Player(i); p && p->active) ++players;
            camera.fieldOfView = players == 2 ? SPLIT_FOV_TWO : SPLIT_FOV;
        }
        VECTOR eye;
        camera.transform.GetPos(eye);
        float d = (eye - ballPosition).Length();
        // The ball is hidden nearer than 3 and solid from 7 on, so it does not block a close
        // camera; at distance 5 the fade is 0.5.
        ballFade = d < 3 ? 0 : d < 7 ? (d - 3) * 0.25f : 1;
        return;
    }
    if (cameraMode == CAMERA_OVERHEAD) {
        camera.SetPos(ballPosition + VECTOR(0, 15, 0));
        camera.LookAt(ballPosition);
        VECTOR r;
        camera.transform.GetRot(r);
        // GetHeading uses the same yaw, so pushing forward keeps matching the picture when the
        // overhead view is turned.
        r.y += overheadYaw;
        camera.SetRot(r);
        ballFade = 1;
    }
}
