#pragma once
// The background thread that refills streamed samples' buffers. The main
// thread queues requests; the thread serves them one at a time, oldest
// first, and removes each only after its fill, so IsIdle means "nothing
// queued and nothing being filled".
#include "core/Containers.h"
#include "core/Thread.h"

#include <cstdint>

class STREAMED_SAMPLE;

struct AUDIO_STREAM_REQUEST {
    int32_t offset;
    int32_t length;
    STREAMED_SAMPLE* sample;
};

class AUDIO_STREAM : public THREAD {
public:
    AUDIO_STREAM();
    ~AUDIO_STREAM() override;

    // Sets the stop request and wakes the thread; with wait, also waits for it.
    void Stop(bool wait);
    bool IsIdle();
    // Main thread: appends a request and wakes the thread.
    void Queue(int32_t offset, int32_t length, STREAMED_SAMPLE* sample);
    // Main thread: returns once no request refers to the sample. When the
    // thread is not running nothing would serve them, so they are dropped.
    void WaitUntilDone(STREAMED_SAMPLE* sample, int pollMilliseconds);
    // Deletes every request (shut-down).
    void Empty();

    MUTEX mutex;
    SEMAPHORE semaphore;
    ARRAY<AUDIO_STREAM_REQUEST*> queue;

protected:
    void Run() override;

private:
    bool Refers(STREAMED_SAMPLE* sample);
    // Under the mutex: deletes one request, and forgets it as the one being
    // served when it is.
    void Delete(int index);

    // The request the thread is filling, while it is still queued: the
    // queue may be emptied, or a sample's requests dropped, meanwhile.
    AUDIO_STREAM_REQUEST* serving = nullptr;
};

extern AUDIO_STREAM AudioStream;
