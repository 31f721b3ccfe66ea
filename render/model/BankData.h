#pragma once
// The vertex and texture blocks of a loaded bank, lent to the buffers and
// textures built from them: they read the blocks in place instead of
// keeping copies, and each holds a reference, so the blocks live until the
// bank has dropped its own and the last of them has gone. References may be
// dropped on any thread.
#include "core/Memory.h"
#include "platform/Graphics.h"

#include <atomic>
#include <cstdint>

class BANK_DATA final : public GRAPHICS_OBJECT {
public:
    // Takes both blocks (Malloc'd, either may be null) with the caller's
    // reference.
    BANK_DATA(uint8_t* vertexBlock, uint8_t* textureBlock) : vertexBlock(vertexBlock), textureBlock(textureBlock) {}
    UINT AddRef() override { return UINT(references.fetch_add(1, std::memory_order_relaxed) + 1); }
    UINT Release() override
    {
        int left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return UINT(left < 0 ? 0 : left);
    }

private:
    ~BANK_DATA() override
    {
        Free(vertexBlock);
        Free(textureBlock);
    }
    uint8_t* const vertexBlock;
    uint8_t* const textureBlock;
    std::atomic<int> references{1};
};
