#include "core/Inflate.h"

#include <cstdint>
#include <cstring>

// The decoder writes straight into the destination: with the whole output in
// one block, the last 32 KB of it are the sliding window, and a match never
// needs a copy of its own. Huffman codes decode through a primary table
// indexed by the low bits of the bit buffer and, for the rare longer codes,
// one level of sub-tables.

namespace {

// A table entry packs, from the low end: the bits it consumes (a code and,
// for a length or distance, its extra bits, so that one shift steps over
// both), the code's own length (where the extra bits start), three flags,
// its value (a literal byte, a base length or distance, or the index of a
// sub-table) and, in the sign bit, whether it is a literal. A literal's
// consumed bits and value come out with a shift each, and the test for it
// is a sign test.
enum : uint32_t {
    ENTRY_EXCEPTIONAL = 1u << 15, // not a literal, length or distance
    ENTRY_SUBTABLE = 1u << 14,    // with EXCEPTIONAL: a sub-table follows
    ENTRY_END = 1u << 13,         // with EXCEPTIONAL: end of block
    ENTRY_LITERAL = 1u << 31,
    // Exceptional without SUBTABLE or END: a code that is not in the code
    // or has no meaning.
    ENTRY_INVALID = ENTRY_EXCEPTIONAL,
};

constexpr uint32_t Entry(uint32_t consumed, uint32_t codeLength, uint32_t value)
{
    return consumed | codeLength << 8 | value << 16;
}
constexpr uint32_t Consumed(uint32_t e) { return e & 0xFF; }
constexpr uint32_t CodeLength(uint32_t e) { return (e >> 8) & 0xF; }
constexpr uint32_t Value(uint32_t e) { return (e >> 16) & 0x7FFF; }
constexpr bool IsLiteral(uint32_t e) { return int32_t(e) < 0; }
constexpr bool IsExceptional(uint32_t e) { return (e & ENTRY_EXCEPTIONAL) != 0; }
constexpr bool IsSubtable(uint32_t e) { return (e & ENTRY_SUBTABLE) != 0; }
constexpr bool IsEnd(uint32_t e) { return (e & ENTRY_END) != 0; }

constexpr uint8_t NO_CODE = 99; // in the extra-bit tables: a code without meaning

// RFC 1951: length codes 257..287 and distance codes 0..31.
const uint16_t LengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint8_t LengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,      2,
                                 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, NO_CODE, NO_CODE};
const uint16_t DistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,  33,
                                   49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                                   2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
const uint8_t DistanceExtra[32] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,  4,       4,      5,  5,  6,  6,
                                   7, 7, 8,  8,  9,  9,  10, 10, 11, 11, 12,      12,     13, 13, NO_CODE, NO_CODE};

// Table sizes that hold any code these widths and symbol counts allow
// (the largest possible are 2342 and 402 entries). The primary tables are
// wide enough that nearly every code takes one lookup.
constexpr int LITERAL_TABLE_SIZE = 2400;
constexpr int DISTANCE_TABLE_SIZE = 1024;
constexpr int CODE_LENGTH_TABLE_SIZE = 128;
// Every primary table is this wide, whatever its code's lengths, so that
// the decoding loops index it with a constant mask.
constexpr int LITERAL_WIDTH = 11;
constexpr int DISTANCE_WIDTH = 8;
constexpr int CODE_LENGTH_WIDTH = 7;
constexpr uint32_t LITERAL_MASK = (1u << LITERAL_WIDTH) - 1;
constexpr uint32_t DISTANCE_MASK = (1u << DISTANCE_WIDTH) - 1;
constexpr uint32_t CODE_LENGTH_MASK = (1u << CODE_LENGTH_WIDTH) - 1;

enum CODE_SHAPE { CODE_COMPLETE, CODE_INCOMPLETE, CODE_OVERSUBSCRIBED, CODE_EMPTY };

constexpr uint32_t Reverse(uint32_t code, int length)
{
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) {
        reversed = reversed << 1 | (code & 1);
        code >>= 1;
    }
    return reversed;
}

