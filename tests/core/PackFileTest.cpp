#include "core/PackFile.h"

#include "FileTestSupport.h"
#include "fixtures/PackWriter.h"
#include "fixtures/RawDeflate.h"

#include <algorithm>
#include <cstring>
#include <random>

using fixtures::DeflatedEntry;
using fixtures::PACK_ENTRY;
using fixtures::RawDeflate;
using fixtures::StoredEntry;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Pattern(size_t size, uint32_t seed)
{
    Bytes out(size);
    std::mt19937 random(seed);
    for (size_t i = 0; i < size; ++i) out[i] = uint8_t(i % 7 == 0 ? random() : i / 13);
    return out;
}

Bytes Loaded(const char* name)
{
    int size = FileSystem.GetSize(name);
    uint8_t* block = static_cast<uint8_t*>(FileSystem.Load(name, nullptr));
    Bytes out(block, block + size);
    Free(block);
    return out;
}

// A packed block: head then payload.
Bytes Block(uint32_t unpacked, uint32_t present, uint8_t method, const Bytes& payload)
{
    fixtures::BYTES b;
    b.U32(unpacked);
    b.U32(present);
    b.U32(0);
    b.U8(method);
    b.U8(0);
    b.U16(0);
    b.Raw(payload.data(), payload.size());
    return b.data;
}

int Unpack(const Bytes& block, Bytes* out)
{
    uint32_t unpacked = block.size() >= 4 ? uint32_t(block[0] | block[1] << 8 | block[2] << 16 | block[3] << 24) : 0;
    // Room for the sizes the cases really produce; the huge ones write nothing.
    out->assign(std::min(unpacked, 1u << 20), 0xCD);
    // An exact-size copy, so that ASan sees a read past the block.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[block.size()]);
    std::memcpy(copy.get(), block.data(), block.size());
    return UnpackBlock(out->empty() ? nullptr : out->data(), copy.get(), int(block.size()));
}

} // namespace

TEST_F(FileSystemTest, PackEntriesAreFoundAndUnpacked)
{
    const Bytes stored = Pattern(1000, 1), big = Pattern(150000, 2);
    Write("data/game.bra", fixtures::WritePack({
        StoredEntry("Levels\\Theme01.3df", stored),
        DeflatedEntry("Levels\\Big.bin", RawDeflate(big), uint32_t(big.size())),
        StoredEntry("Menus\\Empty.txt", {}),
    }));
    FileSystem.Path("Data\\Game.bra\\Levels");
    FileSystem.Path("data\\game.bra");

    EXPECT_EQ(Loaded("theme01.3DF"), stored);
    EXPECT_EQ(Loaded("LEVELS\\THEME01.3DF"), stored);
    EXPECT_EQ(Loaded("big.bin"), big);
    EXPECT_EQ(Loaded("menus\\empty.txt"), Bytes{});
    EXPECT_FALSE(FileSystem.Exists("Theme01"));
    EXPECT_FALSE(FileSystem.Exists("Levels\\Theme01.3df\\x"));

    // The inner folder's search path answers first, the plain one next.
    EXPECT_STREQ(static_cast<PATH_PDA*>(FileSystem.Find("Theme01.3df", false))->innerFolder, "Levels");
    EXPECT_STREQ(static_cast<PATH_PDA*>(FileSystem.Find("Levels\\Theme01.3df", false))->innerFolder, "");

    // A file from a pack is a memory handle over the whole entry.
    FILE_HANDLE* handle = FileSystem.Open("Big.bin", 1, 0);
    ASSERT_NE(dynamic_cast<FILE_HANDLE_MEM*>(handle), nullptr);
    EXPECT_EQ(handle->size, int(big.size()));
    Bytes back(big.size());
    EXPECT_EQ(handle->Read(back.data(), int(back.size())), int(big.size()));
    EXPECT_EQ(back, big);
    FileSystem.Release(handle);

    // Removing the pack's paths gives their handles back.
    FileSystem.RemovePath("Data\\Game.bra");
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) EXPECT_EQ(FileSystem.GetSlot(i), nullptr);
}

TEST_F(FileSystemTest, PackSetUpFindsThePackBeforeAnyPathExists)
{
    Write("solo.bra", fixtures::WritePack({StoredEntry("a.txt", {'a'})}));
    FileSystem.Path("solo.bra");
    for (int i = 0; i < FileSystem.PathCount(); ++i) EXPECT_STRNE(FileSystem.GetPath(i)->name, ".");
    EXPECT_EQ(Loaded("A.TXT"), Bytes{'a'});
}

