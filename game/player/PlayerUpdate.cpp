// A player's frame: timers, the state checks and per-state work, the goal
// and portal sequences, the level clock and the bookkeeping the contact
// handler and the camera read next frame.
#include "game/fx/Particles.h"
#include "game/fx/SpriteAnimations.h"
#include "game/input/GameInput.h"
#include "game/level/Gate.h"
#include "game/objects/EntityNames.h"
#include "game/player/Player.h"
#include "game/objects/Teleports.h"
#include "game/player/PlayerHost.h"
#include "game/rules/Bowling.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "physics/PhysicsObject.h"
#include "core/Random.h"
#include "render/Entity.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DEGREES = 0.017453292f;
constexpr float SWEEP_SECONDS = 10.0f;
constexpr float RESPAWN_BREAK_UP = 0.0f; // the ball blows apart
constexpr float RESPAWN_LIFE_TAKEN = 2.0f;
constexpr float RESPAWN_AFTER = 3.0f;
constexpr float RETRY_AFTER = 5.0f;
// A teleport carries the ball away half way through its second.
constexpr float TELEPORT_MOVE_TIME = 0.5f;
// A fall after a hit: the hitter scores, the fallen ball shows a knock-out panel.
constexpr int KNOCK_OUT_POINTS = 100;
constexpr int KNOCK_OUT_PANEL_POINTS = 25;
// The flash that rides on a ball arriving in the goal: one sprite of the
// effect bank that grows as it fades in and out.
constexpr int GOAL_FLASH_SPRITE = 1;
constexpr float GOAL_FLASH_SIZE = 1.0f;
constexpr float GOAL_FLASH_GROWTH = 5.0f;
constexpr float GOAL_FLASH_FADE_IN = 0.2f, GOAL_FLASH_FADE_OUT = 0.6f;
constexpr float GOAL_FLASH_SECONDS = 1.5f;

struct SWEEP_START {
    float yaw, pitch, distance;
};

// theme * 6 + level; themes 3 to 7 share one row.
constexpr SWEEP_START IntroRows[][6] = {
    {{-180, 25, 300}, {330, 25, 50}, {150, 40, 200}, {120, 65, 300}, {90, 45, 150}, {300, 40, 300}},
    {{-135, 5, 100}, {-165, 50, 375}, {-105, 55, 50}, {60, 30, 375}, {405, 45, 350}, {195, 5, 450}},
    {{135, 70, 225}, {-180, 40, 300}, {360, 50, 100}, {420, 50, 375}, {-90, 60, 100}, {-345, 50, 100}},
    {{-135, 10, 150}, {225, 40, 375}, {-90, 45, 500}, {-135, 25, 175}, {-30, 40, 200}, {195, 10, 400}},
    {{-135, 10, 150}, {225, 40, 375}, {-90, 45, 500}, {-135, 25, 175}, {0, 0, 0}, {0, 0, 0}},
    {{-135, 10, 150}, {225, 40, 375}, {-90, 45, 500}, {-135, 25, 175}, {-30, 0, 0}, {195, 0, 0}},
};

// The intro row of a theme; a theme or level outside the table uses the
// first entry rather than reading past it.
const SWEEP_START& IntroStart(int theme, int level, bool bowling)
{
    if (bowling || theme < 0 || theme > 9 || level < 0 || level >= 6) return IntroRows[0][0];
    int row = theme <= 2 ? theme : theme <= 7 ? 3 : theme - 4;
    return IntroRows[row][level];
}


} // namespace

