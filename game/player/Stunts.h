#pragma once
// The scored feats of the ball: a jump, a long time in the air, a run at
// high speed, a prop knocked far, and the points of hitting others in a
// match. Each is a panel that slides in at the left of the player's screen,
// shows a live read-out while the feat lasts, pays its points into the
// player's score and fades out.
#include <cstdint>
#include <vector>

class PLAYER;
class LEVEL_PROP;

// Panel states.
constexpr int STUNT_STARTED = 1;
constexpr int STUNT_RUNNING = 2;
constexpr int STUNT_ENDED = 3;
constexpr int STUNT_PAY = 4;
constexpr int STUNT_DISMISSED = 7;
constexpr int STUNT_FADING = 8;
constexpr int STUNT_FINISHED = 9;

constexpr float KMH_TO_MPS = 0.2777778f;
constexpr float STUNT_SPEED_KMH[3] = {150, 200, 3.4028235e38f};
constexpr float STUNT_CRASH_LEVELS[2] = {15, 3.4028235e38f};
constexpr float STUNT_AIR_TIME = 0.5f;    // seconds in the air before the air-time panel
constexpr float STUNT_JUMP_HEIGHT = 2.0f; // metres of vertical travel before the jump panel

// Multiplayer panel kinds.
constexpr int STUNT_PLAYER_HIT = 0;
constexpr int STUNT_WEAPONS_HIT = 1;
constexpr int STUNT_PLAYER_KILL = 2;

class STUNT {
public:
    virtual ~STUNT() = default;
    virtual void Start(PLAYER* player, int index);
    virtual void Reserved() {}
    virtual void Update(float dt, int index);
    virtual void Draw();

    void SetState(int s)
    {
        state = s;
        stateTimer = 0;
    }

    int32_t id = 0;
    PLAYER* owner = nullptr;
    float alpha = 1;
    int32_t state = STUNT_STARTED;
    float stateTimer = 0;
    int32_t points = 0;
    float x = 0, y = 0;
    float targetX = 0, targetY = 0;

protected:
    // The read-out, in the states that show it.
    void DrawText(const char* text) const;
    // The first frame moves to running; true while running (the feat is
    // measured).
    bool Running();
    // Running and ending when the ball lands after being in the air.
    bool Landed() const;
};

class JUMP : public STUNT {
public:
    void Update(float dt, int index) override;
    void Draw() override;
    float bestHeight = 0, bestLength = 0;
};

class AIRTIME : public STUNT {
public:
    void Update(float dt, int index) override;
    void Draw() override;
    float bestAirTime = 0;
};

class SPEED : public STUNT {
public:
    void Update(float dt, int index) override;
    void Draw() override;
    float timeAtSpeed = 0;
    int32_t level = 0;
};

class CRASH : public STUNT {
public:
    void Update(float dt, int index) override;
    void Draw() override;
    const LEVEL_PROP* prop = nullptr;
    float distance = 0;
    int32_t level = 0;
};

class MULTIPLAYER : public STUNT {
public:
    void Update(float dt, int index) override;
    void Draw() override;
    int32_t kind = STUNT_PLAYER_HIT;
    int32_t amount = 0;
};

class STUNT_LIST {
public:
    STUNT_LIST() = default;
    ~STUNT_LIST() { Clear(); }
    STUNT_LIST(const STUNT_LIST&) = delete;
    STUNT_LIST& operator=(const STUNT_LIST&) = delete;

    void StartJump(PLAYER* player);
    void StartAirTime(PLAYER* player);
    void StartSpeed(PLAYER* player);
    // The prop must outlive the panel (the level's props do).
    void StartCrash(PLAYER* player, const LEVEL_PROP* prop);
    void AddMultiplayerPoints(PLAYER* player, int amount, int kind);
    void Update(float dt);
    void Draw();
    void DismissAll();
    void Reset();
    // Every panel deleted; the list stays as enabled as it was.
    void Clear();

    std::vector<STUNT*> stunts;
    int32_t nextId = 0;
    uint8_t enabled = 1;

private:
    void Add(STUNT* stunt, PLAYER* player);
};
