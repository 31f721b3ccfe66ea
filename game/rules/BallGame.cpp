/*
 * Runs a game in which players pick up a ball, carry it and throw it into one of two goals, as a
 * state machine stepped by Update. SetupGoal and SetupBall take over level markers, and Reset then
 * moves the state from BALL_UNSET to BALL_FREE; until that happens Update does nothing. A free
 * ball is drawn to a player, circles them, and flies when thrown, dropped or knocked loose, until
 * it rests or a goal catches it. Contacts only set touchedInFlight, which the next Update acts on.
 * Players, models, sounds, effects and scores are reached through the host.
 */
#include "game/rules/BallGame.h"

#include "core/Random.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace {

constexpr int BALL_GAME_PLAYERS = 4;
constexpr float GOAL_RAISE = 7.0f;
constexpr float BALL_FADE_NEAR = 75.0f;
constexpr float BALL_FADE_FAR = 125.0f;
constexpr float BALL_MASS = 1.0f;
constexpr float SPIN_DAMPING = 0.75f;
// Units per second; the pull towards a carrier in UpdatePickingUp uses it as well.
constexpr float GOAL_DRAW_SPEED = 10.0f;
constexpr float GOAL_ARRIVED = 0.1f;
constexpr float BOUNCE_SOUND_SPEED = 5.0f;
constexpr float AT_REST_SPEED = 0.3f;
constexpr float PICKUP_RANGE = 15.0f; // times the ball's radius
constexpr float PICKUP_DAMPING = 10.0f;
constexpr float CARRY_RAISE = 1.4f;
constexpr float CARRY_REACHED = 0.2f;
constexpr float PICKUP_TIME_LIMIT = 2.0f;
// Radians added per UpdateCarried call, whatever the frame time.
constexpr float ORBIT_STEP = 0.2f;
constexpr float ORBIT_WRAP = 360.0f;
constexpr float ORBIT_RADIUS = 2.0f;
constexpr float DROP_LIFT = 0.5f;
// The cosine of about 37 degrees: a goal further off the heading than that gets no aimed throw.
constexpr float AIM_COSINE = 0.8f;
constexpr float THROW_AHEAD = 2.0f;
constexpr float TRAIL_LIFE = 1.0f;
constexpr float SCORED_TIME = 6.0f;
constexpr float GOAL_CATCH = 0.85f; // times the goal ring's radius
constexpr int GAME_TYPE_BALL_GAME_ONLY = 6;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t SHADOW_FLAGS = INSTANCE_RECEIVES_SHADOWS | INSTANCE_HAS_SHADOW;

// Game samples and effects.
constexpr int SOUND_BOUNCE = 18;
constexpr int SOUND_GOAL = 36;
constexpr int SOUND_RESET = 37;
constexpr int EFFECT_GOAL = 0;
constexpr int EFFECT_RESET = 6;
constexpr int EFFECT_THROW_TRAIL = 18;
constexpr int EFFECT_FREE_TRAIL = 19;

const VECTOR GOAL_SPIN(0.1f, 0.1f, 0.1f, 0.0f);
const VECTOR RING_SPIN(0.1f, 0.2f, 0.1f, 0.0f);
const char* const RING_MODELS[3] = {"BallRings", "BallRings2", "BallRings3"};

// Null when there is no instance, node or valid index. The array slot itself can also be null, so
// callers test the result.
const ENTITY* RootEntity(const INSTANCE* instance)
{
    if (!instance || instance->nodes.count == 0) return nullptr;
    int index = instance->nodes[0]->entity;
    if (index < 0 || index >= EntityArray.count) return nullptr;
    return EntityArray[index];
}

// A negative entity stands for a model that was not found; the instance then keeps what it shows.
void ShowModel(INSTANCE* instance, int entity)
{
    if (instance && entity >= 0) instance->AddLOD(entity, 0.0f);
}

float Flat(const VECTOR& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The fallback keeps Installed from ever being null, so BallGameHost can return a reference
// without a test.
BALL_GAME_HOST NoHost;
BALL_GAME_HOST* Installed = &NoHost;

} // namespace

BALL_GAME_HOST& BallGameHost()
{
    return *Installed;
}

// Only the pointer is kept, so the host has to outlive its use here; null puts the fallback back.
void SetBallGameHost(BALL_GAME_HOST* host)
{
    Installed = host ? host : &NoHost;
}