TEST_F(FileSystemTest, PacksThatHoldNothing)
{
    const Bytes one = fixtures::WritePack({StoredEntry("a.txt", {'a'})});
    Bytes offsetZero = one, offsetPastEnd = one, offsetAtEnd = one, cut = one;
    std::memset(offsetZero.data() + 8, 0, 4);
    offsetPastEnd[10] = 0x7F;
    offsetAtEnd[8] = uint8_t(one.size());
    cut.resize(10);
    const std::vector<std::pair<const char*, Bytes>> packs = {
        {"empty.bra", {}}, {"zero.bra", offsetZero}, {"past.bra", offsetPastEnd},
        {"atend.bra", offsetAtEnd}, {"cut.bra", cut}, {"nothing.bra", fixtures::WritePack({})}};
    for (const auto& [name, bytes] : packs) {
        Write(name, bytes);
        FileSystem.ClearPaths();
        FileSystem.Path(name);
        EXPECT_FALSE(FileSystem.Exists("a.txt")) << name;
    }
    Write("v3.bra", fixtures::WritePack({StoredEntry("a.txt", {'a'})}, 3));
    EXPECT_EQ(Fatal([] { FileSystem.Path("v3.bra"); }), "Invalid file version (v3.bra), please recreate");
}

// Counts and name lengths that claim more than the directory holds stop the
// walk at the directory's end (ASan checks the reads).
TEST_F(FileSystemTest, DirectoryWalkStaysInsideTheDirectory)
{
    fixtures::PACK_LAYOUT layout;
    Bytes pack = fixtures::WritePack({StoredEntry("first.txt", {'1'}), StoredEntry("second.txt", {'2'})}, 2, &layout);

    Bytes manyEntries = pack;
    manyEntries[12] = 0xFF;
    manyEntries[13] = 0xFF;
    Bytes longName = pack;
    longName[layout.entryAt[1] + 16] = 0xF0;
    Bytes headCut = pack;
    headCut.resize(layout.entryAt[1] + 10);

    Write("many.bra", manyEntries);
    Write("long.bra", longName);
    Write("headcut.bra", headCut);
    FileSystem.Path("many.bra");
    EXPECT_EQ(Loaded("second.txt"), Bytes{'2'});
    EXPECT_FALSE(FileSystem.Exists("third.txt"));
    for (const char* name : {"long.bra", "headcut.bra"}) {
        FileSystem.ClearPaths();
        FileSystem.Path(name);
        EXPECT_TRUE(FileSystem.Exists("first.txt")) << name;
        EXPECT_FALSE(FileSystem.Exists("second.txt")) << name;
    }
}

// Entries whose block does not match their directory entry, or lies outside
// the pack, are short reads: reported with the callback, fatal without.
TEST_F(FileSystemTest, DamagedEntriesAreShortReads)
{
    const Bytes data = Pattern(3000, 3);
    fixtures::PACK_LAYOUT layout;
    std::vector<PACK_ENTRY> entries = {StoredEntry("ok.bin", data), StoredEntry("headsize.bin", data),
                                       StoredEntry("outside.bin", data), StoredEntry("tiny.bin", data),
                                       StoredEntry("absent.bin", data), StoredEntry("payload.bin", data)};
    entries[4].present = 0;
    Bytes pack = fixtures::WritePack(entries, 2, &layout);
    auto patch32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) pack[at + i] = uint8_t(v >> (8 * i)); };
    patch32(layout.blockAt[1], 2999);                // head and directory disagree
    patch32(layout.entryAt[2] + 20, 0xFFFFFF00u);    // block offset past the end
    patch32(layout.entryAt[3] + 8, 12);              // packed size below the head
    patch32(layout.blockAt[5], 5000);                // stored payload shorter than the head says
    patch32(layout.entryAt[5] + 12, 5000);
    Write("bad.bra", pack);
    FileSystem.Path("bad.bra");
    EXPECT_EQ(Loaded("ok.bin"), data);

    for (const char* name : {"headsize.bin", "outside.bin", "tiny.bin", "absent.bin", "payload.bin"}) {
        std::string text = std::string("FILE_SYSTEM::Load - Unable to read file ") + name + "\n";
        EXPECT_EQ(Fatal([&] { Free(FileSystem.Load(name, nullptr)); }), text);
        // The fatal error closed the pack: its path now finds nothing.
        EXPECT_FALSE(FileSystem.Exists("ok.bin"));
        FileSystem.ClearPaths();
        FileSystem.Path("bad.bra");
        ERROR_RECORDER errors;
        uint8_t* block = static_cast<uint8_t*>(FileSystem.Load(name, nullptr));
        int size = FileSystem.GetSize(name);
        EXPECT_EQ(Bytes(block, block + size), Bytes(size_t(size), 0)) << "no garbage handed out: " << name;
        Free(block);
        FILE_HANDLE* handle = FileSystem.Open(name, 1, 0);
        ASSERT_NE(handle, nullptr);
        FileSystem.Release(handle);
        ASSERT_EQ(errors.calls.size(), 2u) << name;
        EXPECT_EQ(errors.calls[0], (std::pair<int, std::string>{6, text}));
        EXPECT_EQ(errors.calls[1].second, std::string("FILE_SYSTEM::Open - Unable to read file ") + name);
    }
}

