// The player record, its per-level set-up and the placing of the ball.
#include "game/player/Player.h"

#include "core/Memory.h"
#include "core/Memory.h"
#include "game/defs/CollisionKinds.h"
#include "game/input/GameInput.h"
#include "game/objects/Pickups.h"
#include "game/player/PlayerHost.h"
#include "game/rules/Bowling.h"
#include "physics/PhysicsBody.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "input/Controller.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Material.h"
#include "render/model/Object.h"

#include <algorithm>
#include <cfloat>

bool PlayerDriving = false;

namespace {

const VECTOR EYE_OFFSET(0, 4, -8);
const VECTOR LOOK_OFFSET(0, 1.5f, 0);
// The floor search spans from 3 above the wanted position to 30 below it: a position at height 10
// is searched from 13 down to -20.
constexpr float FLOOR_ABOVE = 3.0f;
constexpr float FLOOR_BELOW = 30.0f;
constexpr float BALL_SHADOW_FAR = 20.0f;
// The ball stays visible where the level's ambient light is dim.
constexpr float BALL_AMBIENT = 5.0f;

// The ball is drawn solid again: no material of its root entity adds
// itself to what lies behind.
void ClearAdditiveMaterials(const INSTANCE& ball)
{
    // A ball without a level of detail, or whose entity is not an OBJECT, is left as it is. The
    // flag is cleared in the global MaterialArray, so anything else drawn with the same material
    // entry is affected too.
    int index = ball.lods.count > 0 ? ball.lods[0]->entity : -1;
    auto* root = index >= 0 && index < EntityArray.count ? dynamic_cast<OBJECT*>(EntityArray[index]) : nullptr;
    if (!root) return;
    for (int i = 0; i < root->subMeshCount; ++i) {
        int material = root->subMeshes[i].material;
        if (material >= 0 && material < MaterialArray.count && MaterialArray[material])
            MaterialArray[material]->flags &= ~MATERIAL_ADDITIVE;
    }
}

// Without a loaded GameConfig both helpers fall back to 1.
float XOrbMass() { return GameConfig ? GameConfig->mass[BALL_CLASS_EXPLORER] : 1.0f; }
float ChaseSpeed() { return GameConfig ? GameConfig->chaseCameraSpeed : 1.0f; }

} // namespace

PLAYER::PLAYER()
{
    matrix.Identity();
    std::snprintf(controls.bindings.name, sizeof controls.bindings.name, "NO NAME");
    Reset();
    goalScale = 1.0f;
    // Reset does not touch pickupsEnabled or mouseSteering, so a later Reset keeps whatever they
    // were changed to.
    pickupsEnabled = true;
    mouseSteering = false;
    textureStages = true;
}

PLAYER::~PLAYER()
{
    Release();
    // The HUD belongs to the game and outlives its player.
    if (hud) hud->Forget(this);
}

PLAYER_HOST* PLAYER::Host() const { return host ? host : &GamePlayerHost(); }

// Forgets the sound channels and the physics object without stopping or freeing them, so Release
// has to come first while a level is loaded. number becomes -1 and must be assigned again before
// InitLevel and PlaceAtStart use it.
void PLAYER::Reset()
{
    bestTime = lastTime = NO_TIME;
    rollingVolume = contactAge = 0;
    profile = 0;
    rollingPitch = 1.0f;
    number = -1;
    zoom = 1.0f;
    weaponChannel = secondChannel = rollingChannel = airBrakeChannel = -1;
    reserved = 0;
    zoomDirection = 0;
    physics = nullptr;
    cameraMode = CAMERA_CHASE;
    controls.bindings.Clear();
    pushDirection = VECTOR(0, 0, 0, 1);
    pushCount = 0;
    drive.skid = 0;
    goalScale = 1.0f;
}

// May run twice, as the destructor calls it again: the channel ids become -1, so no channel is
// stopped a second time. The pieces were built on ball and are cleared before it.
void PLAYER::Release()
{
    stunts.Clear();
    pieces.Clear();
    ball.Clear();
    ring.Clear();
    if (hud) hud->Unload();
    PLAYER_HOST* game = Host();
    if (game) {
        if (rollingChannel >= 0) game->StopChannel(rollingChannel);
        if (airBrakeChannel >= 0) game->StopChannel(airBrakeChannel);
    }
    rollingChannel = airBrakeChannel = -1;
    ForgetLevelObjects();
    physics = nullptr; // the level's world owns the ball's body
}

