#pragma once
// The largest file of each kind the program reads, by the name's
// extension: a file above it is refused before it is read, with its name
// and the bound, instead of being read whole into memory first. Each bound
// is the largest file the content generator writes of that kind with a wide
// margin for data made by hand.

// The largest size, in bytes, of a file named name (compared without case;
// a name of no kind listed gets the bound of the largest banks).
long long LargestFileOfKind(const char* name);
