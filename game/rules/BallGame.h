#pragma once
// The ball-and-goals game: a free game ball lies in the arena; a player
// whose ball comes close picks it up, carries it orbiting the ball, charges
// a throw with a fire button and lets go. A ball that enters goal ring 0
// scores for player 0, one that enters goal ring 1 for player 1; a throw
// towards the thrower's own goal ring is aimed at it. The level sets it up
// from its named objects, the level update drives it and the contact
// callback reports the game ball's contacts.
#include "core/Matrix.h"
#include "core/Vector.h"

#include <cstdint>

class INSTANCE;
class PHYSICS_OBJECT;
struct PHYSICS_CONTACT;

// The ball's states.
enum : int32_t {
    BALL_UNSET = 0,
    BALL_FREE = 1,
    BALL_PICKING_UP = 2,
    BALL_CARRIED = 3,
    BALL_FLYING = 4,
    BALL_ENTERING_GOAL_0 = 5,
    BALL_ENTERING_GOAL_1 = 6,
    BALL_SCORED = 7,
};

// Throw stages.
enum : int32_t {
    THROW_NONE = -1,
    THROW_CHARGING = 1,
    THROW_RELEASED = 2,
};

// SetupGoal's kinds.
enum : int {
    BALL_GOAL_0 = 0,
    BALL_GOAL_1 = 1,
    BALL_GOAL_RING = 2,
};

constexpr float BALL_CHARGE_START = 10.0f;
constexpr float BALL_CHARGE_STEP = 0.5f;
constexpr float BALL_CHARGE_MAX = 35.0f;

// One player as the ball game sees it.
struct BALL_GAME_PLAYER {
    bool active = false;  // taking part in the match
    bool rolling = false; // in play: may pick up and carry the ball
    VECTOR ball{0, 0, 0, 1}; // its ball's centre
    float radius = 0.0f;     // its ball's radius
    VECTOR velocity{0, 0, 0, 1};
    MATRIX heading;          // the way it faces (row 3 its position)
    int32_t goals = 0;       // goals scored this match
};

// What the ball game needs of the game it runs in. The game installs its
// own host when it loads a level (play/); until then, and in tests that
// install none, a host without players stands in.
class BALL_GAME_HOST {
public:
    virtual ~BALL_GAME_HOST() = default;
    virtual int GameType() const { return 0; }
    // Player i (0..3) into out: false when there is no such player.
    virtual bool GetPlayer(int i, BALL_GAME_PLAYER& out) { (void)i, (void)out; return false; }
    // Player i scored: one goal more, and the goal's message.
    virtual void AddGoal(int i) { (void)i; }
    // Player i's match is over.
    virtual void FinishPlayer(int i) { (void)i; }
    virtual void PlaySound(int sample, float volume) { (void)sample, (void)volume; }
    virtual void SpawnEffect(int effect, const VECTOR& at) { (void)effect, (void)at; }
    virtual int GoalsToWin() const { return 0; }
    // The goal limit was reached: the game update ends the match.
    virtual void SetTimeUp() {}
    // The entity of a model of the ball-game bank; -1 when it has none.
    virtual int FindModel(const char* name) const { (void)name; return -1; }
    // The ball's trail: a lasting effect that follows ball until it is
    // removed; null when the effects refused it.
    virtual INSTANCE* StartTrail(int effect, INSTANCE* ball) { (void)effect, (void)ball; return nullptr; }
    // Whether trail is still one of the live effects.
    virtual bool TrailLive(INSTANCE* trail) const { (void)trail; return false; }
    virtual void RemoveTrail(INSTANCE* trail) { (void)trail; }
};

// The installed host; never null.
BALL_GAME_HOST& BallGameHost();
// Installs host (null: the stand-in without players again).
void SetBallGameHost(BALL_GAME_HOST* host);

class BALL_GAME {
public:
    BALL_GAME();
    ~BALL_GAME();
    BALL_GAME(const BALL_GAME&) = delete;
    BALL_GAME& operator=(const BALL_GAME&) = delete;

    void SetupGoal(int kind, INSTANCE* marker);
    void SetupBall(INSTANCE* marker);
    // The ball back at its start, free (the ball game only).
    void Reset();
    // Removes the ball's physics object and forgets the instances.
    void Free();
    void Update(float dt);
    // The owner holds fire: the first call starts the charge at 10, each
    // later one adds 0.5 up to 35.
    void Charge();
    // A contact of the game ball, inside the physics step.
    void ImpactHandler(INSTANCE* instance, int part, PHYSICS_CONTACT* contact);
    // Draws the ball towards a goal; true once it has arrived.
    bool MoveToGoal(int goal, float dt);
    // A carried ball knocked loose by a hit on its carrier: the push added
    // to the ball, which flies on its own.
    void KnockLoose(const VECTOR& push);

    VECTOR BallPosition() const;
    VECTOR BallVelocity() const;

    // The game it runs in; null uses BallGameHost().
    BALL_GAME_HOST* host = nullptr;
    BALL_GAME_HOST& Host() const;

    int32_t returnTheme = 0;
    int32_t returnLevel = 0;
    int32_t owner = -1;
    int32_t lastThrower = -1;
    int32_t scoringGoal = 0;
    int32_t state = BALL_UNSET;
    bool resetBefore = false;
    float timer = 0.0f;
    PHYSICS_OBJECT* physics = nullptr; // owned by PhysicsWorld
    INSTANCE* goalRing0 = nullptr;
    INSTANCE* goalRing1 = nullptr;
    INSTANCE* ball = nullptr;
    INSTANCE* ballRing = nullptr;
    // The effect that follows the ball while it is free or flying; null
    // when none. The effects own it.
    INSTANCE* trail = nullptr;
    VECTOR ballStart{0, 0, 0, 1};
    VECTOR goal0{0, 0, 0, 1};
    VECTOR goal1{0, 0, 0, 1};
    VECTOR ballStartRotation{0, 0, 0, 1};
    bool touchedInFlight = false;
    int32_t throwStage = THROW_NONE;
    float charge = BALL_CHARGE_START;
    bool charging = false;
    float orbitAngle = 0.0f;

private:
    void SetVelocity(const VECTOR& v);
    void Stop();
    void SetBallPosition(const VECTOR& p);
    void SetGravity(bool on);
    void Drop(); // the ball leaves its carrier and flies
    void Throw();
    void UpdateFree();
    void UpdatePickingUp(float dt);
    void UpdateCarried();
    void Score(int goal);
    void ShowRing(int modelIndex);
    // A trail of effect unless one follows the ball already.
    void StartTrail(int effect);
    void RemoveTrail();
    // The trail turned so that its z axis points along the flight.
    void PointTrail(const VECTOR& velocity);
    float RootRadius(const INSTANCE* instance) const;
    VECTOR CarryPoint(const BALL_GAME_PLAYER& carrier) const;
    int32_t ringModel = -1;
};