void PLAYER::StartIntroSweep()
{
    PLAYER_HOST* game = Host();
    const SWEEP_START& s = IntroStart(game->Theme(), game->Level(), game->GameType() == GAME_TYPE_BOWLING);
    float pitch = s.pitch * DEGREES, yaw = s.yaw * DEGREES;
    sweepAngles = VECTOR(pitch, yaw, 0);
    sweepVelocity = VECTOR(-pitch / (SWEEP_SECONDS / 2), -yaw / (SWEEP_SECONDS / 2), 0);
    sweepAcceleration = VECTOR(pitch / (SWEEP_SECONDS * SWEEP_SECONDS / 2), yaw / (SWEEP_SECONDS * SWEEP_SECONDS / 2), 0);
    sweepDistance = s.distance;
    sweepDistanceVelocity = -s.distance / (SWEEP_SECONDS / 2);
    sweepDistanceAcceleration = s.distance / (SWEEP_SECONDS * SWEEP_SECONDS / 2);

    int type = game->GameType();
    if (type == GAME_TYPE_TIME_ATTACK) {
        SetMessage(MESSAGE_PLAYER_NUMBER, MESSAGE_SLOT_TOP);
        SetMessage(MESSAGE_PROFILE_NAME, MESSAGE_SLOT_UNDER);
    } else if (type == GAME_TYPE_BOWLING) {
        const BOWLING_GAME* bowling = game->Bowling();
        if (!bowling || bowling->playerCount <= 1) {
            SetMessage(MESSAGE_BALL_START, MESSAGE_SLOT_TOP);
        } else {
            SetMessage(MESSAGE_BOWLER_NUMBER, MESSAGE_SLOT_TOP);
            SetMessage(MESSAGE_BALL_START, MESSAGE_SLOT_UNDER);
        }
    } else if (game->Multiplayer() && game->Tournament()) {
        SetMessage(MESSAGE_MATCH_NUMBER, MESSAGE_SLOT_TOP);
    }
}

float PLAYER::IntroStartDistance() const
{
    PLAYER_HOST* game = Host();
    return IntroStart(game->Theme(), game->Level(), game->GameType() == GAME_TYPE_BOWLING).distance;
}

void PLAYER::BreakUp()
{
    respawnTimer = 0;
    Host()->BreakUpWave(&ball);
    Host()->PlaySound(SOUND_EXPLODE, 1.0f, false);
}

void PLAYER::SetAnimState(int newState)
{
    if (newState == state) return;
    switch (newState) {
    case PLAYER_START: StartIntroSweep(); break;
    case PLAYER_ROLLING: SetGravity(true); break;
    case PLAYER_GOAL_CAPTURED:
    case PLAYER_GOAL_HELD:
    case PLAYER_PORTAL_CAPTURED:
    case PLAYER_PORTAL_HELD:
        SetGravity(false);
        StopBody();
        break;
    case PLAYER_TELEPORTING:
        teleportArmed = false;
        StopBody();
        if (physics) physics->SetAngularVelocity(VECTOR(0, 0, 0), 0);
        break;
    case PLAYER_FINISHED: stunts.DismissAll(); break;
    case PLAYER_LOST:
        stunts.DismissAll();
        BreakUp();
        break;
    default: break;
    }
    stateTimer = 0;
    state = newState;
}

void PLAYER::Lose()
{
    if (state != PLAYER_LOST) SetAnimState(PLAYER_LOST);
}

void PLAYER::CountTimers(float dt)
{
    impactCooldown = std::max(impactCooldown - dt, 0.0f);
    shownHealth = ApproachAngle(shownHealth, health, dt);
    stateTimer += dt;
    if (shieldTimer > 0) shieldTimer -= dt;
    if (weaponTimer[0] > 0) weaponTimer[0] -= dt;
    if (weaponTimer[1] > 0) weaponTimer[1] -= dt;
    if (wobbleTimer > 0) {
        wobbleTimer -= dt;
        pieces.SetState(this, wobbleTimer > 0 ? PIECES_WOBBLE : PIECES_MEND);
    }
    if (massFlickerTimer > 0) massFlickerTimer -= dt;
    if (weaponTimer[2] > 0) weaponTimer[2] -= dt;
}