// The goal, portal and teleport a run ended in belong to the level: they go
// with it, and a new placement starts with none.
void PLAYER::ForgetLevelObjects()
{
    capturedGoal = nullptr;
    capturedPortal = nullptr;
    teleport = nullptr;
}

PROFILE* PLAYER::Profile() const
{
    // An index outside the save's profiles falls back to the first, so the result is never null.
    return profile >= 0 && profile < SAVE_PROFILES ? &SaveData.profiles[profile] : &SaveData.profiles[0];
}

// Release belongs between two calls: rollingChannel is overwritten here, and Release can only stop
// the channel whose id it still holds.
void PLAYER::InitLevel()
{
    PLAYER_HOST* game = Host();
    drive.driveTarget = 10.0f;
    if (ballBank && ballBank->entityCount > 0) ball.AddLOD(ballBank->firstEntity, 0);
    ball.flags &= ~0x40u;
    if (game->GameType() == GAME_TYPE_BALL_GAME && number != 0 && number != 1) FatalError("invalid player number\n");
    int ringEntity = ringBank ? ringBank->FindEntity("XorbRing") : -1;
    if (ringEntity >= 0) ring.AddLOD(ringEntity, 0);
    ring.flags |= 0x40u;
    int shadow = game->ShadowTexture();
    if (shadow >= 0) ball.SetShadow(0, BALL_SHADOW_FAR, shadow);
    ball.SetAmbient(BALL_AMBIENT, BALL_AMBIENT, BALL_AMBIENT, 1);
    // Built after ball has its level of detail, shadow and ambient light.
    pieces.Build(&ball);
    ball.collisionKind = KIND_PLAYER_BALL;
    rollingChannel = game->PlaySound(SOUND_ORB_ROLL, 0, true);
    rollingVolume = contactAge = 0;
    rollingPitch = 1.0f;
    // A negative channel means no sound is playing; it is skipped here and in Release.
    if (rollingChannel >= 0) game->SetChannel(rollingChannel, 0, rollingPitch);
    lastTime = NO_TIME;
    cameraMode = CAMERA_CHASE;
    reserved = 0;
}

// Stores the level's start as the check point and lets ResetCheckPoint do the placing, so a
// respawn before any check point is reached returns here. A missing start is fatal.
void PLAYER::PlaceAtStart()
{
    PLAYER_HOST* game = Host();
    textureStages = true;
    // Outside multiplayer the first start is used, whatever the player's number.
    int slot = game->Multiplayer() ? number : 0;
    if (!game->StartPosition(slot, checkPointPosition, checkPointRotation))
        FatalError("PLAYER::PlaceAtStart, No start for player %d", number);
    checkPointClock = 0;
    checkPointReached = false;
    ForgetLevelObjects();
    ResetCheckPoint();
    state = PLAYER_ROLLING;
    // ResetCheckPoint leaves the state at PLAYER_ROLLING; the start of a level goes on from there
    // to PLAYER_START.
    SetAnimState(PLAYER_START);
    UpdateCamera(0);
    // Needed because ResetCheckPoint leaves the clock alone in time attack and multiplayer.
    levelClock = 0;
    creditTimer = 0;
    recordPlace = -1;
    lastHitter = -1;
    killer = -1;
    pushDirection = VECTOR(0, 0, 0, 1);
    pushCount = 0;
    completed = false;
    // Lives, cash, match points and score are set here and not in ResetCheckPoint, so they survive
    // a respawn.
    lives = 3;
    cash = 0;
    matchPoints = 0;
    score = 0;
    wasHit = false;
    if (hud) hud->Clear();
}

