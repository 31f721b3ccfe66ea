#include "core/Inflate.h"
#include "fixtures/RawDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// --- inputs --------------------------------------------------------------

Bytes Text(size_t size)
{
    static const char* words[] = {"the ", "ball ", "rolls ", "across ", "a ", "level ", "of ",
                                  "gates, ", "fans ", "and ", "teleports.\n", "Time ", "attack "};
    std::mt19937 random(7);
    Bytes out;
    while (out.size() < size) {
        const char* w = words[random() % 13];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(size);
    return out;
}

Bytes Random(size_t size, uint32_t seed = 3)
{
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t& b : out) b = uint8_t(random());
    return out;
}

Bytes Runs(size_t size)
{
    Bytes out;
    std::mt19937 random(11);
    while (out.size() < size) out.insert(out.end(), 1 + random() % 2000, uint8_t(random()));
    out.resize(size);
    return out;
}

// Random 1 KB pieces repeated from far back: matches reach up to 32 KB, across
// every 32 KB boundary of a 200 KB output.
Bytes FarMatches(size_t size)
{
    Bytes out = Random(40000, 5);
    std::mt19937 random(13);
    while (out.size() < size) {
        size_t back = 20000 + random() % 12000;
        size_t from = out.size() - back;
        for (int i = 0; i < 1024; ++i) out.push_back(out[from + i]);
        Bytes noise = Random(64, uint32_t(out.size()));
        out.insert(out.end(), noise.begin(), noise.end());
    }
    out.resize(size);
    return out;
}

// --- reference encoders -----------------------------------------------------

Bytes ZlibRaw(const Bytes& data, int level, int strategy)
{
    Bytes stream = fixtures::RawDeflate(data, level, strategy);
    EXPECT_FALSE(stream.empty()) << "zlib did not encode";
    return stream;
}

// The raw DEFLATE stream inside a gzip member (RFC 1952).
Bytes GzipPayload(const Bytes& gz)
{
    if (gz.size() < 18 || gz[0] != 0x1f || gz[1] != 0x8b) return {};
    size_t at = 10;
    uint8_t flags = gz[3];
    if (flags & 4) at += 2 + (gz[at] | gz[at + 1] << 8);
    if (flags & 8) while (gz[at++]) {}
    if (flags & 16) while (gz[at++]) {}
    if (flags & 2) at += 2;
    return Bytes(gz.begin() + long(at), gz.end() - 8);
}

Bytes RunEncoder(const std::string& command, const Bytes& data)
{
    fs::path dir = fs::temp_directory_path() / ("inflate-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path in = dir / "in.bin", out = dir / "out.bin";
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    std::string line = command + " < '" + in.string() + "' > '" + out.string() + "' 2>/dev/null";
    if (command.rfind("zopfli", 0) == 0) line = command + " '" + in.string() + "' > '" + out.string() + "' 2>/dev/null";
    int status = std::system(line.c_str());
    Bytes result;
    if (status == 0) {
        f = std::fopen(out.c_str(), "rb");
        int c;
        while ((c = std::fgetc(f)) != EOF) result.push_back(uint8_t(c));
        std::fclose(f);
    }
    fs::remove_all(dir);
    return result;
}

// zlib's decoding of a raw stream into at most capacity bytes; false when
// zlib rejects it or it does not end.
bool ZlibInflate(const Bytes& stream, size_t capacity, Bytes* out)
{
    z_stream z{};
    inflateInit2(&z, -15);
    out->assign(capacity, 0);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out->data();
    z.avail_out = uInt(capacity);
    int result = inflate(&z, Z_FINISH);
    out->resize(z.total_out);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

// Decodes from an exactly sized heap copy of the stream into an exactly
// sized output, so that ASan sees any access past either.
int Decode(const Bytes& stream, size_t capacity, Bytes* out)
{
    std::unique_ptr<uint8_t[]> in(new uint8_t[stream.size() ? stream.size() : 1]);
    if (!stream.empty()) std::memcpy(in.get(), stream.data(), stream.size());
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity ? capacity : 1]);
    size_t produced = 12345;
    int result = Inflate(in.get(), stream.size(), capacity ? buffer.get() : nullptr, capacity, &produced);
    EXPECT_LE(produced, capacity);
    if (out) out->assign(buffer.get(), buffer.get() + std::min(produced, capacity));
    return result;
}