void PLAYER::CheckRolling()
{
    PLAYER_HOST* game = Host();
    const LEVEL_RECORD* record = game->LevelRecord();
    if (!record) return;
    int type = game->GameType();
    if (BallPosition().y < record->objectLimitHeight) {
        if (type == GAME_TYPE_MULTIPLAYER && creditTimer > 0 && lastHitter != -1) {
            // A hitter outside the four players is forgotten, not indexed.
            if (PLAYER* hitter = game->Player(lastHitter)) hitter->score += KNOCK_OUT_POINTS;
            creditTimer = 0;
            lastHitter = -1;
            stunts.AddMultiplayerPoints(this, KNOCK_OUT_PANEL_POINTS, STUNT_PLAYER_KILL);
        }
        if (type != GAME_TYPE_BOWLING) SetMessage(MESSAGE_OUT_OF_BOUNDS, MESSAGE_SLOT_TOP);
        Lose();
        fell = true;
    }
    if (health == 0) {
        if (type != GAME_TYPE_BOWLING) SetMessage(MESSAGE_HEALTH_GONE, MESSAGE_SLOT_TOP);
        Lose();
    }
}

// Checked once the clock has moved, so the frame whose clock reaches the
// limit, the frame the countdown shows 0, is the frame the run ends.
void PLAYER::CheckTimeOut()
{
    PLAYER_HOST* game = Host();
    const LEVEL_RECORD* record = game->LevelRecord();
    if (!record || state != PLAYER_ROLLING || game->Multiplayer()) return;
    int type = game->GameType();
    if (type >= GAME_TYPE_ARCADE && type <= GAME_TYPE_MULTIPLAYER && record->TimeLimit() <= levelClock) {
        levelClock = TIME_RAN_OUT;
        SetMessage(MESSAGE_TIME_OUT, MESSAGE_SLOT_TOP);
        Lose();
    }
}

void PLAYER::UpdateTeleport(float dt)
{
    PLAYER_HOST* game = Host();
    cameraMode = CAMERA_CHASE;
    float t = stateTimer;
    // Moved once, on the frame the timer passes half a second.
    if (t - dt < TELEPORT_MOVE_TIME && t >= TELEPORT_MOVE_TIME && teleport) teleport->MovePlayer(this);
    camera.fieldOfView = 2.7925267f - Clamp(std::fabs(2 * (t - 0.5f)), 0, 1) * 1.7453293f;
    if (t > 1.0f) {
        SetGravity(true);
        stateTimer = 0;
        state = PLAYER_ROLLING;
    }
    (void)game;
}

void PLAYER::UpdateLost(float dt)
{
    PLAYER_HOST* game = Host();
    VECTOR v = LinearVelocity();
    float terminal = GameConfig ? GameConfig->terminalVelocity : 0;
    if (physics && terminal > 0 && v.y < -terminal) {
        v.y = -terminal;
        physics->SetLinearVelocity(v, 0);
    }
    if (game->GameType() == GAME_TYPE_BOWLING) {
        VECTOR zero(0, 0, 0);
        if (physics) {
            physics->SetLinearVelocity(zero, 0);
            physics->SetAngularVelocity(zero, 0);
            physics->SetTorque(zero, 0);
        }
        return;
    }
    float r = respawnTimer;
    // The respawn timer's crossings are before <= x < after, so the break-up
    // comes on the first frame of the loss, whose timer starts at 0.
    if (r <= RESPAWN_BREAK_UP && RESPAWN_BREAK_UP < r + dt) pieces.Explode(this);
    if (r <= RESPAWN_LIFE_TAKEN && RESPAWN_LIFE_TAKEN < r + dt) {
        if (game->Multiplayer()) {
            // Match points are kills: they count only in a match played to a target.
            if (game->GameType() == GAME_TYPE_MULTIPLAYER && game->KillsCount() && killer != -1) {
                // The killer's match points: a killer outside the players is ignored.
                if (PLAYER* k = game->Player(killer)) k->matchPoints += k == this ? -1 : 1;
            }
        } else if (game->GameType() > GAME_TYPE_TIME_ATTACK && game->GameType() != GAME_TYPE_BOWLING) {
            --lives;
            if (lives <= 0) game->PlaySound(SOUND_GAME_OVER, 1.0f, false);
        }
    }
    respawnTimer = r + dt;
    r = respawnTimer;
    if (lives > 0 && levelClock < TIME_RAN_OUT) {
        if (r > RESPAWN_AFTER) {
            ResetCheckPoint();
            game->SetState(GAME_STATE_PLAY_REQUESTED);
            if (!checkPointReached && game->GameType() != GAME_TYPE_TIME_ATTACK && !game->Multiplayer()) levelClock = 0;
        }
    } else if (r > RETRY_AFTER && r - dt <= RETRY_AFTER) {
        game->OpenRetry();
    }
}