// Canonical codes (RFC 1951 3.2.2) into a primary table of `root` bits and
// sub-tables behind it. Symbols below `simple` are literals (256: end of
// block); the others take base and extra bits from the tables. An
// incomplete code's table is still built (its gaps are invalid entries), as
// is an empty code's (all invalid); a single code of one bit counts as
// complete.
CODE_SHAPE BuildHuffmanTables(const uint8_t* lengths, int count, int simple, const uint16_t* base,
                              const uint8_t* extra, uint32_t* table, int capacity, int root)
{
    const int rootSize = 1 << root;
    if (rootSize > capacity) return CODE_OVERSUBSCRIBED;
    for (int i = 0; i < rootSize; ++i) table[i] = ENTRY_INVALID;

    int perLength[16] = {};
    for (int i = 0; i < count; ++i) perLength[lengths[i]]++;
    int longest = 15;
    while (longest > 0 && perLength[longest] == 0) --longest;
    if (longest == 0) return CODE_EMPTY;

    int left = 1;
    for (int length = 1; length <= 15; ++length) {
        left = (left << 1) - perLength[length];
        if (left < 0) return CODE_OVERSUBSCRIBED;
    }
    const CODE_SHAPE shape = (left > 0 && longest != 1) ? CODE_INCOMPLETE : CODE_COMPLETE;

    int offsets[16] = {};
    for (int length = 1; length < 15; ++length) offsets[length + 1] = offsets[length] + perLength[length];
    uint16_t sorted[320];
    for (int i = 0; i < count; ++i)
        if (lengths[i]) sorted[offsets[lengths[i]]++] = uint16_t(i);

    int remaining[16];
    std::memcpy(remaining, perLength, sizeof(remaining));
    uint32_t code = 0;
    int next = rootSize;
    uint32_t subLow = ~0u;
    int subStart = 0, subBits = 0;
    int symbol = 0;
    for (int length = 1; length <= longest; ++length, code <<= 1) {
        for (int k = 0; k < perLength[length]; ++k, ++code) {
            const int value = sorted[symbol++];
            // The entry of this code, as it stands in a table that has
            // already taken `skip` of its bits.
            auto entry = [&](int skip) {
                const uint32_t own = uint32_t(length - skip);
                if (value < simple)
                    return value < 256 ? ENTRY_LITERAL | Entry(own, own, uint32_t(value))
                                       : ENTRY_EXCEPTIONAL | ENTRY_END | Entry(own, own, 0);
                const uint32_t extraBits = extra[value - simple];
                if (extraBits == NO_CODE) return uint32_t(ENTRY_INVALID);
                return Entry(own + extraBits, own, base[value - simple]);
            };
            uint32_t reversed = Reverse(code, length);
            if (length <= root) {
                const uint32_t e = entry(0);
                for (uint32_t i = reversed; i < uint32_t(rootSize); i += 1u << length) table[i] = e;
            } else {
                uint32_t low = reversed & uint32_t(rootSize - 1);
                if (low != subLow) {
                    // The sub-table is as wide as the codes that share this
                    // prefix need: grow it until they fill it.
                    subBits = length - root;
                    int space = 1 << subBits;
                    for (int l = length; l < longest; ++l) {
                        space -= remaining[l];
                        if (space <= 0) break;
                        ++subBits;
                        space <<= 1;
                    }
                    if (next + (1 << subBits) > capacity) return CODE_OVERSUBSCRIBED;
                    subStart = next;
                    next += 1 << subBits;
                    subLow = low;
                    for (int i = 0; i < (1 << subBits); ++i) table[subStart + i] = ENTRY_INVALID;
                    table[low] = ENTRY_EXCEPTIONAL | ENTRY_SUBTABLE |
                                 Entry(uint32_t(root), uint32_t(subBits), uint32_t(subStart));
                }
                const uint32_t e = entry(root);
                for (uint32_t i = reversed >> root; i < (1u << subBits); i += 1u << (length - root))
                    table[subStart + i] = e;
            }
            remaining[length]--;
        }
    }
    return shape;
}

struct FIXED_TABLES {
    uint32_t literal[LITERAL_TABLE_SIZE];
    uint32_t distance[DISTANCE_TABLE_SIZE];

    FIXED_TABLES()
    {
        uint8_t lengths[288];
        for (int i = 0; i < 144; ++i) lengths[i] = 8;
        for (int i = 144; i < 256; ++i) lengths[i] = 9;
        for (int i = 256; i < 280; ++i) lengths[i] = 7;
        for (int i = 280; i < 288; ++i) lengths[i] = 8;
        BuildHuffmanTables(lengths, 288, 257, LengthBase, LengthExtra, literal, LITERAL_TABLE_SIZE,
                           LITERAL_WIDTH);
        // 30 of 32 codes: incomplete by nature, which is accepted.
        uint8_t distances[30];
        std::memset(distances, 5, sizeof(distances));
        BuildHuffmanTables(distances, 30, 0, DistanceBase, DistanceExtra, distance,
                           DISTANCE_TABLE_SIZE, DISTANCE_WIDTH);
    }
};