// --- hand-made streams ----------------------------------------------------

struct BITS {
    Bytes data;
    int used = 0; // bits in the last byte
    void Put(uint32_t value, int n) // least significant bit first
    {
        for (int i = 0; i < n; ++i) {
            if (used == 0) data.push_back(0);
            data.back() |= uint8_t(((value >> i) & 1) << used);
            used = (used + 1) & 7;
        }
    }
    void Code(uint32_t code, int n) // Huffman codes go most significant bit first
    {
        for (int i = n - 1; i >= 0; --i) Put((code >> i) & 1, 1);
    }
    void Align() { used = 0; }
    void Byte(uint8_t b) { Align(); data.push_back(b); }
};

// Fixed code of a literal/length symbol.
void FixedSymbol(BITS& b, int symbol)
{
    if (symbol < 144) b.Code(0x30 + symbol, 8);
    else if (symbol < 256) b.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280) b.Code(symbol - 256, 7);
    else b.Code(0xC0 + symbol - 280, 8);
}

// Canonical codes of a set of lengths (RFC 1951 3.2.2).
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths)
{
    int count[16] = {}, next[16] = {};
    for (int l : lengths) count[l]++;
    count[0] = 0;
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) next[bits] = code = (code + count[bits - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i]) codes[i] = uint32_t(next[lengths[i]]++);
    return codes;
}

// A dynamic block header. The code-length code gives symbols 0..12 four bits
// and 13..18 five (a complete code); `lengthSymbols` is the sequence of
// code-length symbols with their extra bits, written as given.
struct DYNAMIC {
    std::vector<int> literalLengths; // nl entries
    std::vector<int> distanceLengths; // nd entries
    std::vector<std::pair<int, int>> lengthSymbols; // empty: each length written plainly
};

void DynamicHeader(BITS& b, const DYNAMIC& d, bool last = true)
{
    b.Put(last, 1);
    b.Put(2, 2);
    b.Put(uint32_t(d.literalLengths.size() - 257), 5);
    b.Put(uint32_t(d.distanceLengths.size() - 1), 5);
    b.Put(19 - 4, 4);
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<int> clLengths(19);
    for (int s = 0; s < 19; ++s) clLengths[s] = s <= 12 ? 4 : 5;
    for (int i = 0; i < 19; ++i) b.Put(uint32_t(clLengths[order[i]]), 3);
    std::vector<uint32_t> clCodes = CanonicalCodes(clLengths);
    static const int extraBits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    std::vector<std::pair<int, int>> symbols = d.lengthSymbols;
    if (symbols.empty()) {
        for (int l : d.literalLengths) symbols.push_back({l, 0});
        for (int l : d.distanceLengths) symbols.push_back({l, 0});
    }
    for (auto [symbol, extra] : symbols) {
        b.Code(clCodes[symbol], clLengths[symbol]);
        b.Put(uint32_t(extra), extraBits[symbol]);
    }
}

std::vector<int> Lengths(size_t n, std::map<int, int> set)
{
    std::vector<int> lengths(n, 0);
    for (auto [symbol, length] : set) lengths[symbol] = length;
    return lengths;
}

} // namespace

TEST(Inflate, MatchesZlibAcrossInputsAndStrategies)
{
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"empty", {}},           {"one byte", {42}},
        {"text", Text(100000)},  {"random", Random(70000)},
        {"runs", Runs(150000)},  {"far matches", FarMatches(200000)},
    };
    struct MODE { const char* name; int level, strategy; };
    const MODE modes[] = {{"stored", 0, Z_DEFAULT_STRATEGY}, {"fixed", 6, Z_FIXED},
                          {"huffman only", 6, Z_HUFFMAN_ONLY}, {"rle", 6, Z_RLE},
                          {"default", 6, Z_DEFAULT_STRATEGY}, {"level 9", 9, Z_DEFAULT_STRATEGY},
                          {"level 1", 1, Z_DEFAULT_STRATEGY}};
    for (const auto& [inputName, data] : inputs) {
        for (const MODE& mode : modes) {
            Bytes stream = ZlibRaw(data, mode.level, mode.strategy);
            Bytes out;
            EXPECT_EQ(Decode(stream, data.size(), &out), INFLATE_OK) << inputName << ", " << mode.name;
            EXPECT_TRUE(out == data) << inputName << ", " << mode.name;
        }
    }
}

