#include "core/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Caught(void (*body)())
{
    try {
        body();
    } catch (const char* text) {
        return text;
    }
    return "(nothing thrown)";
}

void* RefuseAllocate(size_t) { return nullptr; }
void* RefuseReallocate(void*, size_t) { return nullptr; }
const HEAP RefusingHeap = {RefuseAllocate, RefuseReallocate, std::free};

struct RefusingHeapScope {
    RefusingHeapScope() { SetHeapForTesting(&RefusingHeap); }
    ~RefusingHeapScope() { SetHeapForTesting(nullptr); }
};

} // namespace

TEST(Memory, SizesBelowOneStillGiveAUsableBlock)
{
    for (int size : {0, -5, 1}) {
        unsigned char* block = static_cast<unsigned char*>(Malloc(size));
        ASSERT_NE(block, nullptr);
        block[0] = 0xAB; // ASan reports a write outside the block
        Free(block);
    }
    unsigned char* slack = static_cast<unsigned char*>(Malloc32(0));
    slack[32] = 1; // 1 + 32 bytes
    Free(slack);
}

TEST(Memory, ReallocKeepsContentsAndNeverFrees)
{
    char* block = static_cast<char*>(Realloc(nullptr, 100));
    std::memcpy(block, "hello", 6);
    block = static_cast<char*>(Realloc(block, 4000));
    EXPECT_STREQ(block, "hello");
    block = static_cast<char*>(Realloc(block, 0));
    EXPECT_EQ(block[0], 'h');
    Free(block);
    Free(nullptr);
}

TEST(Memory, CallocZeroesAndRejectsAnOverflowingProduct)
{
    unsigned char* block = static_cast<unsigned char*>(Calloc(10, 10));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0);
    Free(block);
    EXPECT_EQ(Caught([] { Calloc(SIZE_MAX / 2, 3); }), "Calloc, Out of memory\n");
}

TEST(Memory, RefusedRequestsEndInTheirOwnFatalText)
{
    RefusingHeapScope refuse;
    EXPECT_EQ(Caught([] { Malloc(1234); }), "Malloc, Out of memory (1234)\n");
    EXPECT_EQ(Caught([] { MallocFileData(-7); }), "Malloc, Out of memory (-7)\n");
    EXPECT_EQ(Caught([] { Malloc32(-3); }), "Malloc32, Out of memory (1)\n");
    EXPECT_EQ(Caught([] { Calloc(4, 4); }), "Calloc, Out of memory\n");
    EXPECT_EQ(Caught([] { Realloc(nullptr, 8); }), "Realloc, Out of memory\n");
}

TEST(FatalError, FormatsAndTruncatesTo255Characters)
{
    EXPECT_EQ(Caught([] { FatalError("FILE_SYSTEM::Load - File %s not found\n", "A.BIN"); }),
              "FILE_SYSTEM::Load - File A.BIN not found\n");
    std::string text = Caught([] { FatalError("%s", std::string(1000, 'x').c_str()); });
    EXPECT_EQ(text, std::string(255, 'x'));
}

TEST(FatalError, RunsTheFileCleanupBeforeThrowing)
{
    static int cleanups;
    cleanups = 0;
    void (*previous)() = SetFatalErrorCleanup([] { ++cleanups; });
    Caught([] { FatalError("x"); });
    SetFatalErrorCleanup(previous);
    EXPECT_EQ(cleanups, 1);
}

TEST(FatalError, PendingBackgroundErrorIsRaisedOnceOnTheMainThread)
{
    EXPECT_FALSE(HasPendingFatalError());
    SetPendingFatalError("AUDIO - first");
    SetPendingFatalError("AUDIO - second");
    EXPECT_EQ(Caught([] { RaisePendingFatalError(); }), "AUDIO - first");
    EXPECT_FALSE(HasPendingFatalError());
    EXPECT_EQ(Caught([] { RaisePendingFatalError(); }), "(nothing thrown)");
}
