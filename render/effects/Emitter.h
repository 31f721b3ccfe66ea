#pragma once
// Particle emitters: an EMITTER entity defines an effect (where particles
// are born, how fast and how often, how they move, how long they live, how
// their size and opacity rise and fall, which pictures they show); every
// instance node of one is an EMITTER_INST that owns a fixed pool of
// particles. The node's animation advances it (PRS::Advance) and the view
// draws its live particles as point sprites (mode 0) or as camera-facing
// ribbons (mode 1, trails).
#include "core/Vector.h"
#include "render/BankBlock.h"
#include "render/Entity.h"
#include "render/Instance.h"

#include <cstdint>

class SPRITE_BANK;
class UPL;

// The C runtime's rand, kept here so that births come out the same on every
// C library: state × 214013 + 2531011 (mod 2^32), result bits 16-30. It
// starts at 1 and is never reseeded. Main thread only.
struct RUNTIME_RAND {
    static constexpr int MAX = 0x7FFF;
    uint32_t state = 1;

    int Next()
    {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    }
};
extern RUNTIME_RAND RuntimeRand;

// Emitter modes.
enum : int32_t { EMITTER_POINTS = 0, EMITTER_TRAILS = 1 };
// Sprite modes.
enum : int32_t { SPRITES_BY_AGE = 0, SPRITE_AT_RANDOM = 1 };
// Entity flags of emitters.
constexpr uint32_t EMITTER_SPAWN_IN_BOX = 0x1000000;  // clear: in the ellipsoid
constexpr uint32_t EMITTER_SPRITES_LOOP = 0x2000000;  // clear: stops on the last sprite
// Blend flags.
constexpr uint32_t EMITTER_BLEND_ADD_ALL = 0x1;       // the primitive's all-channel additive flag
constexpr uint32_t EMITTER_BLEND_ADDITIVE = 0x2;      // the additive bit of the texture word

// Age of a free pool entry.
constexpr float PARTICLE_FREE = 3.4028235e38f;
// 2π / 32767: a rand value as an angle.
constexpr float RAND_ANGLE = 0.00019175345f;

// Offsets inside the 120-byte emitter record of an effect file.
namespace effect_record {
constexpr uint32_t SIZE = 120;
constexpr uint32_t NAME = 4, SPAWN_BOX = 8, SPAWN_INTERVAL = 20, DRIFT = 24, ACCELERATION = 36, VELOCITY = 48;
constexpr uint32_t ACTIVE_TIME = 60, MODE = 64, LIFETIME = 68, SIZE_ = 72, TRAIL_SPACING = 76, TRAIL_SEGMENTS = 80;
constexpr uint32_t SIZE_FADE_IN = 84, SIZE_FADE_OUT = 88, ALPHA_FADE_IN = 92, ALPHA_FADE_OUT = 96, ALPHA = 100;
constexpr uint32_t FIRST_SPRITE = 104, SPRITE_COUNT = 108, SPRITE_MODE = 112, SPRITE_RATE = 116;
} // namespace effect_record

// The most particles one emitter node holds: a trail's vertices (two per
// particle) are numbered with 16-bit indices.
constexpr int32_t EMITTER_MAX_PARTICLES = 32768;

// The most characters of an effect record's name an emitter keeps.
constexpr int EMITTER_NAME_LENGTH = 11;

struct PARTICLE {
    VECTOR position;           // world space
    VECTOR side;               // the ribbon's side direction (trails)
    float age = PARTICLE_FREE; // negative while a trail segment waits to be born
    float size = 0;
    float trailU = 0;          // 0 at a trail's head, 1 at its tail
    int32_t texture = -1;      // texture slot, -1 none
    VECTOR driftVelocity;
    VECTOR launchVelocity;
    int32_t link = -1;         // pool index of the next particle of the trail, -1 none
    int32_t vertexIndex = 0;   // first vertex in the node's vertex store (trails)

    bool IsFree() const { return age == PARTICLE_FREE; }
};

