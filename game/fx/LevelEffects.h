#pragma once
// Two level-wide decorations beside the level: electric bolts crackling from
// every spark marker down to the floor below it, and the ambient field of
// falling or drifting specks around the first player's view in the themes
// that have one. The level creates, advances and empties both.
#include "core/Containers.h"
#include "core/Vector.h"

#include <cstdint>

class PARTICLE_MANAGER;
class SPRITE_BANK;

// The engine's 15-bit random numbers, as the effects' jitter uses them.
int EffectRandom();

constexpr int BOLT_POINTS = 6;
// A bolt looks this far down for its floor; without one it hangs this long.
constexpr float BOLT_REACH = 130.0f;
constexpr float BOLT_HANGING_LENGTH = 100.0f;

struct ELECTRIC_BOLT {
    VECTOR start;
    VECTOR floor;
    VECTOR strikeEnd;
    VECTOR anchor;
    VECTOR points[BOLT_POINTS];
    uint8_t landed;
    int32_t visible;
    float jitterTimer; // tenths of a second
    float strikeTimer;
};

class BOLT_LIST {
public:
    BOLT_LIST();
    // A bolt from a spark marker at position, its floor found below it.
    void Add(const VECTOR& position);
    // Flicker and jitter; a bolt that lights up on a floor throws sparks
    // through sparks (when given).
    void Update(float dt, PARTICLE_MANAGER* sparks);
    // The lit bolts as camera-facing ribbons of the two bolt sprites.
    void Draw(const SPRITE_BANK* sprites) const;
    void Free() { bolts.Clear(); }
    void Start() {}
    int Count() const { return bolts.count; }
    const ELECTRIC_BOLT& operator[](int i) const { return *bolts[i]; }

private:
    static void Strike(ELECTRIC_BOLT& bolt);
    ARRAY<ELECTRIC_BOLT*> bolts;
};

// Where the first player is, for the ambient field: the field follows the
// chase camera and streams past as the ball moves.
struct AMBIENT_VIEWER {
    VECTOR ballPosition;
    VECTOR ballVelocity;
    VECTOR cameraPosition;
    VECTOR cameraForward;
};

// The field's modes; none in the themes without one.
enum : int {
    AMBIENT_NONE = -1,
    AMBIENT_FALLING = 0,
    AMBIENT_DRIFT_1 = 1,
    AMBIENT_DRIFT_2 = 2,
};

constexpr int AMBIENT_BATCHES = 6;
constexpr int AMBIENT_BATCH_SIZE = 32;
constexpr int AMBIENT_DRIFTERS = 30;

struct AMBIENT_PARTICLE {
    VECTOR position;
    VECTOR velocity;
    int32_t batch;
    int32_t sprite;
    float age;
    float life;
    float fade;
    uint8_t fadingIn;
    uint8_t fadingOut;
};

class AMBIENT_PARTICLES {
public:
    AMBIENT_PARTICLES();
    // The field of a mode (AMBIENT_NONE empties it).
    void Setup(int newMode);
    void SetupFalling();
    void SetupDrift(int driftMode);
    void Update(float dt, const AMBIENT_VIEWER& viewer);
    void Draw(const SPRITE_BANK* sprites, const AMBIENT_VIEWER& viewer) const;
    void Free();
    void Start() {}
    int Count() const { return particles.count; }
    const AMBIENT_PARTICLE& operator[](int i) const { return particles[i]; }

    int32_t mode = AMBIENT_NONE;
    VECTOR gravity = {0, 0, 0, 0};

private:
    void Respawn(AMBIENT_PARTICLE& p, const AMBIENT_VIEWER& viewer) const;
    STRUCT_ARRAY<AMBIENT_PARTICLE> particles;
};

extern AMBIENT_PARTICLES AmbientParticles;
extern BOLT_LIST Bolts;
