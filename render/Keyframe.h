#pragma once
// Keyframe animation: a track drives one scalar channel through keys, each
// with its own interpolation kind, or a whole matrix through matrix keys.
// Entities, materials, texture stages and emitters carry tracks; an
// instance node plays the tracks of one entity at a time. Angles are
// radians, times seconds.
#include "core/Transform.h"
#include "render/BankBlock.h"

#include <cstdint>

// Interpolation kinds; the kind of the key that ends a segment decides.
enum : int32_t {
    KEY_TCB = 0,      // Kochanek-Bartels
    KEY_SMOOTH = 1,   // Hermite with zero tangent weights
    KEY_BEZIER = 2,
    KEY_LINEAR = 3,
    KEY_STEP = 4,
};

// Extrapolation modes before the first and from the last key; any other
// value wraps.
enum : int32_t { KEY_HOLD = 1, KEY_PING_PONG = 3 };

// Channels of entity tracks (materials and stages number their own).
enum : int32_t {
    CHANNEL_POSITION_X = 0, CHANNEL_ROTATION_X = 3, CHANNEL_SCALE_X = 6,
    CHANNEL_MATRIX = 9,          // the whole matrix; only as an entity's only track
    CHANNEL_EMITTER_FLOAT = 10,  // an emitter parameter nothing else reads
    CHANNEL_SPAWN_RATE = 11,     // an emitter node's spawn interval is 1 / value
};

class PRS;

struct KEYFRAME_SCALAR {
    float value;
    int32_t kind;
    // TCB: tension, continuity, bias. Bezier: in-handle, out-handle value.
    float parameters[3];
};

// 52 bytes, scalar or matrix (channel 9: four rows of three floats, the
// fourth column (0, 0, 0, 1)).
struct KEYFRAME_KEY {
    float time;
    union {
        KEYFRAME_SCALAR scalar;
        float matrix[12];
    };
};
static_assert(sizeof(KEYFRAME_KEY) == 52, "keys keep their file size");

class KEYFRAME_TRACK {
public:
    static constexpr uint32_t RECORD_SIZE = 36;      // track record in a bank
    static constexpr uint32_t SCALAR_KEY_SIZE = 24;  // scalar key in a bank
    static constexpr uint32_t MATRIX_KEY_SIZE = 52;  // matrix key in a bank

    KEYFRAME_TRACK() = default;
    // From the 36-byte record at offset in block; its keys are read from
    // the offset the record names (every offset and count checked).
    KEYFRAME_TRACK(const BANK_BLOCK& block, uint32_t offset);
    ~KEYFRAME_TRACK() { Free(keys); }
    KEYFRAME_TRACK(const KEYFRAME_TRACK& other);
    KEYFRAME_TRACK& operator=(const KEYFRAME_TRACK&) = delete;

    // The track's value at time; cursor is a key index the caller keeps
    // between calls (-1 not known yet) and is updated. A track without keys
    // gives 0, one with a single key its value.
    float Evaluate(float time, int& cursor) const;
    // The last key's time; 0 without keys.
    float LastTime() const { return keyCount > 0 ? keys[keyCount - 1].time : 0.0f; }
    // The matrix key at time, chosen without interpolation (-1 without keys).
    int MatrixKeyAt(float time, int& cursor) const;
    void GetMatrix(int key, MATRIX& out) const;

    int32_t channel = 0;
    uint32_t value = 0;      // copied from the file, not interpreted here
    int32_t preMode = KEY_HOLD;
    int32_t postMode = KEY_HOLD;
    int32_t keyCount = 0;
    KEYFRAME_KEY* keys = nullptr; // owned

private:
    float Interpolate(int i, float b) const;
};

// Plays the tracks of EntityArray[entity] at time into t; returns whether a
// position, rotation or scale channel (or the matrix) changed. A matrix
// track on a position/rotation/scale transform is fatal "Unable to
// SetMatrix".
bool ApplyAnimation(int entity, float time, TRANSFORM& t, int& cursor, PRS* node = nullptr);
