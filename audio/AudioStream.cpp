#include "audio/AudioStream.h"

#include "core/Lifetime.h"

#include "audio/Sample.h"
#include "core/FileSystem.h"
#include "core/Memory.h"

AUDIO_STREAM AudioStream LIFETIME_ENGINE_STORE;

namespace {
void IgnoreFileError(int, const char*) {}
}

AUDIO_STREAM::AUDIO_STREAM() = default;

AUDIO_STREAM::~AUDIO_STREAM()
{
    Empty();
    Stop(true);
}

void AUDIO_STREAM::Stop(bool wait)
{
    const bool live = IsRunning() && !IsFinished();
    THREAD::Stop(false);
    if (live) semaphore.Release();
    if (wait) THREAD::Stop(true);
}

bool AUDIO_STREAM::IsIdle()
{
    mutex.Wait(-1.0f);
    const bool idle = queue.count == 0;
    mutex.Release();
    return idle;
}

void AUDIO_STREAM::Queue(int32_t offset, int32_t length, STREAMED_SAMPLE* sample)
{
    mutex.Wait(-1.0f);
    queue.Add(new AUDIO_STREAM_REQUEST{offset, length, sample});
    mutex.Release();
    semaphore.Release();
}

bool AUDIO_STREAM::Refers(STREAMED_SAMPLE* sample)
{
    mutex.Wait(-1.0f);
    bool found = false;
    for (int i = 0; i < queue.count && !found; ++i) found = queue[i]->sample == sample;
    mutex.Release();
    return found;
}

void AUDIO_STREAM::WaitUntilDone(STREAMED_SAMPLE* sample, int pollMilliseconds)
{
    while (Refers(sample)) {
        if (!IsRunning() || IsFinished()) {
            mutex.Wait(-1.0f);
            for (int i = queue.count - 1; i >= 0; --i)
                if (queue[i]->sample == sample) Delete(i);
            mutex.Release();
            return;
        }
        Sleep(float(pollMilliseconds) / 1000.0f);
    }
}

void AUDIO_STREAM::Delete(int index)
{
    if (queue[index] == serving) serving = nullptr;
    queue.DeleteRange(index, 1);
}

void AUDIO_STREAM::Empty()
{
    mutex.Wait(-1.0f);
    serving = nullptr;
    queue.Clear();
    mutex.Release();
}

void AUDIO_STREAM::Run()
{
    while (!StopRequested()) {
        semaphore.Wait(-1.0f);

        mutex.Wait(-1.0f);
        serving = queue.count ? queue[0] : nullptr; // stays queued while it is served
        const bool empty = serving == nullptr;
        AUDIO_STREAM_REQUEST request = {};
        if (!empty) request = *serving;
        mutex.Release();
        if (empty) continue;

        // A file that cannot be read while music streams (a cut or vanished
        // file, a failing disk) is not worth a message or the end of the
        // program: the fill plays what was read and silence after it. Only
        // this thread's errors are silenced; the main thread's still reach
        // the game's callback.
        const FILE_ERROR_CALLBACK remembered = FILE_SYSTEM::SetThreadErrorCallback(IgnoreFileError);
        // A reader once open reports nothing fatal (a damaged file reads as
        // silence), so what can fail here is the sound device itself. Nothing
        // may unwind out of this thread: such an error is kept and raised on
        // the main thread by the next channel update.
        try {
            request.sample->Fill(request.offset, request.length);
        } catch (const char* text) {
            SetPendingFatalError(text);
        } catch (...) {
            SetPendingFatalError("AUDIO_STREAM::Run, Unexpected failure while streaming");
        }
        FILE_SYSTEM::SetThreadErrorCallback(remembered);

        // Only the request served is removed, and only while it is queued:
        // the queue may have been emptied during the fill, and other
        // requests queued since.
        mutex.Wait(-1.0f);
        for (int i = 0; i < queue.count && serving; ++i)
            if (queue[i] == serving) Delete(i);
        serving = nullptr;
        mutex.Release();
    }
}