BALL_GAME::BALL_GAME() = default;

// The body is not taken out of the world here. Free does that, and must be called while the world
// still exists.
BALL_GAME::~BALL_GAME()
{
    // The physics object is the world's; at exit the world may be gone.
    physics = nullptr;
}

// A host set on this object takes precedence over the installed one.
BALL_GAME_HOST& BALL_GAME::Host() const { return host ? *host : BallGameHost(); }

// Gives 0 without a root entity. The pick-up and goal ranges are multiples of this and are
// compared with <, so they then catch nothing.
float BALL_GAME::RootRadius(const INSTANCE* instance) const
{
    const ENTITY* root = RootEntity(instance);
    return root ? root->sphereRadius : 0.0f;
}

// The body's position wins over the instance's whenever there is a body; SetBallPosition makes the
// same choice, so a read after a write agrees.
VECTOR BALL_GAME::BallPosition() const
{
    VECTOR p(0, 0, 0, 1);
    if (physics) physics->GetPosition(p, 0);
    else if (ball) p = ball->GetPos(0);
    p.w = 1.0f;
    return p;
}

VECTOR BALL_GAME::BallVelocity() const
{
    VECTOR v(0, 0, 0, 1);
    if (physics) physics->GetLinearVelocity(v, 0);
    return v;
}

void BALL_GAME::SetVelocity(const VECTOR& v)
{
    if (physics) physics->SetLinearVelocity(v, 0);
}

// Torque is cleared along with the speeds, so that damping added by ImpactHandler does not act on
// a ball that has been stopped.
void BALL_GAME::Stop()
{
    if (!physics) return;
    const VECTOR zero(0, 0, 0, 1);
    physics->SetAngularVelocity(zero, 0);
    physics->SetLinearVelocity(zero, 0);
    physics->SetTorque(zero, 0);
}

void BALL_GAME::SetGravity(bool on)
{
    if (physics) physics->SetGravityMode(on, 0);
}

void BALL_GAME::SetBallPosition(const VECTOR& p)
{
    if (physics) physics->SetPosition(p, 0);
    else if (ball) ball->SetPos(p, 0);
}

// The goal lies GOAL_RAISE above the marker, and the marker is moved there: one at y = 3 ends at y
// = 10. The height is read back from the marker, so a second call on the same one would raise it
// again to 17.
void BALL_GAME::SetupGoal(int kind, INSTANCE* marker)
{
    if (!marker) return;
    BALL_GAME_HOST& h = Host();
    switch (kind) {
    case BALL_GOAL_0:
    case BALL_GOAL_1: {
        VECTOR at = marker->GetPos(0) + VECTOR(0, GOAL_RAISE, 0, 0);
        at.w = 1.0f;
        (kind == BALL_GOAL_0 ? goalRing0 : goalRing1) = marker;
        (kind == BALL_GOAL_0 ? goal0 : goal1) = at;
        ShowModel(marker, h.FindModel(kind == BALL_GOAL_0 ? "ShieldRings" : "ShieldRings2"));
        marker->SetPos(at, 0);
        break;
    }
    case BALL_GOAL_RING:
        ballRing = marker;
        // Matches the model shown on the next line, so ShowRing does not add it a second time.
        ringModel = 0;
        ShowModel(marker, h.FindModel(RING_MODELS[0]));
        break;
    default: break;
    }
}

// The start pose is stored before the model lookup, so Reset has it even when the ball stays a
// bare marker without a body. The state is left alone; Reset is what starts play.
void BALL_GAME::SetupBall(INSTANCE* marker)
{
    if (!marker) return;
    ball = marker;
    ballStart = marker->GetPos(0);
    ballStart.w = 1.0f;
    ballStartRotation = marker->GetRot(0);
    // Without the ball game's models (another game type on an arena) the
    // marker stays a marker.
    const int model = Host().FindModel("Ball");
    if (model < 0) return;
    marker->SetFadeRange(BALL_FADE_NEAR, BALL_FADE_FAR);
    marker->flags &= ~SHADOW_FLAGS;
    ShowModel(marker, model);
    if (marker->nodes.count > 0) {
        // The collision type belongs to the shared entity, so it changes for every instance that
        // shows it. ImpactHandler looks for this type before it touches friction or spin.
        int root = marker->nodes[0]->entity;
        if (root >= 0 && root < EntityArray.count && EntityArray[root])
            EntityArray[root]->collisionType = COLLISION_SPHERE;
    }
    marker->SetPos(ballStart, 0);
    PhysicsWorld.AddInstance(marker);
    physics = PhysicsWorld.FindObject(marker);
    // When the world has no body for the marker, physics stays null and the position helpers work
    // on the instance instead.
    if (physics) {
        physics->SetMass(BALL_MASS, 0);
        physics->SetPosition(ballStart, 0);
        Stop();
    }
    marker->collisionKind = 4;
}

