#pragma once
// One player's ball and everything the game keeps about that player during
// a level: the ball's instances and physics object, its controls and chase
// camera, its state and timers, score, lives, weapon and check point. The
// game owns four for the whole run. Set-up and placement are in Player.cpp,
// the frame update and states in PlayerUpdate.cpp, the handling in
// PlayerHandling.cpp, contacts in PlayerImpact.cpp, the camera choice in
// PlayerCamera.cpp.
#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/defs/HudMessages.h"
#include "game/player/ChaseCamera.h"
#include "game/player/Handling.h"
#include "game/player/HudMessage.h"
#include "game/player/PlayerHud.h"
#include "game/player/Stunts.h"
#include "game/player/XorbPieces.h"
#include "input/ActionBinding.h"
#include "render/Instance.h"
#include "render/model/EntityBank.h"

class CONTROLLER;
class GAME;
class PHYSICS_OBJECT;
class TELEPORT;
class PLAYER_HOST;
class PROFILE;
struct PHYSICS_CONTACT;

constexpr int PLAYER_MESSAGE_SLOTS = 4;
constexpr float NO_TIME = 3.4028235e38f; // FLT_MAX: no best or last time
constexpr float TIME_RAN_OUT = 99999.0f; // the level clock after a time-out

// Player states.
constexpr int PLAYER_START = 0;
constexpr int PLAYER_ROLLING = 1;
constexpr int PLAYER_GOAL_CAPTURED = 2;
constexpr int PLAYER_GOAL_HELD = 3;
constexpr int PLAYER_PORTAL_CAPTURED = 4;
constexpr int PLAYER_PORTAL_HELD = 5;
constexpr int PLAYER_TELEPORTING = 6;
constexpr int PLAYER_FINISHED = 7;
constexpr int PLAYER_LOST = 8;

// Camera modes.
constexpr int CAMERA_CHASE = 0;
constexpr int CAMERA_OVERHEAD = 1;


class PLAYER {
public:
    PLAYER();
    ~PLAYER();
    PLAYER(const PLAYER&) = delete;
    PLAYER& operator=(const PLAYER&) = delete;

    void Reset();
    void Release();
    void ForgetLevelObjects();

    void InitLevel();
    void PlaceAtStart();
    // The game's calls name the host they come through.
    void InitLevel(PLAYER_HOST* game) { host = game; InitLevel(); }
    void PlaceAtStart(PLAYER_HOST* game) { host = game; PlaceAtStart(); }
    void SetAnimState(PLAYER_HOST* game, int newState) { host = game; SetAnimState(newState); }
    void ImpactHandler(PLAYER_HOST* game, PHYSICS_CONTACT* contact) { host = game; ImpactHandler(contact); }
    void ResetCheckPoint();
    void SetPosition(const VECTOR& position, const VECTOR& rotation);
    // Shows event message in slot 0..3 (PlayerMessages.cpp); a slot still
    // showing one drops the new one.
    void SetMessage(int message, int slot);
    // What belongs to this player in view player's view (PlayerDraw.cpp):
    // the ball, its ring and pieces, and the overlays of its own view.
    void DrawHud(int viewPlayer);
    // The ball's and ring's alpha in this view.
    float BallAlpha(bool ownView) const;
    // The halo's strength (0..0.9) at speed with its sprite and half-size;
    // 0 for none.
    float HaloIntensity(float speed, int& sprite, float& halfSize) const;
    void SetDefaultBindings(CONTROLLER* controller, int gameType);
    bool CanControl() const;
    int GetProfile() const { return profile; }
    PROFILE* Profile() const;
    void SetBallDetail(bool on);

    // The frame (PlayerUpdate.cpp).
    void Update(float dt);
    void SetAnimState(int newState);
    void UpdateRollingSound(float dt);
    void UpdateGoal(float dt);
    void UpdatePortal(float dt);
    // Starts the break-up: state 8 with its entry actions, unless lost already.
    void Lose();
    // The designer's keys that place the level's career specials
    // (PlayerSpecials.cpp); only with the program's debug switch.
    void UpdateSpecialsKeys();

    // Handling (PlayerHandling.cpp).
    void HandlingStep(float dt);
    void ApplyPendingPush();
    void Boost(bool big);
    void Brake();
    MATRIX GetHeading() const;
    // The weapon controls of split-screen play (PlayerWeapons.cpp): the
    // special fire, a weapon from a pickup, the target lock and the fire.
    void WeaponControls(bool specialFire, bool fire);

    // Contacts (PlayerImpact.cpp), inside the physics step.
    void ImpactHandler(PHYSICS_CONTACT* contact);
    // Once a frame, after its physics: the speed, brake and bump strips the
    // ball was off for the whole frame, while touching something else, act
    // again on the next touch.
    void RearmSurfaces();

    // The ball game's charge and throw while carrying (PlayerBallGame.cpp).
    void BallGameControls();
    // A carried game ball knocked loose by a hit on this player's ball.
    void KnockBallLoose(const VECTOR& push);

    // Camera (PlayerCamera.cpp).
    void UpdateCamera(float dt);

    VECTOR BallPosition() const;
    VECTOR LinearVelocity() const;
    // How far out the level's intro sweep starts.
    float IntroStartDistance() const;

    // The game the player plays in; null uses GamePlayerHost().
    PLAYER_HOST* host = nullptr;
    PLAYER_HOST* Host() const;