const FIXED_TABLES& FixedTables()
{
    static const FIXED_TABLES tables;
    return tables;
}

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// The longest code with its extra bits, twice (length and distance), fits
// in 48 bits, and a refill leaves at least 56: one refill per length and
// distance pair, or per four literals of the primary table.
constexpr int REFILL_BITS = 56;
// A match may write up to 32 bytes past its end in the fast loop.
constexpr size_t FAST_OUTPUT_MARGIN = 258 + 32;
constexpr size_t FAST_INPUT_MARGIN = 8;

// The low bits of value, n of them (n below 64).
[[gnu::always_inline]] inline uint64_t LowBits(uint64_t value, uint32_t n)
{
    return value & ((uint64_t(1) << n) - 1);
}

// The extra bits of a length or distance entry, read from the bit buffer as
// it stood before the entry was consumed.
[[gnu::always_inline]] inline uint32_t ExtraBits(uint64_t bits, uint32_t e)
{
    return uint32_t(LowBits(bits, Consumed(e)) >> CodeLength(e));
}

class INFLATER {
public:
    INFLATER(const uint8_t* input, size_t inputSize, uint8_t* output, size_t capacity)
        : in(input), inEnd(input + inputSize), outStart(output), out(output), outEnd(output + capacity)
    {
    }

    int Run();
    size_t Produced() const { return size_t(out - outStart); }

private:
    int DecodeDeflateBlock(bool* last);
    int DecodeStoredBlock();
    int DecodeFixedBlock();
    int DecodeDynamicBlock();
    int DecodeCodes(const uint32_t* literals, const uint32_t* distances);
    int DecodeCodesFast(const uint32_t* literals, const uint32_t* distances, bool* ended);
    int DecodeCodesFastBmi2(const uint32_t* literals, const uint32_t* distances, bool* ended);
    [[gnu::always_inline]] inline int DecodeCodesFastBody(const uint32_t* literals, const uint32_t* distances,
                                                          bool* ended);
    bool CopyMatch(size_t length, size_t distance);

    // Past the end of the input the bit buffer fills with zero bytes; using
    // any of them is an error (Overran). Bits above count are either zero or
    // the input's next bits.
    void Refill()
    {
        if (inEnd - in >= 8) {
            bits |= Load64(in) << count;
            in += (63 - count) >> 3;
            count |= REFILL_BITS;
            return;
        }
        while (count < REFILL_BITS) {
            uint64_t byte = 0;
            if (in < inEnd) byte = *in++;
            else ++overrun;
            bits |= byte << count;
            count += 8;
        }
    }
    bool Overran() const { return count < overrun * 8; }
    uint32_t Take(unsigned n)
    {
        if (count < n) Refill();
        uint32_t value = uint32_t(LowBits(bits, n));
        bits >>= n;
        count -= n;
        return value;
    }
    void Drop(unsigned n)
    {
        bits >>= n;
        count -= n;
    }
    // The entry of the next code, its bits not yet consumed (but those of
    // the primary entry of a sub-table are).
    uint32_t Lookup(const uint32_t* table, uint32_t mask)
    {
        uint32_t e = table[bits & mask];
        if (IsSubtable(e)) {
            Drop(Consumed(e));
            e = table[Value(e) + LowBits(bits, CodeLength(e))];
        }
        return e;
    }
    // Consumes a length or distance entry and returns its value.
    uint32_t TakeEntry(uint32_t e)
    {
        uint32_t value = Value(e) + ExtraBits(bits, e);
        Drop(Consumed(e));
        return value;
    }

    const uint8_t* in;
    const uint8_t* inEnd;
    uint8_t* const outStart;
    uint8_t* out;
    uint8_t* const outEnd;
    uint64_t bits = 0;
    unsigned count = 0;
    unsigned overrun = 0;
};

int INFLATER::Run()
{
    bool last = false;
    while (!last)
        if (int error = DecodeDeflateBlock(&last)) return error;
    return INFLATE_OK;
}

int INFLATER::DecodeDeflateBlock(bool* last)
{
    *last = Take(1) != 0;
    uint32_t type = Take(2);
    if (Overran()) return INFLATE_BAD_DATA;
    switch (type) {
    case 0: return DecodeStoredBlock();
    case 1: return DecodeFixedBlock();
    case 2: return DecodeDynamicBlock();
    default: return INFLATE_BAD_BLOCK;
    }
}

