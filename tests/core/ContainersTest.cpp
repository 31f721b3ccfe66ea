#include "core/BoolArray.h"
#include "core/Containers.h"

#include "FatalText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Records what happens to each element, in order.
std::vector<std::string> Events;

struct BASE {
    virtual ~BASE() = default;
};

struct TRACKED : BASE {
    std::string tag;
    explicit TRACKED(std::string t) : tag(std::move(t)) {}
    ~TRACKED() override { Events.push_back("delete " + tag); }
};

struct RESOURCE {
    std::string tag;
    int* block;
    SPARSE_ARRAY<RESOURCE*>* owner = nullptr; // set: Release hands the object on
    int slot = -1;
    explicit RESOURCE(std::string t) : tag(std::move(t)), block(new int[4]) {}
    ~RESOURCE()
    {
        Events.push_back("delete " + tag);
        delete[] block; // ASan reports a second free
    }
    void Release()
    {
        Events.push_back("release " + tag);
        delete[] block;
        block = nullptr;
        if (owner) owner->items[slot] = nullptr;
    }
};

struct RECORD {
    int a;
    float b;
};

} // namespace

TEST(StructArray, GrowsToTwiceTheCapacityOrTheRequestWhicheverIsLarger)
{
    struct STEP {
        const char* op;
        int n;
        int count, capacity;
    };
    const STEP steps[] = {
        {"add", 0, 0, 0},  {"push", 0, 1, 1}, {"push", 0, 2, 2},   {"push", 0, 3, 4},
        {"push", 0, 4, 4}, {"push", 0, 5, 8}, {"add", 10, 15, 16}, {"add", 20, 35, 35},
        {"insert", 1, 36, 70}, {"remove", 30, 6, 70}, {"add", 64, 70, 70}, {"push", 0, 71, 140},
    };
    STRUCT_ARRAY<RECORD> array;
    for (const STEP& step : steps) {
        std::string op = step.op;
        if (op == "add")
            array.Add(step.n);
        else if (op == "push")
            array.Push({array.count, 0.5f});
        else if (op == "insert")
            array.InsertAt(0, step.n);
        else
            array.RemoveAt(0, step.n);
        EXPECT_EQ(array.count, step.count) << op << " " << step.n;
        EXPECT_EQ(array.capacity, step.capacity) << op << " " << step.n;
    }
}

TEST(StructArray, AddZeroIsNullAndAddThreeThenPushDoubles)
{
    STRUCT_ARRAY<RECORD> array;
    EXPECT_EQ(array.Add(0), nullptr);
    EXPECT_EQ(array.items, nullptr);
    RECORD* first = array.Add(3);
    EXPECT_EQ(first, array.items);
    EXPECT_EQ(array.capacity, 3);
    RECORD* pushed = array.Push({7, 1.5f});
    EXPECT_EQ(array.capacity, 6);
    EXPECT_EQ(pushed, array.Get(3));
    EXPECT_EQ(pushed->a, 7);
}

TEST(StructArray, PushOfAnElementOfItsOwnSurvivesTheMove)
{
    STRUCT_ARRAY<RECORD> array;
    array.Push({42, 2.0f}); // capacity 1: the next push reallocates
    array.Push(array.items[0]);
    EXPECT_EQ(array.items[1].a, 42);
}

TEST(StructArray, InsertAndRemoveMoveTheTail)
{
    auto contents = [](const STRUCT_ARRAY<RECORD>& a) {
        std::vector<int> out;
        for (int i = 0; i < a.count; ++i) out.push_back(a[i].a);
        return out;
    };
    STRUCT_ARRAY<RECORD> array;
    for (int i = 0; i < 4; ++i) array.Push({i, 0});
    RECORD* at = array.InsertAt(array.count, 2); // at the end: nothing moves
    EXPECT_EQ(at, array.Get(4));
    at[0].a = 4;
    at[1].a = 5;
    EXPECT_EQ(contents(array), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    at = array.InsertAt(1, 2);
    at[0].a = 10;
    at[1].a = 11;
    EXPECT_EQ(contents(array), (std::vector<int>{0, 10, 11, 1, 2, 3, 4, 5}));
    array.RemoveAt(2, 3);
    EXPECT_EQ(contents(array), (std::vector<int>{0, 10, 3, 4, 5}));
    array.RemoveAt(3, 2); // the tail: nothing moves
    array.RemoveAt(0, 0);
    array.RemoveLast(1);
    array.RemoveLast(0);
    EXPECT_EQ(contents(array), (std::vector<int>{0, 10}));
    array.Free();
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.capacity, 0);
    EXPECT_EQ(array.items, nullptr);
}

