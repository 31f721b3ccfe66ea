#pragma once
// An owned, ordered list of samples addressed by index: the n-th Load is
// sample n. Main thread only.
#include "core/Containers.h"

#include <string>

class SAMPLE;

class SAMPLE_BANK {
public:
    SAMPLE_BANK();
    virtual ~SAMPLE_BANK();
    SAMPLE_BANK(const SAMPLE_BANK&) = delete;
    SAMPLE_BANK& operator=(const SAMPLE_BANK&) = delete;

    // mode 0 plain (PCM kept in memory), 1 or 2 streamed from the file.
    void Load(const char* path, int mode);
    // Streamed, a file the bank can do without: one that cannot be found,
    // opened or played is not added, and the answer says why, naming the
    // file (SAMPLE::LoadPlayable); "" when it was added.
    std::string LoadOptional(const char* path);
    void CreateBuffers();
    // Channel index or -1 (also for an index outside the bank).
    int Play(int index, int loop, int priority);
    // The sample at index, or null when there is none.
    SAMPLE* Get(int index) const;
    void Unload();

    ARRAY<SAMPLE*> samples;
};