// Other encoders choose block shapes zlib never emits (zopfli's optimal
// splits and code-length runs, libdeflate's near-optimal parsing).
TEST(Inflate, MatchesIndependentEncoders)
{
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"text", Text(60000)}, {"runs", Runs(50000)}, {"far matches", FarMatches(90000)},
        {"random", Random(5000)}, {"empty", {}}};
    const std::vector<std::pair<const char*, bool>> encoders = {
        {"gzip -n -c -1", true}, {"gzip -n -c -9", true},
        {"libdeflate-gzip -c -1", true}, {"libdeflate-gzip -c -6", true}, {"libdeflate-gzip -c -12", true},
        {"zopfli --deflate --i5 -c", false}};
    for (const auto& [command, gzipped] : encoders) {
        for (const auto& [inputName, data] : inputs) {
            Bytes encoded = RunEncoder(command, data);
            ASSERT_FALSE(encoded.empty()) << command << " (is it installed?)";
            Bytes stream = gzipped ? GzipPayload(encoded) : encoded;
            Bytes out;
            EXPECT_EQ(Decode(stream, data.size(), &out), INFLATE_OK) << command << ", " << inputName;
            EXPECT_TRUE(out == data) << command << ", " << inputName;
        }
    }
}

TEST(Inflate, StoredBlocks)
{
    BITS good;
    good.Put(1, 1);
    good.Put(0, 2);
    for (uint8_t b : Bytes{5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}) good.Byte(b);
    Bytes out;
    EXPECT_EQ(Decode(good.data, 5, &out), INFLATE_OK);
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello");

    Bytes badComplement = good.data;
    badComplement[3] = 0xFE;
    EXPECT_EQ(Decode(badComplement, 5, nullptr), INFLATE_BAD_DATA);
}

TEST(Inflate, BlockHeaders)
{
    BITS endOnly; // a fixed block holding only its end code
    endOnly.Put(1, 1);
    endOnly.Put(1, 2);
    FixedSymbol(endOnly, 256);
    Bytes out;
    EXPECT_EQ(Decode(endOnly.data, 0, &out), INFLATE_OK);
    EXPECT_TRUE(out.empty());

    BITS typeThree;
    typeThree.Put(1, 1);
    typeThree.Put(3, 2);
    EXPECT_EQ(Decode(typeThree.data, 10, nullptr), INFLATE_BAD_BLOCK);
}

TEST(Inflate, MatchesRepeatAndReachBeforeTheStartAsZeros)
{
    BITS longRun; // 'A', then length 258 at distance 1
    longRun.Put(1, 1);
    longRun.Put(1, 2);
    FixedSymbol(longRun, 'A');
    FixedSymbol(longRun, 285);
    longRun.Code(0, 5);
    FixedSymbol(longRun, 256);
    Bytes out;
    ASSERT_EQ(Decode(longRun.data, 259, &out), INFLATE_OK);
    EXPECT_EQ(out, Bytes(259, 'A'));

    BITS early; // 'x', then length 3 at distance 4: one byte before the start and two more
    early.Put(1, 1);
    early.Put(1, 2);
    FixedSymbol(early, 'x');
    FixedSymbol(early, 257);
    early.Code(3, 5);
    FixedSymbol(early, 256);
    ASSERT_EQ(Decode(early.data, 4, &out), INFLATE_OK);
    EXPECT_EQ(out, (Bytes{'x', 0, 0, 0}));
}