TEST(StructArray, GrowthBeyondWhatReallocCanBeAskedForIsOutOfMemory)
{
    struct BIG {
        char bytes[1024];
    };
    STRUCT_ARRAY<BIG> array;
    array.Add(1);
    // count + n wraps a 32-bit int; the byte size of 3M records does too.
    EXPECT_EQ(Fatal([&] { array.Add(INT_MAX); }), "Realloc, Out of memory\n");
    EXPECT_EQ(Fatal([&] { array.Allocate(3 << 20); }), "Realloc, Out of memory\n");
    EXPECT_EQ(array.count, 1);
    EXPECT_EQ(array.capacity, 1);
}

TEST(StructArray, DoublingStopsAtTheLargestBlockInsteadOfFailing)
{
    // 1M + 1 records of 1 KB fit in an int byte size; twice 1M does not.
    EXPECT_EQ(container_detail::GrownCapacity(1 << 20, 1 << 20, 1, 1024), INT_MAX / 1024);
    EXPECT_EQ(container_detail::GrownCapacity(5, 8, 3, 1024), 8);
    EXPECT_EQ(container_detail::GrownCapacity(5, 8, 4, 1024), 16);
}

TEST(Array, NamedOwningListDeletesThroughTheVirtualDestructor)
{
    Events.clear();
    {
        ARRAY<BASE*> array;
        EXPECT_STREQ(array.name, "NO NAME");
        for (const char* tag : {"A", "B", "C"}) array.Add(new TRACKED(tag));
        EXPECT_EQ(array.capacity, 4);
        array.DeleteRange(1, 1);
        EXPECT_EQ(Events, (std::vector<std::string>{"delete B"}));
        ASSERT_EQ(array.count, 2);
        EXPECT_EQ(static_cast<TRACKED*>(array[0])->tag, "A");
        EXPECT_EQ(static_cast<TRACKED*>(array[1])->tag, "C");
        array.DeleteRange(0, 0);
        EXPECT_EQ(array.count, 2);
        array.Add(nullptr); // empty places are skipped when deleting
    }
    EXPECT_EQ(Events, (std::vector<std::string>{"delete B", "delete A", "delete C"}));
}

TEST(Array, ClearFreesAndTheArrayCanBeReused)
{
    ARRAY<int*> array;
    array.Add(new int(1));
    array.Clear();
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(array.capacity, 0);
    array.Add(new int(2));
    EXPECT_EQ(*array[0], 2);
}

TEST(SparseArray, AddReusesTheFirstRunOfEmptySlotsThatFits)
{
    struct CASE {
        const char* slots; // 'x' used, '.' empty
        int n;
        int index;
        int count;
    };
    const CASE cases[] = {
        {"x.x..", 2, 3, 5}, {"x.x..", 3, 5, 8}, {"x.x..", 1, 1, 5}, {"x.x..", 0, 1, 5},
        {"xxx", 0, 3, 3},   {"", 2, 0, 2},      {"..x...", 3, 3, 6}, {"x...", 3, 1, 4},
        {"x..", 3, 3, 6},
    };
    int used = 0;
    for (const CASE& c : cases) {
        SPARSE_ARRAY<int*> table;
        int length = int(std::string(c.slots).size());
        table.Add(length);
        for (int i = 0; i < length; ++i)
            if (c.slots[i] == 'x') table.items[i] = &used;
        EXPECT_EQ(table.Add(c.n), c.index) << c.slots << " n " << c.n;
        ASSERT_EQ(table.count, c.count) << c.slots << " n " << c.n;
        for (int i = length; i < table.count; ++i) EXPECT_EQ(table.items[i], nullptr);
    }
}