// A damaged stream inside a pack is fatal, and the text names the pack and
// the entry, so the player learns which file to restore.
TEST_F(FileSystemTest, DamagedStreamsNameTheirFile)
{
    const Bytes data = Pattern(5000, 5);
    Bytes stream = RawDeflate(data);
    Bytes cut(stream.begin(), stream.begin() + long(stream.size() / 2));
    Write("levels.bra", fixtures::WritePack({DeflatedEntry("Levels\\Cut.bin", cut, uint32_t(data.size())),
                                             DeflatedEntry("Levels\\Short.bin", stream, uint32_t(data.size() + 1))}));
    FileSystem.Path("levels.bra");
    EXPECT_EQ(Fatal([] { Free(FileSystem.Load("Levels\\Cut.bin", nullptr)); }),
              "Error 1 in decompression of levels.bra: Levels\\Cut.bin");
    FileSystem.ClearPaths();
    FileSystem.Path("levels.bra");
    EXPECT_EQ(Fatal([] { Free(FileSystem.Load("Levels\\Short.bin", nullptr)); }),
              "Bad decompression size in levels.bra: Levels\\Short.bin");
}

TEST(PackedBlock, UnpackBlockResults)
{
    const Bytes data = Pattern(5000, 4);
    const Bytes stream = RawDeflate(data);
    Bytes out;
    struct CASE { const char* what; Bytes block; int result; };
    const CASE cases[] = {
        {"stored", Block(5000, 1, 0, data), 5000},
        {"deflated", Block(5000, 1, 6, stream), 5000},
        {"not present, any method", Block(10, 0, 6, {}), 0},
        {"method 0xFF, any size", Block(10, 1, 0xFF, {}), 0},
        {"method 0xFF, a size past 2 GB", Block(0xFFFFFFFFu, 1, 0xFF, {}), 0},
        {"unknown method of size 0", Block(0, 1, 3, {}), 0},
        {"stored payload past the block", Block(5001, 1, 0, data), -1},
        {"shorter than a head", Bytes(15, 0), -1},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(Unpack(c.block, &out), c.result) << c.what;
        if (c.result == 5000) {
            EXPECT_EQ(out, data) << c.what;
        }
    }

    struct FATAL { const char* what; Bytes block; const char* text; };
    Bytes truncated(stream.begin(), stream.begin() + long(stream.size() / 2));
    const FATAL fatals[] = {
        {"unknown method with a size", Block(10, 1, 3, {}), "Bad decompression size"},
        {"unknown method with a size past 2 GB", Block(0x80000000u, 1, 3, {}), "Bad decompression size"},
        {"stream ends early", Block(5001, 1, 6, stream), "Bad decompression size"},
        {"stream longer than the head says", Block(4999, 1, 6, stream), "Error 1 in decompression"},
        {"truncated stream", Block(5000, 1, 6, truncated), "Error 1 in decompression"},
        {"block type 3", Block(5000, 1, 6, {0x07}), "Error 2 in decompression"},
    };
    for (const FATAL& f : fatals) EXPECT_EQ(Fatal([&] { Unpack(f.block, &out); }), f.text) << f.what;
}