// In another game type this returns at once, which leaves the state at BALL_UNSET and Update idle.
// The first reset plays no sound, because resetBefore is still false then.
void BALL_GAME::Reset()
{
    if (Host().GameType() != GAME_TYPE_BALL_GAME_ONLY) return;
    state = BALL_FREE;
    owner = -1;
    charging = false;
    throwStage = THROW_NONE;
    if (physics) {
        physics->SetMass(BALL_MASS, 0);
        physics->SetPosition(ballStart, 0);
        Stop();
        SetGravity(true);
    }
    // SetBallPosition would move only the body when there is one, so the instances are put back
    // directly.
    for (INSTANCE* i : {ball, ballRing}) {
        if (!i) continue;
        i->SetPos(ballStart, 0);
        i->SetRot(ballStartRotation, 0);
        i->SetColour(WHITE);
        i->SetAnimationTime(0.0f);
    }
    RemoveTrail();
    Host().SpawnEffect(EFFECT_RESET, ballStart);
    if (resetBefore) Host().PlaySound(SOUND_RESET, 1.0f);
    resetBefore = true;
}

// The trail goes first, while the ball it was started on is still there. The marker instances are
// cleared but not deleted, and BALL_UNSET stops later Updates.
void BALL_GAME::Free()
{
    RemoveTrail();
    if (physics) PhysicsWorld.RemoveObject(physics);
    physics = nullptr;
    for (INSTANCE* i : {goalRing0, goalRing1, ball, ballRing})
        if (i) i->Clear();
    goalRing0 = goalRing1 = ball = ballRing = nullptr;
    ringModel = -1;
    state = BALL_UNSET;
    owner = -1;
}

// The first call starts at BALL_CHARGE_START and each further call adds one step up to the
// maximum, so strength grows with the number of calls, not with time.
void BALL_GAME::Charge()
{
    if (!charging) {
        charging = true;
        throwStage = THROW_CHARGING;
        charge = BALL_CHARGE_START;
        return;
    }
    charge = std::fmin(charge + BALL_CHARGE_STEP, BALL_CHARGE_MAX);
}

// Runs for a contact and leaves the state alone. A sphere gets practically unlimited friction, so
// it rolls instead of sliding, and a torque against its spin: with mass 1 and a spin of 4 about an
// axis, -3 about that axis.
void BALL_GAME::ImpactHandler(INSTANCE* instance, int part, PHYSICS_CONTACT* contact)
{
    (void)part;
    if (!contact) return;
    const ENTITY* root = RootEntity(instance ? instance : ball);
    if (root && root->collisionType == COLLISION_SPHERE && physics) {
        if (contact->contact) contact->contact->surface.mu = FLT_MAX;
        VECTOR spin;
        physics->GetAngularVelocity(spin, 0);
        physics->AddTorque(spin * (-SPIN_DAMPING * physics->GetMass(0)), 0);
    }
    if (!touchedInFlight && state == BALL_FLYING) touchedInFlight = true;
}

// Called every frame until it returns true. Gravity and speed are taken away so that only the step
// towards the goal moves the ball.
bool BALL_GAME::MoveToGoal(int goal, float dt)
{
    const VECTOR target = goal == 0 ? goal0 : goal1;
    SetGravity(false);
    SetVelocity(VECTOR(0, 0, 0, 1));
    VECTOR p = BallPosition();
    ApproachVector(p, target, GOAL_DRAW_SPEED * dt);
    p.w = 1.0f;
    SetBallPosition(p);
    VECTOR d = target - p;
    // Distance along z is left out of the arrival test; x and y alone decide.
    d.z = 0.0f;
    if (!(d.Length() < GOAL_ARRIVED)) return false;
    SetGravity(true);
    return true;
}