void PLAYER::StuntTriggers(float dt)
{
    VECTOR p = BallPosition();
    const float fast = STUNT_SPEED_KMH[0] * KMH_TO_MPS;
    if (lastSpeed < fast && LinearVelocity().Length() >= fast) stunts.StartSpeed(this);
    if (!grounded) {
        if (airTime < STUNT_AIR_TIME && airTime + dt >= STUNT_AIR_TIME) stunts.StartAirTime(this);
        airTime += dt;
        if (groundedLastFrame) jumpDistance = verticalTravel = 0;
        float dy = std::fabs(p.y - lastPosition.y);
        if (verticalTravel < STUNT_JUMP_HEIGHT && verticalTravel + dy >= STUNT_JUMP_HEIGHT) stunts.StartJump(this);
        verticalTravel += dy;
        float dx = p.x - lastPosition.x, dz = p.z - lastPosition.z;
        jumpDistance += std::sqrt(dx * dx + dz * dz);
    }
}

void PLAYER::UpdateRollingSound(float dt)
{
    PLAYER_HOST* game = Host();
    if (ENTITY* root = NodeEntity(&ball, 0)) ballRadius = root->sphereRadius > 0 ? root->sphereRadius : ballRadius;
    VECTOR v = LinearVelocity();
    float d = std::sqrt(v.x * dt * v.x * dt + v.z * dt * v.z * dt);
    if (rollingChannel >= 0 && game && !game->ChannelPlaying(rollingChannel)) rollingChannel = -1;
    if (rollingChannel < 0 || !game) return;
    rollingVolume = Clamp(10 * d, 0, 1);
    float volume = contactAge < 0.2f ? rollingVolume * SaveData.effectsVolume : 0;
    rollingPitch = Approach(rollingPitch, 1 + d, 2 * dt);
    game->SetChannel(rollingChannel, volume, rollingPitch);
    contactAge += dt;
}

void PLAYER::MoveBallTowards(const VECTOR& target, float dt)
{
    VECTOR p = BallPosition();
    p.x = Approach(p.x, target.x, 10 * dt);
    p.z = Approach(p.z, target.z, 10 * dt);
    p.y = Approach(p.y, target.y, 2 * dt);
    if (physics) physics->SetPosition(p, 0);
}

void PLAYER::UpdatePortal(float dt)
{
    PLAYER_HOST* game = Host();
    VECTOR b = BallPosition();
    if (state == PLAYER_ROLLING) {
        for (int i = 0; i < game->PortalCount(); ++i) {
            INSTANCE* portal = game->Portal(i);
            if (!portal) continue;
            VECTOR c = portal->GetPos(0) + VECTOR(0, 1.2f, 0);
            float dx = b.x - c.x, dz = b.z - c.z;
            if (std::fabs(b.y - c.y) < 5 && std::sqrt(dx * dx + dz * dz) - ballRadius < 0.6f * EntityRadius(portal)) {
                SetAnimState(PLAYER_PORTAL_CAPTURED);
                capturedPortal = portal;
            }
        }
    } else if (state == PLAYER_PORTAL_CAPTURED && capturedPortal) {
        VECTOR c = capturedPortal->GetPos(0) + VECTOR(0, 1.2f, 0);
        StopBody();
        MoveBallTowards(c, dt);
        // Over the middle once drawn in across the ground: the height comes
        // slower, and a ball drawn along one axis alone would otherwise be
        // held wherever it was caught, short of the pad that carries it on.
        VECTOR p = BallPosition();
        float dx = p.x - c.x, dz = p.z - c.z;
        if (std::sqrt(dx * dx + dz * dz) < 0.1f) SetAnimState(PLAYER_PORTAL_HELD);
    } else if (state == PLAYER_PORTAL_HELD && capturedPortal) {
        VECTOR c = capturedPortal->GetPos(0) + VECTOR(0, 1.2f, 0);
        if (physics) physics->EnableBody(0);
        StopBody();
        VECTOR p = BallPosition();
        p.y = Approach(p.y, c.y, 20 * dt);
        if (physics) physics->SetPosition(p, 0);
    }
}