// Moves position to one ball radius above the first hit that is not a ball, in the order RayQuery
// lists them: a floor at height 2 with radius 0.5 gives 2.5. Finding none is fatal and reports
// failure.
void PLAYER::LocateFloor(VECTOR& position, const char* failure) const
{
    ARRAY<PHYSICS_HIT*> hits;
    PhysicsWorld.RayQuery(position + VECTOR(0, FLOOR_ABOVE, 0), position - VECTOR(0, FLOOR_BELOW, 0), hits, false);
    // A ball (this one before its respawn, or another player's) is no
    // floor: placing on it would stack the new ball on the old.
    for (int i = 0; i < hits.count; ++i) {
        // A hit without an instance still counts as floor.
        if (hits[i]->instance && hits[i]->instance->collisionKind == KIND_PLAYER_BALL) continue;
        position = hits[i]->position + VECTOR(0, ballRadius, 0);
        position.w = 1;
        return;
    }
    FatalError("%s", failure);
}

// Needs physics to be set; SetPosition tests it first and ResetCheckPoint has just obtained it.
// The final downward velocity of 1 sends the ball towards the floor that LocateFloor found under
// it.
void PLAYER::PlaceBody(const VECTOR& position, const VECTOR& rotation)
{
    MATRIX m;
    m.RotationZXY(rotation);
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    physics->SetTransform(m);
    physics->AddLinearVelocity(VECTOR(0, -1, 0), 0);
}

void PLAYER::SetGravity(bool on)
{
    // Does nothing until the physics object holds a real body, so callers need not check.
    if (!physics || physics->bodies.count < 1 || !physics->bodies[0]->body) return;
    PLAYER_HOST* game = Host();
    // In attract mode gravity stays off even when on is true.
    physics->SetGravityMode(on && !(game && game->Attract()), 0);
}

void PLAYER::StopBody()
{
    if (!physics) return;
    VECTOR zero(0, 0, 0);
    // Only the linear velocity is zeroed here; the spin is not set.
    physics->SetLinearVelocity(zero, 0);
}

void PLAYER::SetUpCamera(const VECTOR& position, const VECTOR& rotation)
{
    cameraStartAngles[0] = rotation.x;
    cameraStartAngles[1] = rotation.y;
    cameraStartAngles[2] = cameraStartAngles[3] = 0;
    cameraMode = CAMERA_CHASE;
    // The follow speeds and near distance are set after Setup and before the zero-time
    // UpdateCamera at the end, so that update runs with them in place.
    camera.Setup(rotation, EYE_OFFSET, LOOK_OFFSET, number);
    camera.SetFollowSpeeds(VECTOR(ChaseSpeed(), ChaseSpeed(), ChaseSpeed(), 1));
    if (PLAYER_HOST* game = Host()) camera.nearDistance = game->NearDistance();
    (void)position;
    UpdateCamera(0);
}

// The common start of every placement.
void PLAYER::ResetPlacement()
{
    // driveTarget and skid are not cleared here and carry over a placement.
    drive.throttle = drive.steer = drive.driveSpin = drive.turnSpin = 0;
    airBrakeSoundTime = 0;
    // A default HUD_MESSAGE is inactive, so this frees all the slots and drops whatever they were
    // showing.
    for (HUD_MESSAGE& m : messages) m = HUD_MESSAGE();
}

// Places the ball afresh at the stored check point, both at the level's start and on a respawn.
// Unlike SetPosition it takes a physics object from the world and also restores health, weapons,
// timers and pickups.
void PLAYER::ResetCheckPoint()
{
    PLAYER_HOST* game = Host();
    ResetPlacement();
    // Writes the corrected height back into checkPointPosition, so the body, flight bookkeeping
    // and camera below all use the same point. A repeat finds the same floor, since the search
    // starts 3 above.
    LocateFloor(checkPointPosition, "PLAYER::ResetCheckPoint, Unable to locate floor");
    stunts.Reset();
    ResetFlight(checkPointPosition);
    // physics must be renewed before the mass, transform and gravity calls, which all act through
    // it.
    physics = PhysicsWorld.AddInstance(&ball);
    if (!game->Multiplayer()) physics->collisionMask = 1;
    physics->SetMass(XOrbMass(), 0);
    PlaceBody(checkPointPosition, checkPointRotation);
    state = PLAYER_START;
    SetGravity(true);
    stateTimer = 0;
    state = PLAYER_ROLLING;
    // Opaque white removes any tint or fade left on the ball and ring.
    ball.SetColour(0xFFFFFFFF);
    ring.SetColour(0xFFFFFFFF);
    pieces.ReattachAll();
    ClearAdditiveMaterials(ball);
    if (!game->Multiplayer()) ball.EnableTextureStages(textureStages);
    SetUpCamera(checkPointPosition, checkPointRotation);
    overheadYaw = overheadPitch = 0;
    UpdateRollingSound(0);
    health = 1.0f;
    shownHealth = 0;
    grounded = false;
    // Armed again so that the first touch after the placement acts.
    teleportArmed = speedArmed = brakeArmed = true;
    impactCooldown = 0;
    onGoal = false;
    rollingVolume = contactAge = 0;
    crashed = false;
    creditTimer = 0;
    lastHitter = -1;
    wasHit = false;
    rollingPitch = 1.0f;
    // Outside time attack and multiplayer the clock returns to the check point's: with
    // checkPointClock 42, a ball lost at 55 resumes at 42. In those two modes it stays at 55.
    if (game->GameType() != GAME_TYPE_TIME_ATTACK && !game->Multiplayer()) levelClock = checkPointClock;
    if (PICKUP_LIST* pickups = game->Pickups()) pickups->Reset();
    targetTimer = shieldTimer = 0;
    weaponTimer[0] = weaponTimer[1] = weaponTimer[2] = 0;
    ammunition = pendingWeapon = weapon = 0;
    readiedProjectile = -1;
    wobbleTimer = massFlickerTimer = 0;
    target = -1;
    camera.Reset(checkPointPosition, checkPointRotation);
    pushDirection = VECTOR(0, 0, 0, 1);
    pushCount = 0;
}