int INFLATER::DecodeStoredBlock()
{
    Drop(count & 7);
    if (Overran()) return INFLATE_BAD_DATA;
    // Hand the whole bytes still in the bit buffer back to the input.
    in -= count / 8 - overrun;
    bits = 0;
    count = 0;
    overrun = 0;
    if (inEnd - in < 4) return INFLATE_BAD_DATA;
    uint32_t length = uint32_t(in[0]) | uint32_t(in[1]) << 8;
    uint32_t complement = uint32_t(in[2]) | uint32_t(in[3]) << 8;
    in += 4;
    if (length != (~complement & 0xFFFF)) return INFLATE_BAD_DATA;
    if (size_t(inEnd - in) < length || size_t(outEnd - out) < length) return INFLATE_BAD_DATA;
    if (length) std::memcpy(out, in, length);
    out += length;
    in += length;
    return INFLATE_OK;
}

int INFLATER::DecodeFixedBlock()
{
    const FIXED_TABLES& fixed = FixedTables();
    return DecodeCodes(fixed.literal, fixed.distance) ? INFLATE_BAD_DATA : INFLATE_OK;
}

int INFLATER::DecodeDynamicBlock()
{
    static const uint8_t Order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int literals = int(Take(5)) + 257;
    int distances = int(Take(5)) + 1;
    int codeLengths = int(Take(4)) + 4;

    uint8_t lengthLengths[19] = {};
    for (int i = 0; i < codeLengths; ++i) lengthLengths[Order[i]] = uint8_t(Take(3));
    if (Overran()) return INFLATE_BAD_DATA;

    uint32_t lengthTable[CODE_LENGTH_TABLE_SIZE];
    CODE_SHAPE shape = BuildHuffmanTables(lengthLengths, 19, 19, nullptr, nullptr, lengthTable,
                                          CODE_LENGTH_TABLE_SIZE, CODE_LENGTH_WIDTH);
    if (shape == CODE_OVERSUBSCRIBED) return INFLATE_BAD_BLOCK;
    if (shape != CODE_COMPLETE) return INFLATE_BAD_DATA;

    // Lengths run on from the literal/length code into the distance code.
    const int total = literals + distances;
    uint8_t lengths[288 + 32];
    uint8_t previous = 0; // a repeat before any length repeats 0
    for (int i = 0; i < total;) {
        Refill();
        uint32_t e = Lookup(lengthTable, CODE_LENGTH_MASK);
        if (!IsLiteral(e)) return INFLATE_BAD_DATA;
        Drop(Consumed(e));
        uint32_t symbol = Value(e);
        if (symbol < 16) {
            previous = uint8_t(symbol);
            lengths[i++] = previous;
            continue;
        }
        int repeat;
        uint8_t value = 0;
        if (symbol == 16) {
            repeat = 3 + int(Take(2));
            value = previous;
        } else if (symbol == 17) {
            repeat = 3 + int(Take(3));
        } else {
            repeat = 11 + int(Take(7));
        }
        if (symbol != 16) previous = 0;
        if (i + repeat > total) return INFLATE_BAD_DATA;
        std::memset(lengths + i, value, size_t(repeat));
        i += repeat;
    }
    if (Overran()) return INFLATE_BAD_DATA;

    uint32_t literalTable[LITERAL_TABLE_SIZE];
    shape = BuildHuffmanTables(lengths, literals, 257, LengthBase, LengthExtra, literalTable,
                               LITERAL_TABLE_SIZE, LITERAL_WIDTH);
    if (shape == CODE_OVERSUBSCRIBED) return INFLATE_BAD_BLOCK;
    if (shape != CODE_COMPLETE) return INFLATE_BAD_DATA;

    uint32_t distanceTable[DISTANCE_TABLE_SIZE];
    shape = BuildHuffmanTables(lengths + literals, distances, 0, DistanceBase, DistanceExtra, distanceTable,
                               DISTANCE_TABLE_SIZE, DISTANCE_WIDTH);
    if (shape == CODE_OVERSUBSCRIBED) return INFLATE_BAD_BLOCK;
    if (shape == CODE_EMPTY && literals > 257) return INFLATE_BAD_DATA;
    // An incomplete distance code is accepted: an unused code is an error
    // only when it turns up in the data.

    return DecodeCodes(literalTable, distanceTable) ? INFLATE_BAD_DATA : INFLATE_OK;
}