// The push is added to the speed the ball already has. The state is not checked, so this also ends
// a carry or a pick-up; clearing the charge keeps a throw already under way from going off.
void BALL_GAME::KnockLoose(const VECTOR& push)
{
    if (physics) physics->AddLinearVelocity(push, 0);
    timer = 0.0f;
    state = BALL_FLYING;
    touchedInFlight = false;
    owner = -1;
    charging = false;
    throwStage = THROW_NONE;
}

// Replaces the ball's velocity with a small lift. owner is left as it is; callers that have lost
// their carrier clear it themselves.
void BALL_GAME::Drop()
{
    timer = 0.0f;
    SetVelocity(VECTOR(0, DROP_LIFT, 0, 1));
    state = BALL_FLYING;
    touchedInFlight = false;
}

// For a carrier of radius 1 this lies 2.4 above the centre of their ball.
VECTOR BALL_GAME::CarryPoint(const BALL_GAME_PLAYER& carrier) const
{
    VECTOR c = carrier.ball;
    c.y += carrier.radius + CARRY_RAISE;
    c.w = 1.0f;
    return c;
}

// Runs every frame, so the model is added only when the index changes. modelIndex must be 0 to 2.
void BALL_GAME::ShowRing(int modelIndex)
{
    if (!ballRing) return;
    if (modelIndex != ringModel) {
        ShowModel(ballRing, Host().FindModel(RING_MODELS[modelIndex]));
        ringModel = modelIndex;
    }
    ballRing->SetPos(BallPosition(), 0);
    ballRing->AddRot(RING_SPIN, 0);
}

// Does nothing while a trail is live, which lets UpdateFree call it every frame. To change to
// another effect, the old trail has to be removed first.
void BALL_GAME::StartTrail(int effect)
{
    // The effects may have dropped it on their own (a level restart).
    if (trail && Host().TrailLive(trail)) return;
    trail = ball ? Host().StartTrail(effect, ball) : nullptr;
}

void BALL_GAME::RemoveTrail()
{
    // The pointer may refer to an effect that the host has already dropped, so it is asked before
    // the removal.
    if (trail && Host().TrailLive(trail)) Host().RemoveTrail(trail);
    trail = nullptr;
}

void BALL_GAME::PointTrail(const VECTOR& velocity)
{
    if (!trail || !Host().TrailLive(trail)) return;
    // A pitch about x, then a yaw about y, carry the z axis onto the flight.
    const float pitch = std::atan2(-velocity.y, Flat(velocity));
    // Flight along +x gives pitch 0 and yaw 90 degrees; straight up gives pitch -90 degrees and
    // yaw 0.
    const float yaw = std::atan2(velocity.x, velocity.z);
    trail->SetRot(VECTOR(pitch, yaw, 0, 0), 0);
}

