#pragma once
// A block of a loaded bank (its vertex or its texture block), lent to the
// buffers or textures built from it: they read the block in place instead
// of keeping copies, and each holds a reference, so the block lives until
// the bank has dropped its own and the last of them has gone. References
// may be dropped on any thread.
#include "core/Memory.h"
#include "platform/Graphics.h"

#include <atomic>
#include <cstdint>

class BANK_DATA final : public GRAPHICS_OBJECT {
public:
    // Takes the block (Malloc'd) with the caller's reference.
    explicit BANK_DATA(uint8_t* block) : block(block) {}
    UINT AddRef() override { return UINT(references.fetch_add(1, std::memory_order_relaxed) + 1); }
    UINT Release() override
    {
        int left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return UINT(left < 0 ? 0 : left);
    }

private:
    ~BANK_DATA() override { Free(block); }
    uint8_t* const block;
    std::atomic<int> references{1};
};