void PLAYER::GoalBurst()
{
    PLAYER_HOST* game = Host();
    // Where the ball is drawn, which is where its body comes to rest.
    VECTOR at = BallPosition();
    if (ball.nodes.count > 0) {
        ball.GetMatrix(0).GetTranslation(at);
        at.w = 1;
    }
    if (PARTICLE_MANAGER* particles = game->Particles()) {
        particles->Spawn(EFFECT_GOAL, at, VECTOR(0, 0, 0, 0));
        particles->Spawn(EFFECT_GOAL_2, at, VECTOR(0, 0, 0, 0));
    }
    ANIMATION_LIST* animations = game->Animations();
    SPRITE_BANK* effect = game->EffectSprites();
    if (!animations || !effect) return;
    auto* flash = new POLYGON_ANIMATION;
    flash->SetAlphaRamp(1.0f, GOAL_FLASH_FADE_IN, GOAL_FLASH_FADE_OUT);
    flash->SetScale(GOAL_FLASH_SIZE, 1.0f, 1.0f);
    flash->sizeSpeed = GOAL_FLASH_GROWTH;
    flash->sizeAcceleration = 0;
    flash->SetSprites(effect, GOAL_FLASH_SPRITE, 1);
    flash->SetDuration(GOAL_FLASH_SECONDS);
    flash->position = VECTOR(0, 0, 0, 1);
    flash->parent = &ball;
    animations->Add(flash);
}

void PLAYER::UpdateGoal(float dt)
{
    PLAYER_HOST* game = Host();
    VECTOR b = BallPosition();
    if (state == PLAYER_ROLLING) {
        for (int i = 0; i < game->GoalCount(); ++i) {
            INSTANCE* goal = game->Goal(i);
            if (!goal) continue;
            VECTOR g = goal->GetPos(0);
            float dy = b.y - g.y, dx = b.x - g.x, dz = b.z - g.z;
            if (dy > 0 && dy < 30 && std::sqrt(dx * dx + dz * dz) - ballRadius < 0.95f * EntityRadius(goal)) {
                if (game->Multiplayer() && physics) physics->collisionMask = 1;
                SetAnimState(PLAYER_GOAL_CAPTURED);
                capturedGoal = goal;
                goalScale = 1.0f;
                break;
            }
        }
        return;
    }
    // Only a goal that drew the ball in this run has a target.
    if ((state != PLAYER_GOAL_CAPTURED && state != PLAYER_GOAL_HELD) || !capturedGoal) return;
    VECTOR target = capturedGoal->GetPos(0) + VECTOR(0, 2, 0);
    if (state == PLAYER_GOAL_CAPTURED) {
        StopBody();
        MoveBallTowards(target, dt);
        if ((BallPosition() - target).Length() < 0.1f) SetAnimState(PLAYER_GOAL_HELD);
    } else if (state == PLAYER_GOAL_HELD) {
        StopBody();
        VECTOR p = target;
        p.y = Approach(BallPosition().y, target.y, 20 * dt);
        if (physics) physics->SetPosition(p, 0);
        // Held at the goal's centre the ball has arrived: it need not touch
        // the pad or a hoop there (a ball drawn in off the centre line
        // touches neither on its way), so no contact is waited for. The
        // arrival comes once: the ball finishes in this frame.
        GoalBurst();
        game->PlaySound(SOUND_TELEPORT, 1.0f, false);
        if (physics) {
            MATRIX m = ball.GetMatrix(0);
            physics->SetTransform(m);
            physics->DisableBody(0);
        }
        GATE_LIST* gates = game->Gates();
        if (!gates || gates->AllActivated()) {
            levelClock = std::max(levelClock, 0.0f);
            // The place shown is the one in the game type's own table; the
            // arcade copies the run into two more.
            recordPlace = game->InsertRecord(*this, 0, 0);
            if (game->GameType() == GAME_TYPE_ARCADE) {
                game->InsertRecord(*this, 0, 1);
                game->InsertRecord(*this, 1, 1);
            }
            SetAnimState(PLAYER_FINISHED);
            game->PlaySound(SOUND_LEVEL_COMPLETE, 1.0f, false);
            completed = game->MarkLevelComplete(*this);
        } else {
            success = false;
            SetAnimState(PLAYER_FINISHED);
        }
    }
}