TEST(SparseArray, DeleteRangeReleasesThenDeletesAndKeepsEveryIndex)
{
    Events.clear();
    SPARSE_ARRAY<RESOURCE*> table;
    ASSERT_EQ(table.Add(4), 0);
    const char* tags[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) table.items[i] = new RESOURCE(tags[i]);
    table.DeleteRange(1, 2);
    EXPECT_EQ(Events, (std::vector<std::string>{"release B", "delete B", "release C", "delete C"}));
    EXPECT_EQ(table.count, 4);
    EXPECT_EQ(table.items[0]->tag, "A");
    EXPECT_EQ(table.items[1], nullptr);
    EXPECT_EQ(table.items[2], nullptr);
    EXPECT_EQ(table.items[3]->tag, "D");
    EXPECT_EQ(table.Add(2), 1);

    // A Release that empties its own slot has handed the object on.
    Events.clear();
    RESOURCE* handed = table.items[3];
    handed->owner = &table;
    handed->slot = 3;
    table.DeleteRange(0, 4);
    EXPECT_EQ(Events, (std::vector<std::string>{"release A", "delete A", "release D"}));
    delete handed;
}

TEST(BoolArray, BitsArePackedLeastSignificantFirstAndSavedRaw)
{
    CBoolArray bits;
    EXPECT_EQ(bits.bytes, 0);
    EXPECT_EQ(bits.data, nullptr);
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(bits.Save(out), out);

    bits.Resize(13);
    EXPECT_EQ(bits.bytes, 2);
    bits.SetAt(0, true);
    bits.SetAt(9, true);
    bits.SetAt(15, true); // spare bit of the last byte: accepted
    bits.SetAt(15, false);
    EXPECT_TRUE(bits.GetAt(9));
    EXPECT_FALSE(bits.GetAt(8));
    EXPECT_EQ(bits.Save(out), out + 2);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x02);
    EXPECT_EQ(out[2], 0xEE);

    CBoolArray copy = bits;
    bits.Clear();
    EXPECT_FALSE(bits.GetAt(0));
    EXPECT_TRUE(copy.GetAt(0));
    const uint8_t in[2] = {0x80, 0x10};
    EXPECT_EQ(bits.Load(in), in + 2);
    EXPECT_TRUE(bits.GetAt(7));
    EXPECT_TRUE(bits.GetAt(12));

    bits.Resize(0);
    EXPECT_EQ(bits.data, nullptr);
    EXPECT_EQ(bits.Load(in), in);
}

TEST(BoolArray, PositionsOutsideTheBytesAreFatalWithPositionAndByteCount)
{
    CBoolArray bits;
    bits.Resize(13);
    EXPECT_EQ(Fatal([&] { bits.SetAt(16, true); }),
              "CBoolArray::SetAt memory overwrite.  Position 16.  Array size 2");
    EXPECT_EQ(Fatal([&] { bits.SetAt(-1, true); }),
              "CBoolArray::SetAt memory overwrite.  Position -1.  Array size 2");
    EXPECT_EQ(Fatal([&] { bits.GetAt(16); }),
              "CBoolArray::GetAt memory beyond end memory.  Position 16.  Array size 2");
    CBoolArray empty;
    EXPECT_EQ(Fatal([&] { empty.GetAt(0); }),
              "CBoolArray::GetAt memory beyond end memory.  Position 0.  Array size 0");
}

TEST(BoolArray, ANegativeSizeCountsAsNone)
{
    CBoolArray bits;
    bits.Resize(20);
    bits.Resize(-5);
    EXPECT_EQ(bits.bits, 0);
    EXPECT_EQ(bits.bytes, 0);
    EXPECT_EQ(bits.data, nullptr);
}