// Literal 'a' (length 1), end of block and length 3 (length 2 each) and one
// distance code: "a" then a match of 3 at distance 1, then the end.
TEST(Inflate, DynamicBlockCodeRules)
{
    auto stream = [](const DYNAMIC& d, bool useMatch) {
        BITS b;
        DynamicHeader(b, d);
        std::vector<uint32_t> lit = CanonicalCodes(d.literalLengths);
        std::vector<uint32_t> dist = CanonicalCodes(d.distanceLengths);
        b.Code(lit['a'], d.literalLengths['a']);
        if (useMatch) {
            b.Code(lit[257], d.literalLengths[257]);
            b.Code(dist[0], d.distanceLengths[0]);
        }
        b.Code(lit[256], d.literalLengths[256]);
        return b.data;
    };
    const std::vector<int> literals = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
    Bytes out;

    DYNAMIC complete{literals, Lengths(1, {{0, 1}}), {}};
    ASSERT_EQ(Decode(stream(complete, true), 4, &out), INFLATE_OK);
    EXPECT_EQ(out, Bytes(4, 'a'));

    DYNAMIC incompleteDistances{literals, Lengths(4, {{0, 2}, {3, 2}}), {}};
    ASSERT_EQ(Decode(stream(incompleteDistances, true), 4, &out), INFLATE_OK);
    EXPECT_EQ(out, Bytes(4, 'a'));

    // Even when every distance code is longer than the first table lookup.
    DYNAMIC longIncompleteDistances{literals, Lengths(4, {{0, 12}, {3, 12}}), {}};
    ASSERT_EQ(Decode(stream(longIncompleteDistances, true), 4, &out), INFLATE_OK);
    EXPECT_EQ(out, Bytes(4, 'a'));

    DYNAMIC incompleteLiterals{Lengths(258, {{'a', 2}, {256, 2}, {257, 2}}), Lengths(1, {{0, 1}}), {}};
    EXPECT_EQ(Decode(stream(incompleteLiterals, true), 4, nullptr), INFLATE_BAD_DATA);

    DYNAMIC oversubscribed{Lengths(258, {{'a', 1}, {256, 1}, {257, 1}}), Lengths(1, {{0, 1}}), {}};
    EXPECT_EQ(Decode(stream(oversubscribed, false), 4, nullptr), INFLATE_BAD_BLOCK);

    // Length codes present but no distance code at all.
    DYNAMIC noDistances{literals, Lengths(1, {}), {}};
    EXPECT_EQ(Decode(stream(noDistances, false), 4, nullptr), INFLATE_BAD_DATA);

    // Literals only, with no distance code: fine.
    DYNAMIC literalsOnly{Lengths(257, {{'a', 1}, {256, 1}}), Lengths(1, {}), {}};
    ASSERT_EQ(Decode(stream(literalsOnly, false), 1, &out), INFLATE_OK);
    EXPECT_EQ(out, Bytes(1, 'a'));

    // A repeat (16) before any length repeats 0: six zeros, then the rest.
    DYNAMIC repeatFirst = complete;
    repeatFirst.lengthSymbols = {{16, 3}, {18, 80}};
    for (int s = 97; s < 259; ++s)
        repeatFirst.lengthSymbols.push_back({s < 258 ? complete.literalLengths[size_t(s)] : 1, 0});
    // 6 + 91 = 97 zeros, then the lengths of 97..257 and the distance length.
    ASSERT_EQ(Decode(stream(repeatFirst, true), 4, &out), INFLATE_OK);
    EXPECT_EQ(out, Bytes(4, 'a'));

    // A repeat that runs past the last length.
    DYNAMIC overrun = complete;
    overrun.lengthSymbols = {{18, 127}, {18, 127}};
    EXPECT_EQ(Decode(stream(overrun, false), 4, nullptr), INFLATE_BAD_DATA);
}