    int profile = 0;
    int number = -1;
    int wins = 0;
    bool active = false;
    ENTITY_BANK* ballBank = nullptr; // the game's, loaded by the game loader
    ENTITY_BANK* ringBank = nullptr; // holds "XorbRing"
    PLAYER_HUD* hud = nullptr;            // the game's, one per player slot
    INSTANCE ball;
    INSTANCE ring;
    PHYSICS_OBJECT* physics = nullptr; // owned by PhysicsWorld
    MATRIX matrix;
    INPUT_SLOT controls;
    int cameraMode = CAMERA_CHASE;
    int state = PLAYER_START;
    float stateTimer = 0;
    float reserved = 0;
    uint8_t zoomDirection = 0;
    float zoom = 1.0f;
    VECTOR pushDirection{0, 0, 0, 1};
    int pushCount = 0;
    CHASE_CAMERA camera;
    float overheadYaw = 0, overheadPitch = 0;
    VECTOR sweepAngles{0, 0, 0, 1};
    VECTOR sweepVelocity{0, 0, 0, 1};
    VECTOR sweepAcceleration{0, 0, 0, 1};
    float sweepDistance = 0, sweepDistanceVelocity = 0, sweepDistanceAcceleration = 0;
    float cameraStartAngles[4] = {};
    bool checkPointReached = false;
    int anchorCount = 0;
    float airBrakeTime = 0;
    bool airBrakeFromPickup = false; // the physics pickup gave anchors, not air-brake time
    float respawnTimer = 0;
    float bestTime = NO_TIME;
    float lastTime = NO_TIME;
    float levelClock = 0;
    float health = 1.0f, shownHealth = 0;
    float shieldTimer = 0;
    float weaponTimer[3] = {};
    float wobbleTimer = 0;
    float massFlickerTimer = 0;
    bool completed = false;
    int recordPlace = -1;
    int cash = 0; // what the cash pickups gathered in this level
    int lives = 3;
    int score = 0;
    bool teleportArmed = true, speedArmed = true, brakeArmed = true;
    float lastBumpStrength = 0;
    uint8_t surfacesTouched = 0; // the strips (and any surface) touched this frame
    bool onGoal = false, onCharge = false;
    bool success = true;
    bool atPins = false;
    bool wasHit = false;
    int target = -1;
    float targetTimer = 0;
    HUD_MESSAGE messages[PLAYER_MESSAGE_SLOTS];
    STUNT_LIST stunts;
    XORB_PIECES pieces;
    VECTOR crashPoint{0, 0, 0, 1}, crashNormal{0, 0, 0, 1};
    bool crashed = false;
    VECTOR checkPointPosition{0, 0, 0, 1}, checkPointRotation{0, 0, 0, 1};
    float checkPointClock = 0;
    float ballRadius = 0.5f;
    int ammunition = 0;
    int killer = -1;
    int weapon = 0, pendingWeapon = 0;
    int readiedProjectile = -1; // the weapons' slot readied last, -1 none
    int matchPoints = 0;
    // The series' sums of match points and scores (the match results add
    // each match's).
    int totalPoints = 0, totalScore = 0;
    int weaponChannel = -1, secondChannel = -1, rollingChannel = -1, airBrakeChannel = -1;
    int lastHitter = -1;
    float contactAge = 0, rollingVolume = 0, rollingPitch = 1.0f, impactCooldown = 0, creditTimer = 0;
    bool airBrakeSound = false;
    float airBrakeSoundTime = 0;
    bool grounded = false, groundedLastFrame = false, fell = false;
    VECTOR lastPosition{0, 0, 0, 1};
    float lastSpeed = 0;
    float jumpDistance = 0, verticalTravel = 0, airTime = 0;
    float friction = 1.0f;
    float goalScale = 1.0f;
    float ballFade = 1.0f;
    INSTANCE* capturedGoal = nullptr;
    INSTANCE* capturedPortal = nullptr;
    TELEPORT* teleport = nullptr; // where the portal touched last leads
    BALL_DRIVE drive;
    bool pickupsEnabled = true;
    bool mouseSteering = false;
    VECTOR groundNormal{0, 1, 0, 1};
    float controlTime = 0;
    bool textureStages = true;

private:
    void DrawBallAndRing(bool ownView);
    void DrawHalo();
    void ResetPlacement();
    void ResetFlight(const VECTOR& position);
    void LocateFloor(VECTOR& position, const char* failure) const;
    void PlaceBody(const VECTOR& position, const VECTOR& rotation);
    void SetUpCamera(const VECTOR& position, const VECTOR& rotation);
    void StartIntroSweep();
    void CheckRolling();
    void CheckTimeOut();
    void UpdateLost(float dt);
    void UpdateTeleport(float dt);
    void StuntTriggers(float dt);
    void DriveBall(float dt);
    void BreakUp();
    // The burst of a ball arriving in the goal.
    void GoalBurst();
    void CountTimers(float dt);
    void MoveBallTowards(const VECTOR& target, float dt);
    void SetGravity(bool on);
    void StopBody();
};

// Set whenever a player drives; shared by all players so a stopped ball
// sleeps one frame later.
extern bool PlayerDriving;

// The player's default bindings on controller (Player number's keyboard
// column; every player takes player 0's in game types 2 and 8).
void SetPlayerBindings(INPUT_SLOT& controls, CONTROLLER* controller, int number, int gameType);