// Without a player to throw, only the charge is cancelled and the ball stays in its state. A
// missing owner is replaced by player 0 for heading and speed.
void BALL_GAME::Throw()
{
    BALL_GAME_HOST& h = Host();
    charging = false;
    BALL_GAME_PLAYER p;
    if (!h.GetPlayer(owner < 0 ? 0 : owner, p)) {
        throwStage = THROW_NONE;
        return;
    }
    const VECTOR B = BallPosition();
    const VECTOR d0 = goal0 - B, d1 = goal1 - B;
    const MATRIX& heading = p.heading;
    VECTOR F;
    heading.Transform(F, VECTOR(0, 0, 1, 1));
    // Subtracting the matrix's translation turns the transformed point into a pure direction.
    F = VECTOR(F.x - heading.m[12], F.y - heading.m[13], F.z - heading.m[14], 1);

    auto facing = [&](const VECTOR& d) {
        float len = Flat(d);
        if (!(len > 0)) return false;
        return F.x * d.x / len + F.z * d.z / len > AIM_COSINE;
    };
    // Owner 0 can aim only at goal0 and owner 1 only at goal1, the latter only when goal0 is not
    // ahead. Everyone else throws along their heading.
    const VECTOR* target = nullptr;
    if (d0.x * F.x + d0.z * F.z > 0) {
        if (owner == 0 && facing(d0)) target = &goal0;
    } else if (owner == 1 && facing(d1)) {
        target = &goal1;
    }

    const float power = p.velocity.Length() + charge;
    VECTOR D;
    float vy;
    if (target && power > 0) {
        D = *target - B;
        float t = D.Length() / power;
        float gy = PhysicsWorld.world ? PhysicsWorld.GetGravity().y : 0.0f;
        // Solves D.y = vy * t + gy * t * t / 2 for vy. With the goal level and 20 away, power 20
        // and gravity -10, t is 1 and vy is 5.
        vy = t > 0 ? (D.y - 0.5f * gy * t * t) / t : 0.0f;
    } else {
        D = F;
        vy = 0.5f * power;
    }
    D.w = 1.0f;
    D.Normalise();
    // The vertical speed is capped at power, so a high or slow aimed throw may fall short. Without
    // a target, a power of 20 gives 10 upwards.
    VECTOR v(D.x * power, std::fmin(vy, power), D.z * power, 1);
    VECTOR ahead;
    heading.Transform(ahead, VECTOR(0, 0, THROW_AHEAD, 1));
    VECTOR from = p.ball + VECTOR(ahead.x - heading.m[12], ahead.y - heading.m[13], ahead.z - heading.m[14], 0);
    from.w = 1.0f;
    SetBallPosition(from);
    SetVelocity(v);
    // Must be read before owner is cleared below.
    lastThrower = owner;
    timer = 0.0f;
    state = BALL_FLYING;
    touchedInFlight = false;
    owner = -1;
    throwStage = THROW_NONE;
    StartTrail(EFFECT_THROW_TRAIL);
}

// With a ball of radius 0.5 a rolling, active player picks it up from less than 7.5 away. Setting
// timer to 0 starts the time limit that UpdatePickingUp checks.
void BALL_GAME::UpdateFree()
{
    BALL_GAME_HOST& h = Host();
    const float range = PICKUP_RANGE * RootRadius(ball);
    StartTrail(EFFECT_FREE_TRAIL);
    const VECTOR at = BallPosition();
    // Later players in the same frame win over earlier ones.
    for (int i = 0; i < BALL_GAME_PLAYERS; ++i) {
        BALL_GAME_PLAYER p;
        if (!h.GetPlayer(i, p) || !p.active || !p.rolling) continue;
        if (!((p.ball - at).Length() < range)) continue;
        timer = 0.0f;
        state = BALL_PICKING_UP;
        owner = i;
        charging = false;
        // The trail is removed so that a later Throw can start its own.
        SetVelocity(VECTOR(0, 1, 0, 1));
        RemoveTrail();
    }
}

// Damps the ball's own motion while pulling it to the carry point. The charge is cleared every
// frame, so it can build only once the ball is carried.
void BALL_GAME::UpdatePickingUp(float dt)
{
    BALL_GAME_PLAYER carrier;
    if (!Host().GetPlayer(owner, carrier)) {
        owner = -1;
        Drop();
        return;
    }
    if (physics) physics->ApplyLinearAcceleration(BallVelocity() * -PICKUP_DAMPING, 0);
    const VECTOR c = CarryPoint(carrier);
    VECTOR p = BallPosition();
    ApproachVector(p, c, GOAL_DRAW_SPEED * dt);
    p.w = 1.0f;
    SetBallPosition(p);
    orbitAngle = 0.0f;
    throwStage = THROW_NONE;
    charging = false;
    if ((c - p).Length() < CARRY_REACHED) state = BALL_CARRIED;
    // Checked after arrival, so a ball that arrives past the limit is dropped all the same.
    if (timer > PICKUP_TIME_LIMIT) Drop();
}

void BALL_GAME::UpdateCarried()
{
    BALL_GAME_PLAYER carrier;
    const bool carried = Host().GetPlayer(owner, carrier);
    if (carried) {
        orbitAngle += ORBIT_STEP;
        if (orbitAngle > ORBIT_WRAP) orbitAngle = 0.0f;
        const VECTOR c = carrier.ball;
        // The circle lies in the x-y plane around the carrier's ball and starts straight above it:
        // the first step, angle 0.2, puts the ball about 0.4 to the -x side and 1.96 up.
        SetBallPosition(VECTOR(c.x - ORBIT_RADIUS * std::sin(orbitAngle), c.y + ORBIT_RADIUS * std::cos(orbitAngle), c.z, 1));
        // Without this the ball would gather falling speed while it is being placed by hand.
        Stop();
    }
    if (!carried || !carrier.rolling) {
        Drop();
        owner = -1;
        charging = false;
    }
}