// Codes of every length from 1 to 15 bits in both codes, so that literals,
// lengths, distances and the end code all turn up both within the first
// table lookup and past it, with every size of extra bits, in the fast loop
// and near the ends where each step is checked.
TEST(Inflate, CodesOfEveryLength)
{
    // A complete code: lengths 1..14 once and 15 twice.
    const std::vector<int> literalOrder = {'e', 257, 't', 265, 'a', 270, 'o', 274, 'n', 278, 'z', 284, 256, 285, 'q', 'j'};
    const std::vector<int> distanceOrder = {0, 4, 1, 10, 6, 16, 3, 20, 8, 24, 2, 27, 12, 29, 14, 28};
    DYNAMIC d{std::vector<int>(286, 0), std::vector<int>(30, 0), {}};
    for (size_t i = 0; i < 16; ++i) {
        d.literalLengths[size_t(literalOrder[i])] = int(std::min<size_t>(i + 1, 15));
        d.distanceLengths[size_t(distanceOrder[i])] = int(std::min<size_t>(i + 1, 15));
    }
    const std::vector<uint32_t> literalCodes = CanonicalCodes(d.literalLengths);
    const std::vector<uint32_t> distanceCodes = CanonicalCodes(d.distanceLengths);
    static const int lengthBase[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                     35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int distanceBase[] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097,
                                       6145, 8193, 12289, 16385, 24577};
    auto lengthExtra = [](int code) { return code < 265 || code == 285 ? 0 : (code - 261) / 4; };
    auto distanceExtra = [](int code) { return code < 4 ? 0 : code / 2 - 1; };

    BITS b;
    DynamicHeader(b, d);
    Bytes expected;
    std::mt19937 random(23);
    auto symbol = [&](int s) { b.Code(literalCodes[size_t(s)], d.literalLengths[size_t(s)]); };
    while (expected.size() < 60000) {
        const int s = literalOrder[random() % 16];
        if (s == 256 || (s > 256 && expected.empty())) continue;
        symbol(s);
        if (s < 256) {
            expected.push_back(uint8_t(s));
            continue;
        }
        const int lengthExtraBits = lengthExtra(s);
        const int lengthExtraValue = int(random() % (1u << lengthExtraBits));
        b.Put(uint32_t(lengthExtraValue), lengthExtraBits);
        const int length = lengthBase[s - 257] + lengthExtraValue;
        // A distance within what is written so far.
        int code;
        do code = distanceOrder[random() % 16];
        while (distanceBase[code] > int(expected.size()));
        const int distanceExtraBits = distanceExtra(code);
        const int room = int(expected.size()) - distanceBase[code];
        const int distanceExtraValue = int(random() % uint32_t(std::min((1 << distanceExtraBits) - 1, room) + 1));
        b.Code(distanceCodes[size_t(code)], d.distanceLengths[size_t(code)]);
        b.Put(uint32_t(distanceExtraValue), distanceExtraBits);
        const size_t from = expected.size() - size_t(distanceBase[code] + distanceExtraValue);
        for (int i = 0; i < length; ++i) expected.push_back(expected[from + size_t(i)]);
    }
    symbol(256);

    Bytes out, theirs;
    ASSERT_EQ(Decode(b.data, expected.size(), &out), INFLATE_OK);
    EXPECT_TRUE(out == expected);
    ASSERT_TRUE(ZlibInflate(b.data, expected.size(), &theirs));
    EXPECT_TRUE(theirs == expected);
    // Cut anywhere in the last bytes, the stream ends in an error.
    for (size_t cut = 1; cut <= 24; ++cut) {
        Bytes truncated(b.data.begin(), b.data.end() - long(cut));
        EXPECT_EQ(Decode(truncated, expected.size(), nullptr), INFLATE_BAD_DATA) << "cut " << cut;
    }
}

// Cut or damaged streams fail with 1 (or 2) and never touch memory outside
// the two blocks (ASan checks the exact-size copies Decode makes).
TEST(Inflate, DamagedStreamsStayInsideTheirBlocks)
{
    const Bytes data = FarMatches(70000);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        Bytes stream = ZlibRaw(data, 9, strategy);
        for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(7), stream.size() / 3, stream.size() - 1}) {
            Bytes truncated(stream.begin(), stream.begin() + long(cut));
            EXPECT_NE(Decode(truncated, data.size(), nullptr), INFLATE_OK) << "cut at " << cut;
        }
        Bytes out;
        for (size_t capacity : {size_t(0), size_t(100), data.size() - 1})
            EXPECT_EQ(Decode(stream, capacity, &out), INFLATE_BAD_DATA) << "capacity " << capacity;
        std::mt19937 random(17);
        for (int trial = 0; trial < 200; ++trial) {
            Bytes damaged = stream;
            for (int flips = 0; flips < 4; ++flips) damaged[random() % damaged.size()] ^= uint8_t(1 << (random() % 8));
            // We accept more than zlib (far distances, incomplete distance
            // codes), never less, and agree on what both accept.
            Bytes ours, theirs;
            int result = Decode(damaged, data.size(), &ours);
            if (ZlibInflate(damaged, data.size(), &theirs)) {
                EXPECT_EQ(result, INFLATE_OK) << "trial " << trial;
                EXPECT_TRUE(ours == theirs) << "trial " << trial;
            }
        }
    }
}
