#pragma once
// One saved copy of every render state and texture-stage state a card sets.
#include <cstdint>
#include <cstring>

constexpr int RENDER_STATE_COUNT = 172;
constexpr int STAGE_COUNT = 8;
constexpr int STAGE_STATE_COUNT = 29;
constexpr int RENDER_STATE_STACK_SIZE = 10;
// In the cache: not known. In a saved block: not to be applied.
constexpr uint32_t RENDER_STATE_UNKNOWN = 0xFFFFFFFFu;

struct RENDER_STATE_BLOCK {
    uint32_t renderStates[RENDER_STATE_COUNT];
    uint32_t stageStates[STAGE_COUNT * STAGE_STATE_COUNT]; // stage × 29 + type

    void Fill(uint32_t value);
};

// Float render and stage states travel as their bits.
inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