void PLAYER::Update(float dt)
{
    PLAYER_HOST* game = Host();
    if (game->GameState() != GAME_STATE_RESULTS && game->GameState() != GAME_STATE_SAVE) {
        ball.SetColour(0xFFFFFFFF);
        ring.SetColour(0xFFFFFFFF);
    }
    if (wasHit) {
        wasHit = false;
        lastHitter = -1;
    }
    if (creditTimer > 0) creditTimer -= dt;
    else {
        lastHitter = -1;
        creditTimer = 0;
    }
    airBrakeSound = false;
    UpdateSpecialsKeys();
    if (hud) hud->Update(dt);
    if (game->IsPaused()) return;

    ApplyPendingPush();
    RearmSurfaces();
    CountTimers(dt);
    if (onCharge) health = Clamp(health + 0.2f * dt, 0, 1);
    if (state == PLAYER_ROLLING) CheckRolling();
    if (state == PLAYER_START || state == PLAYER_LOST) controlTime = 0;

    switch (state) {
    case PLAYER_START:
        if (GameInput.Pressed(GAME_ACTION_SKIP_INTRO)) {
            if (game->GameType() == GAME_TYPE_BALL_GAME) game->PlaySound(SOUND_BALL_GAME_START, 1.0f, false);
            if (game->GameState() != GAME_STATE_ATTRACT) game->SetState(GAME_STATE_PLAY_REQUESTED);
        }
        break;
    case PLAYER_ROLLING:
        if (game->GameState() == GAME_STATE_ATTRACT || game->GameState() == GAME_STATE_PLAY) HandlingStep(dt);
        break;
    case PLAYER_TELEPORTING: UpdateTeleport(dt); break;
    case PLAYER_FINISHED:
        if (!game->Multiplayer()) UpdateRollingSound(dt);
        break;
    case PLAYER_LOST: UpdateLost(dt); break;
    default: break;
    }

    airBrakeSoundTime = airBrakeSound ? airBrakeSoundTime + dt : 0;
    if (game->GameType() != GAME_TYPE_BALL_GAME && game->GameType() != GAME_TYPE_MULTIPLAYER) {
        UpdateGoal(dt);
        UpdatePortal(dt);
    }
    bool clockStopped = state == PLAYER_START || state == PLAYER_FINISHED;
    if (!game->Multiplayer())
        clockStopped = clockStopped || state == PLAYER_LOST || game->GameState() == GAME_STATE_PLAY_REQUESTED;
    if (!clockStopped) levelClock += dt;
    CheckTimeOut();
    // After everything that may show a message or a panel this frame, so
    // that one shown now starts now.
    for (HUD_MESSAGE& m : messages) m.Update(dt);
    stunts.Update(dt);

    if (crashed) {
        crashed = false;
        game->CrashEffect(crashPoint, crashNormal);
    }
    lastPosition = BallPosition();
    groundedLastFrame = grounded;
    lastSpeed = LinearVelocity().Length();
    grounded = physics && physics->BodyAsleep(0);

    if (airBrakeSound && airBrakeChannel < 0) airBrakeChannel = game->PlaySound(SOUND_AIR_BRAKE, 1.0f, true);
    else if (!airBrakeSound && airBrakeChannel >= 0) {
        game->StopChannel(airBrakeChannel);
        airBrakeChannel = -1;
    }
}