// The stunt accumulators and the ground bookkeeping of a fresh placement at
// position.
void PLAYER::ResetFlight(const VECTOR& position)
{
    jumpDistance = verticalTravel = airTime = 0;
    grounded = groundedLastFrame = fell = false;
    // Starting from the new place keeps the jump from the old one out of any distance measured
    // against lastPosition.
    lastPosition = position;
    anchorCount = 0;
    lastSpeed = 0;
    friction = 1.0f;
    airBrakeTime = 0;
}

// Moves the ball the player already has and keeps health, weapons, level clock and check point.
// Without a physics object only the bookkeeping and camera change, but a missing floor is still
// fatal.
void PLAYER::SetPosition(const VECTOR& position, const VECTOR& rotation)
{
    ResetPlacement();
    // A copy, because LocateFloor changes its argument; the body and camera then share the
    // corrected height.
    VECTOR placed = position;
    LocateFloor(placed, "PLAYER::SetPosition, Unable to locate floor");
    ResetFlight(placed);
    if (physics) PlaceBody(placed, rotation);
    SetGravity(true);
    SetUpCamera(placed, rotation);
    UpdateRollingSound(0);
    impactCooldown = 0;
    grounded = false;
    rollingVolume = contactAge = 0;
    teleportArmed = speedArmed = brakeArmed = true;
    onGoal = false;
    rollingPitch = 1.0f;
    fell = false;
    crashed = false;
    lastHitter = -1;
    wasHit = false;
    creditTimer = 0;
    camera.Reset(placed, rotation);
    pushDirection = VECTOR(0, 0, 0, 1);
    pushCount = 0;
}

void PLAYER::SetDefaultBindings(CONTROLLER* controller, int gameType)
{
    SetPlayerBindings(controls, controller, number, gameType);
}

bool PLAYER::CanControl() const
{
    PLAYER_HOST* game = Host();
    // Bowling takes control away once atPins is set; other game types ignore that flag.
    if (game->GameType() == GAME_TYPE_BOWLING && atPins) return false;
    return !game->IsPaused();
}

// The choice is kept in textureStages so that ResetCheckPoint can apply it again outside
// multiplayer; PlaceAtStart sets it back to on.
void PLAYER::SetBallDetail(bool on)
{
    if (on == textureStages) return;
    textureStages = on;
    ball.EnableTextureStages(on);
}

VECTOR PLAYER::BallPosition() const
{
    // Without a physics object the origin is returned, which a caller cannot tell from a ball
    // really lying there.
    VECTOR p(0, 0, 0, 1);
    if (physics) physics->GetPosition(p, 0);
    return p;
}

VECTOR PLAYER::LinearVelocity() const
{
    // Reads as standing still when there is no physics object.
    VECTOR v(0, 0, 0, 1);
    if (physics) physics->GetLinearVelocity(v, 0);
    return v;
}
