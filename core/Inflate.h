#pragma once
// Raw DEFLATE (RFC 1951) decoding: no zlib or gzip wrapper, no checksum.
//
// Differences from other decoders that stored data relies on: a match that
// reaches before the first output byte copies zeros; an incomplete distance
// code is accepted (an unused code is an error only when it appears); a
// repeat code 16 before any length repeats 0; literal/length codes 286 and
// 287 and distance codes 30 and 31 may be given lengths and are errors only
// when they appear.
#include <cstddef>

enum : int {
    INFLATE_OK = 0,
    INFLATE_BAD_DATA = 1,   // also: input ran out, or output past its end
    INFLATE_BAD_BLOCK = 2,  // block type 3, or over-subscribed code lengths
};

// Decodes the stream in input[0..inputSize) into output[0..outputCapacity).
// Returns an INFLATE_* code and stores the bytes produced in *produced
// (when not null), also on failure. Never reads or writes outside the two
// blocks. Re-entrant: every stream keeps its own state.
int Inflate(const void* input, size_t inputSize, void* output, size_t outputCapacity,
            size_t* produced);
