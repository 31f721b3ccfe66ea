#pragma once
// XOrb bowling: one to four bowlers take turns on one lane, ten frames each,
// rolling the XOrb at ten pins. BOWLING_GAME, held by the level, owns the
// pins (physics instances racked at the lane's "PINS" marker), the state of
// the roll and the frame, the score sheet with strike and spare scoring, and
// the tests that decide when a ball is finished. The bowling screens reset
// it and choose the lane; the level sets up the pins and updates them; the
// game's frame update asks when the ball is done, scores it and runs the
// turns; the results overlay reads the sheet.
#include "core/Vector.h"
#include "game/defs/HudMessages.h"
#include "render/Instance.h"

#include <cstdint>

class ENTITY_BANK;
class PHYSICS_OBJECT;
struct PHYSICS_CONTACT;

// What the bowling rules need of the game they run in: the game installs
// one (the rules stand below the game and its players). The bowler is the
// game's current player.
class BOWLING_HOST {
public:
    virtual ~BOWLING_HOST() = default;
    virtual bool IsBowling() const = 0;
    // The level's bank of the pin model; null when not loaded.
    virtual ENTITY_BANK* PinBank() = 0;
    virtual bool HasBowler() const = 0;
    virtual VECTOR BowlerPosition() const = 0;
    virtual VECTOR BowlerVelocity() const = 0;
    // The bowler's ball is lost (it fell off or broke up).
    virtual bool BowlerLost() const = 0;
    virtual bool BowlerAtPins() const = 0;
    virtual void SetBowlerAtPins(bool at) = 0;
    virtual void ShowBowlerMessage(int message) = 0;
    // Whether instance is the ball of an active player.
    virtual bool IsActiveBall(const INSTANCE* instance) const = 0;
    virtual void PlayAt(int sample, float volume, const VECTOR& at, float range) = 0;
};

constexpr int BOWLING_PINS = 10;
// The pins' entity in "Game\\bpin.3df".
constexpr const char* BOWLING_PIN_MODEL = "bpin";
// The score sheet: per bowler three rows of twelve cells (first balls,
// second balls, running totals), -1 where nothing is written.
constexpr int BOWLING_PLAYERS = 4;
constexpr int BOWLING_SHEET_ROWS = 3;
constexpr int BOWLING_SHEET_CELLS = 12;
constexpr int32_t BOWLING_SHEET_EMPTY = -1;
constexpr int BOWLING_FRAMES = 10;

enum : int {
    BOWLING_ROW_FIRST = 0,  // first balls (column 10: the tenth frame's last ball)
    BOWLING_ROW_SECOND = 1, // second balls (0 in a strike frame)
    BOWLING_ROW_TOTAL = 2,  // running totals
};

// The roll state: which ball of the frame comes next.
enum : int32_t {
    BOWLING_FIRST_BALL = 0,
    BOWLING_SECOND_BALL = 1,
    BOWLING_AFTER_STRIKE = 2, // tenth frame: the ball after a first-ball strike
    BOWLING_LAST_BALL = 3,    // tenth frame: the ball after a spare or two strikes
};

// What ScoreRoll leaves in next.
enum : int32_t {
    BOWLING_NEXT_NONE = 0,
    BOWLING_NEXT_SAME_BOWLER = 1,
    BOWLING_NEXT_PASSES_ON = 2,
};

// The bowling messages of the players' message slots.
constexpr int BOWLING_MESSAGE_SPARE = MESSAGE_SPARE;
constexpr int BOWLING_MESSAGE_STRIKE = MESSAGE_STRIKE;
constexpr int BOWLING_MESSAGE_PINS = MESSAGE_PINS;
constexpr int BOWLING_MESSAGE_BALL = MESSAGE_BALL_START;

// One pin: an instance of the "bpin" model with its physics object.
class BOWLING_GAME;

class BOWLING_PIN : public INSTANCE {
public:
    // Back in the rack, standing, in play.
    void Reset();
    // Off the lane: the body stops and moves far away; the flags stay.
    void Remove();
    // limit: the lane's "ObjectLimitHeight".
    void Update(float dt, float limit);
    void ImpactHandler(PHYSICS_CONTACT* contact);
    // Straight up is 1; a pin leaning past 15 degrees is under cos 15°.
    float Uprightness() const;
    VECTOR Position() const;
    float LinearSpeed() const;
    float AngularSpeed() const;
    void Stop(bool torqueToo);

    PHYSICS_OBJECT* physics = nullptr; // owned by PhysicsWorld
    BOWLING_GAME* game = nullptr;
    VECTOR startPosition{0, 0, 0, 1};
    VECTOR startRotation{0, 0, 0, 1};
    uint8_t present = 0;
    uint8_t down = 0;
};

class BOWLING_GAME {
public:
    BOWLING_GAME();

    // A new game for players bowlers (1 to 4): every cell empty, the first
    // bowler's first ball. The lane and the frame are the caller's.
    void Reset(int players);
    // The level found the "PINS" marker: the rack is built there.
    void SetupPins(INSTANCE* marker);
    // Every (re)start of the level, that is before every ball.
    void Start();
    void PrepareRoll();
    void Free();
    // Every frame from the level: pin upkeep and the at-pins test.
    void UpdatePins(float dt);
    void Draw();
    // True when the ball is finished (the game then sets rollOver).
    bool Update(float dt);
    // Counts the ball, shows its message, and moves the turn on.
    void ScoreRoll();
    // Records a ball of pins pins for the current bowler and moves the
    // turn on; the message to show (31 spare, 32 strike, 33 otherwise).
    int RecordBall(int pins);
    // The running totals of every bowler, from the balls recorded.
    void ScoreFrames();
    void ResetPins();
    int CountPinsDown();
    bool AllPinsDown() const;
    bool ImpactHandler(INSTANCE* pin, int part, PHYSICS_CONTACT* contact);
    bool IsBallBeyondPins(const VECTOR& ball) const;

    // A bowler's final score: the last running total written, -1 for none.
    int FinalScore(int player) const;
    // The lane's rack layout (0..4); a lane outside 0..11 takes lane 0's.
    static int LaneLayout(int lane);
    // The lane's "ObjectLimitHeight"; without settings no limit.
    float LimitHeight() const;
    // The game's side; null: no game, no bowler.
    BOWLING_HOST* host = nullptr;

    int32_t lane = 0; // 0..11
    int32_t rollState = BOWLING_FIRST_BALL;
    int32_t playerCount = 1;
    int32_t currentPlayer = 0;
    int32_t next = BOWLING_NEXT_NONE;
    int32_t frame = 0; // 0..9; 10 when every frame is played
    int32_t pinsThisBall = 0;
    int32_t resultsStep = 0;
    uint8_t pinTouched = 0;
    uint8_t rollOver = 0;
    uint8_t gameOver = 0;
    float settleCountdown = 0;
    // Seconds the game update waits after scoring a ball.
    float messageWait = 0;
    VECTOR headPin{0, 0, 0, 1};
    BOWLING_PIN pins[BOWLING_PINS];
    int32_t scoreSheet[BOWLING_PLAYERS][BOWLING_SHEET_ROWS][BOWLING_SHEET_CELLS];
    uint8_t active = 0;
    float beyondTimer = 0;
    uint8_t ballBeyond = 0;
    // How long a ball that touched no pin has rested at the pins.
    float restingTimer = 0;
};

// The chase camera's place, relative to the head pin, while the ball is at
// the pins of lane (0..11; another lane takes lane 0's).
VECTOR BowlingCameraOffset(int lane);
