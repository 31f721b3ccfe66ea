#pragma once
// The largest file of each kind the program reads, by the name's
// extension: a file above it is refused before it is read, with its name
// and the bound, instead of being read whole into memory first. Each bound
// is the largest file the content generator writes of that kind with a wide
// margin for data made by hand.

#include <climits>

// A disk file opened streamed (FILE_MODE_STREAMED: read in pieces while it
// plays, never whole) is held only to what its handle addresses: positions,
// sizes and seeks are ints, so the last byte's position must be one.
constexpr long long LARGEST_STREAMED_FILE = INT_MAX;

// The largest size, in bytes, of a file named name (compared without case;
// a name of no kind listed gets the bound of the largest banks).
long long LargestFileOfKind(const char* name);