// Copies a match of length bytes from distance back. Bytes before the first
// output byte read as zeros. False when the output has no room.
bool INFLATER::CopyMatch(size_t length, size_t distance)
{
    if (size_t(outEnd - out) < length) return false;
    size_t produced = size_t(out - outStart);
    if (distance > produced) {
        size_t zeros = distance - produced;
        if (zeros > length) zeros = length;
        std::memset(out, 0, zeros);
        out += zeros;
        length -= zeros;
        if (length == 0) return true;
    }
    const uint8_t* from = out - distance;
    if (distance == 1) {
        std::memset(out, from[0], length);
        out += length;
        return true;
    }
    if (distance >= 8 && size_t(outEnd - out) >= length + 8) {
        // Whole words: each reads bytes at least 8 behind what it writes. The
        // last may write up to 7 bytes past the match, inside the output.
        uint8_t* end = out + length;
        while (out < end) {
            std::memcpy(out, from, 8);
            out += 8;
            from += 8;
        }
        out = end;
        return true;
    }
    while (length--) *out++ = *from++;
    return true;
}

// A match inside the output with room for the overshoot: whole words,
// which may write up to 32 bytes past the match. Distances under a word
// repeat their pattern a period at a time. Returns the match's end.
[[gnu::always_inline]] inline uint8_t* CopyMatchFast(uint8_t* to, size_t length, size_t distance)
{
    const uint8_t* from = to - distance;
    uint8_t* const end = to + length;
    if (distance >= 8) {
        // Four words whatever the length (most matches need no more, and no
        // branch on it), then a word at a time. Each word reads bytes at
        // least a word behind those it writes, all written already.
        auto word = [&] {
            uint64_t w;
            std::memcpy(&w, from, 8);
            std::memcpy(to, &w, 8);
            to += 8;
            from += 8;
        };
        word();
        word();
        word();
        word();
        while (to < end) word();
    } else if (distance == 1) {
        const uint64_t repeated = 0x0101010101010101ull * *from;
        do {
            std::memcpy(to, &repeated, 8);
            to += 8;
        } while (to < end);
    } else {
        // Each word read holds one whole period before the bytes being written.
        do {
            uint64_t word;
            std::memcpy(&word, from, 8);
            std::memcpy(to, &word, 8);
            to += distance;
            from += distance;
        } while (to < end);
    }
    return end;
}

// The loop for all but the last few bytes of input and output: a refill
// that never runs dry, up to four literals per refill, and no output
// checks. The bit buffer and both positions live in locals here (stores
// through the output pointer would otherwise force them back to memory at
// every byte). Returns like DecodeCodes, with *ended set when the block
// ended; otherwise the slow loop carries on from where this one stopped.
#if defined(__x86_64__) && defined(__GNUC__)
// The same loop built for processors with BMI2's shifts and bit extracts
// (taken when the processor has them), which shorten every step.
__attribute__((target("bmi2"))) int INFLATER::DecodeCodesFastBmi2(const uint32_t* literals,
                                                                  const uint32_t* distances, bool* ended)
{
    return DecodeCodesFastBody(literals, distances, ended);
}
#endif

int INFLATER::DecodeCodesFast(const uint32_t* literals, const uint32_t* distances, bool* ended)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool bmi2 = __builtin_cpu_supports("bmi2");
    if (bmi2) return DecodeCodesFastBmi2(literals, distances, ended);
#endif
    return DecodeCodesFastBody(literals, distances, ended);
}