void BALL_GAME::Score(int goal)
{
    BALL_GAME_HOST& h = Host();
    scoringGoal = goal;
    state = BALL_SCORED;
    h.SpawnEffect(EFFECT_GOAL, BallPosition());
    h.PlaySound(SOUND_GOAL, 1.0f);
    h.AddGoal(goal);
    // BALL_SCORED counts its trail and reset times from here.
    timer = 0.0f;
}

void BALL_GAME::Update(float dt)
{
    BALL_GAME_HOST& h = Host();
    if (h.GameType() != GAME_TYPE_BALL_GAME_ONLY || state == BALL_UNSET) return;

    if (goalRing0) {
        goalRing0->SetPos(goal0, 0);
        goalRing0->AddRot(GOAL_SPIN, 0);
    }
    if (goalRing1) {
        goalRing1->SetPos(goal1, 0);
        goalRing1->AddRot(GOAL_SPIN, 0);
    }

    // A ball becomes free only after a touch, so one that is slow at the top of its arc flies on.
    // Between 0.3 and 5 a touch is silent and the flight continues. The flag is cleared in every
    // state so that an old touch cannot end a later flight.
    if (touchedInFlight) {
        const float speed = BallVelocity().Length();
        if (state == BALL_FLYING) {
            if (speed > BOUNCE_SOUND_SPEED) h.PlaySound(SOUND_BOUNCE, 0.5f);
            if (speed < AT_REST_SPEED) {
                owner = -1;
                charging = false;
                state = BALL_FREE;
                RemoveTrail();
            }
        }
        touchedInFlight = false;
    }

    ShowRing(owner == 0 ? 0 : owner == 1 ? 1 : 2);

    timer += dt;
    // A ball below y = 0 goes back to its start, and the switch below then treats it as free in
    // the same frame.
    if (BallPosition().y < 0.0f) Reset();

    // Comes before the switch, so a thrown ball is already flying and UpdateCarried does not pull
    // it back to the carrier.
    if (charging && throwStage == THROW_RELEASED) Throw();

    switch (state) {
    case BALL_FREE: UpdateFree(); break;
    case BALL_PICKING_UP: UpdatePickingUp(dt); break;
    case BALL_CARRIED: UpdateCarried(); break;
    case BALL_FLYING: {
        const VECTOR velocity = BallVelocity();
        if (velocity.Length() < AT_REST_SPEED) RemoveTrail();
        else PointTrail(velocity);
        break;
    }
    case BALL_ENTERING_GOAL_0:
    case BALL_ENTERING_GOAL_1: {
        const int goal = state == BALL_ENTERING_GOAL_0 ? 0 : 1;
        if (MoveToGoal(goal, dt)) Score(goal);
        break;
    }
    case BALL_SCORED: {
        // The result is ignored: the call is repeated to hold the ball in the goal until the
        // reset.
        MoveToGoal(scoringGoal, dt);
        if (timer > TRAIL_LIFE) RemoveTrail();
        if (timer > SCORED_TIME) {
            Reset();
            bool won = false;
            BALL_GAME_PLAYER p;
            // One player at exactly the winning count ends the game for every active player.
            for (int i = 0; i < BALL_GAME_PLAYERS; ++i)
                if (h.GetPlayer(i, p) && p.goals == h.GoalsToWin()) won = true;
            if (won) {
                h.SetTimeUp();
                for (int i = 0; i < BALL_GAME_PLAYERS; ++i)
                    if (h.GetPlayer(i, p) && p.active) h.FinishPlayer(i);
            }
        }
        break;
    }
    default: break;
    }

    // Runs after the switch, so a ball picked up this frame is no longer caught. The first ring's
    // radius serves both goals, and goal0 wins when both are in reach.
    if (state == BALL_FREE || state == BALL_FLYING) {
        const float catchRadius = GOAL_CATCH * RootRadius(goalRing0);
        const VECTOR at = BallPosition();
        if ((at - goal0).Length() < catchRadius) state = BALL_ENTERING_GOAL_0;
        else if ((at - goal1).Length() < catchRadius) state = BALL_ENTERING_GOAL_1;
    }
}