class EMITTER : public ENTITY {
public:
    // The defaults, type 6.
    EMITTER();
    // From a model bank's entity record (the common part first); the
    // material index is bank-relative, and one outside the bank's
    // materialCount materials gives none.
    EMITTER(const BANK_BLOCK* block, uint32_t offset, int firstMaterial, int materialCount);
    // From the 120-byte record at offset of an effect file; its name offset
    // is from the file's start (0: the empty name).
    EMITTER(const BANK_BLOCK& file, uint32_t offset);
    // True when the emitter fields of the model-bank entity record at
    // offset are usable: a particle count from 0 to EMITTER_MAX_PARTICLES.
    // The bank loader refuses a file with a record that fails.
    static bool RecordFits(const BANK_BLOCK& block, uint32_t offset);

    void SetDefaults();

    PRS* CreatePRS() override;
    void Render(INSTANCE* instance, int node) override;
    bool IsTransparent() override { return true; }

    void RenderPointSprites(INSTANCE* instance, int node);
    void RenderTrails(INSTANCE* instance, int node);

    // The texture slot of sprite index of the sprite bank, -1 when it is
    // not one of the bank's sprites.
    int SpriteTexture(int64_t index) const;
    // The texture a particle shows at age with the sprites animated by age.
    int AnimatedTexture(float age) const;
    // The first texture stage's texture of the material, -1 when none.
    int MaterialTexture() const;
    // Size and opacity of a particle at age, the fades applied; A is the
    // emitter's alpha times the instance's.
    float FadedSize(float particleSize, float age) const;
    float FadedAlpha(float A, float age) const;

    int32_t mode = EMITTER_POINTS;
    VECTOR spawnBox;                 // box extents or ellipsoid diameters, node-local
    int32_t particleCount = 100;
    float activeTime = 0;            // 0: forever
    float size = 0.2f;
    float trailSpacing = 1.0f;
    float sizeRandomness = 0;
    float alpha = 1.0f;
    float sizeFadeIn = 0.1f, sizeFadeOut = 0.1f;
    float alphaFadeIn = 0.1f, alphaFadeOut = 0.1f;
    float spawnInterval = 100.0f;    // 0: never
    float lifetime = 0;
    VECTOR velocity;                 // launch velocity scale per axis, node-local
    VECTOR acceleration;             // world space
    VECTOR drift;                    // node-local
    float velocityInheritance = 0;
    int32_t trailSegments = 3;
    int32_t material = -1;           // MaterialArray slot, -1 none
    SPRITE_BANK* spriteBank = nullptr; // not owned
    int32_t firstSprite = 0;
    int32_t spriteCount = 1;
    int32_t spriteMode = SPRITES_BY_AGE;
    float spriteRate = 10.0f;
    uint32_t blendFlags = EMITTER_BLEND_ADDITIVE;
    float channelValue = 0;          // keyframe channel 10 lands here; nothing reads it
};

class EMITTER_INST : public PRS {
public:
    // The pool of the emitter's particle count, all free, and the vertex
    // store of its mode.
    explicit EMITTER_INST(EMITTER* emitter);
    ~EMITTER_INST() override;
    // Frees the pool and deletes the vertex store; a second run is harmless.
    void Release() override;

    // One step of dt seconds with the node's world matrix: motion, then
    // births.
    void Update(float dt, const MATRIX& world);
    // The emitter this node belongs to, null when its entity is not one.
    EMITTER* Emitter() const;

    float spawnInterval = 0;
    PARTICLE* particles = nullptr;   // the emitter's particle count, owned
    int32_t poolSize = 0;
    UPL* vertexStore = nullptr;      // owned; none for a mode other than 0 and 1
    float spawnAccumulator = 0;
    VECTOR previousPosition;
    float previousStep = 0;          // 0 until the first update
    float followFactor = 0;
    int32_t liveCount = 0;

private:
    void Move(const EMITTER& e, float dt, const VECTOR& moved);
    void Spawn(const EMITTER& e, float dt, const MATRIX& world, const VECTOR& inherited);
    int NextFree(int& search) const;
    void Birth(const EMITTER& e, PARTICLE& p, const MATRIX& world, const VECTOR& driftTurned,
               const VECTOR& inherited);
    void GrowTrail(const EMITTER& e, int head, int& search, float driftLength);
};

// Keyframe channels 10 and 11 on a node: the emitter's free parameter and
// the node's spawn interval (1 / value, the largest float for 0). Nothing
// for a node that is not an emitter's.
void ApplyEmitterChannel(PRS* node, int channel, float value);