inline int INFLATER::DecodeCodesFastBody(const uint32_t* literals, const uint32_t* distances, bool* ended)
{
    *ended = false;
    if (size_t(inEnd - in) < FAST_INPUT_MARGIN || size_t(outEnd - out) < FAST_OUTPUT_MARGIN) return 0;
    const uint8_t* const inLast = inEnd - FAST_INPUT_MARGIN;
    uint8_t* const outLast = outEnd - FAST_OUTPUT_MARGIN;
    uint64_t b = bits;
    // The bits in the buffer are the low byte of n: whole entries are
    // subtracted from it, their higher fields landing above that byte.
    uint64_t n = count;
    const uint8_t* from = in;
    uint8_t* to = out;
    // A shift takes its count modulo 64 on every processor we build for, so
    // masking it to 6 bits costs nothing and drops the entry's other fields.
    auto consume = [&](uint32_t e) {
        b >>= (e & 63);
        n -= e;
    };
    // Adds bits only above those held, so an entry read before a refill
    // stays right after it. The buffer then holds 64 right bits (n counts
    // all but the part of a byte at the top): a lookup is right as long as
    // the bits consumed since the refill and the lookup's width stay
    // within 64.
    auto refill = [&] {
        b |= Load64(from) << (n & 63);
        from += 7 - ((n >> 3) & 7);
        n |= REFILL_BITS;
    };
    int result = 0;
    uint32_t e = 0;
    // A literal entry's byte out, and the next entry read.
    auto literal = [&] {
        consume(e);
        *to++ = uint8_t(e >> 16);
        e = literals[b & LITERAL_MASK];
    };
    // Every step starts with a full bit buffer and the table entry of the
    // next code already read, so that its lookup overlaps the step before.
    refill();
    e = literals[b & LITERAL_MASK];
    while (from <= inLast && to <= outLast) {
        if (IsLiteral(e)) {
            // Four literals of the primary table (up to 11 bits each) and
            // the next lookup: 55 bits at most. Written out, not looped, so
            // that no compiler keeps a count.
            literal();
            if (IsLiteral(e)) {
                literal();
                if (IsLiteral(e)) {
                    literal();
                    if (IsLiteral(e)) literal();
                }
            }
            refill();
            continue;
        }
        if (IsExceptional(e)) {
            if (IsSubtable(e)) {
                consume(e);
                e = literals[Value(e) + LowBits(b, CodeLength(e))];
                if (IsLiteral(e)) {
                    literal();
                    refill();
                    continue;
                }
            }
            if (IsExceptional(e)) {
                if (IsEnd(e)) {
                    consume(e);
                    *ended = true;
                } else {
                    result = 1; // a code that is not in the code
                }
                break;
            }
        }
        uint64_t before = b;
        consume(e);
        const uint32_t length = Value(e) + ExtraBits(before, e);

        e = distances[b & DISTANCE_MASK];
        if (IsExceptional(e)) {
            if (!IsSubtable(e)) {
                result = 1;
                break;
            }
            consume(e);
            e = distances[Value(e) + LowBits(b, CodeLength(e))];
            if (IsExceptional(e)) {
                result = 1;
                break;
            }
        }
        before = b;
        consume(e);
        const uint32_t back = Value(e) + ExtraBits(before, e);
        // After a match (48 bits at most) the next lookup still fits: it is
        // read before the refill, which keeps the refill off its path.
        e = literals[b & LITERAL_MASK];
        refill();
        if (back <= size_t(to - outStart)) {
            to = CopyMatchFast(to, length, back);
            continue;
        }
        // A match that reaches before the first byte: the careful copy.
        out = to;
        if (!CopyMatch(length, back)) {
            result = 1;
            break;
        }
        to = out;
    }
    bits = b;
    count = unsigned(n & 0xFF);
    in = from;
    out = to;
    return result;
}

int INFLATER::DecodeCodes(const uint32_t* literals, const uint32_t* distances)
{
    bool ended = false;
    if (int error = DecodeCodesFast(literals, distances, &ended)) return error;
    if (ended) return 0;
    // Near the ends of input and output: every step checks both.
    for (;;) {
        Refill();
        uint32_t e = Lookup(literals, LITERAL_MASK);
        if (IsLiteral(e)) {
            Drop(Consumed(e));
            if (Overran() || out == outEnd) return 1;
            *out++ = uint8_t(Value(e));
            continue;
        }
        if (IsExceptional(e)) {
            if (!IsEnd(e)) return 1; // a code that is not in the code
            Drop(Consumed(e));
            return Overran() ? 1 : 0;
        }
        const uint32_t length = TakeEntry(e);
        e = Lookup(distances, DISTANCE_MASK);
        if (IsExceptional(e)) return 1;
        const uint32_t back = TakeEntry(e);
        if (Overran()) return 1;
        if (!CopyMatch(length, back)) return 1;
    }
}

} // namespace

int Inflate(const void* input, size_t inputSize, void* output, size_t outputCapacity, size_t* produced)
{
    static const uint8_t empty = 0;
    INFLATER inflater(input ? static_cast<const uint8_t*>(input) : &empty, input ? inputSize : 0,
                      output ? static_cast<uint8_t*>(output) : nullptr, output ? outputCapacity : 0);
    int result = inflater.Run();
    if (produced) *produced = inflater.Produced();
    return result;
}
