// The render-state cache of a video card and its stack of saved blocks.
#include "core/Memory.h"
#include "render/DeviceFailure.h"
#include "render/VideoCard.h"

#include <algorithm>

void RENDER_STATE_BLOCK::Fill(uint32_t value)
{
    std::fill(std::begin(renderStates), std::end(renderStates), value);
    std::fill(std::begin(stageStates), std::end(stageStates), value);
}

namespace {

// The render states a block carries: 7 to 60 and 128 to 171.
template <typename F> void ForEachRenderState(F f)
{
    for (int state = 7; state <= 60; ++state) f(state);
    for (int state = 128; state <= 171; ++state) f(state);
}

} // namespace

void VIDEO_CARD::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value)
{
    if (cache.renderStates[state] == value) return;
    cache.renderStates[state] = value;
    D3D_CHECK(".\\VideoCard", device->SetRenderState(state, value));
}

void VIDEO_CARD::SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value)
{
    uint32_t& cached = cache.stageStates[stage * STAGE_STATE_COUNT + type];
    if (cached == value) return;
    cached = value;
    D3D_CHECK(".\\VideoCard", device->SetTextureStageState(DWORD(stage), type, value));
}

void VIDEO_CARD::ReadRenderState()
{
    ForEachRenderState([this](int state) {
        DWORD value;
        D3D_CHECK(".\\VideoCard", device->GetRenderState(D3DRENDERSTATETYPE(state), &value));
        cache.renderStates[state] = value;
    });
    for (int stage = 0; stage < STAGE_COUNT; ++stage)
        for (int type = 0; type < STAGE_STATE_COUNT; ++type) {
            DWORD value;
            D3D_CHECK(".\\VideoCard", device->GetTextureStageState(DWORD(stage), D3DTEXTURESTAGESTATETYPE(type), &value));
            cache.stageStates[stage * STAGE_STATE_COUNT + type] = value;
        }
}

void VIDEO_CARD::PushRenderState()
{
    // A push with every block in use would write past the stack.
    if (stackDepth >= RENDER_STATE_STACK_SIZE)
        FatalError("VIDEO_CARD::PushRenderState, Render state stack overflow (%d blocks)", RENDER_STATE_STACK_SIZE);
    stack[stackDepth++] = cache;
}

void VIDEO_CARD::PopRenderState()
{
    if (stackDepth <= 0) FatalError("VIDEO_CARD::PopRenderState, Render state stack underflow");
    --stackDepth;
    RENDER_STATE_BLOCK block = stack[stackDepth];
    ApplyStateBlock(block);
}

void VIDEO_CARD::ApplyStateBlock(const RENDER_STATE_BLOCK& block)
{
    ForEachRenderState([&](int state) {
        uint32_t value = block.renderStates[state];
        if (value == RENDER_STATE_UNKNOWN || value == cache.renderStates[state]) return;
        D3D_CHECK(".\\VideoCard", device->SetRenderState(D3DRENDERSTATETYPE(state), value));
        cache.renderStates[state] = value;
    });
    for (int stage = 0; stage < STAGE_COUNT; ++stage)
        for (int type = 0; type < STAGE_STATE_COUNT; ++type) {
            int entry = stage * STAGE_STATE_COUNT + type;
            uint32_t value = block.stageStates[entry];
            if (value == RENDER_STATE_UNKNOWN || value == cache.stageStates[entry]) continue;
            D3D_CHECK(".\\VideoCard", device->SetTextureStageState(DWORD(stage), D3DTEXTURESTAGESTATETYPE(type), value));
            cache.stageStates[entry] = value;
        }
}
