#include "core/SteppedFrames.h"

#include "platform/System.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int64_t FRAMES_PER_SECOND = 30;
// How often a held frame looks at the control file again.
constexpr uint32_t HELD_LOOK_MILLISECONDS = 1;
// No hold asked for, no frame to stop at.
constexpr int64_t NONE = -1;

struct STEPPED_FRAMES {
    bool on = false;
    std::FILE* report = nullptr;
    std::string control;
    int64_t start = 0;      // the real counter when the frames began to be stepped
    int64_t frame = 0;      // frames ended so far
    long lastCommand = 0;   // the number of the last command taken
    int64_t holdFrames = NONE;
    int64_t holdUntil = NONE;
};

STEPPED_FRAMES Stepped;
// Read by the clock from any thread; written by the main thread.
std::atomic<int64_t> SteppedNow{0};

int64_t SteppedClock() { return SteppedNow.load(std::memory_order_relaxed); }

// The control file's command, when it holds one not taken yet: "hold" or
// "go", and the frames of the hold it asks for (NONE when it names none);
// false otherwise.
bool NextCommand(char (&verb)[8], long& frames)
{
    if (Stepped.control.empty()) return false;
    std::FILE* file = std::fopen(Stepped.control.c_str(), "r");
    if (!file) return false;
    long number = 0;
    frames = 0;
    const int read = std::fscanf(file, "%ld %7s %ld", &number, verb, &frames);
    if (read < 3 || frames < 0) frames = NONE;
    std::fclose(file);
    if (read < 2 || number <= Stepped.lastCommand) return false;
    Stepped.lastCommand = number;
    return true;
}

// Takes a new command; true when it was "go", which also drops a hold whose
// press never came, or puts the one it names in its place.
bool TakeCommand()
{
    char verb[8] = {};
    long frames = 0;
    if (!NextCommand(verb, frames)) return false;
    if (std::strcmp(verb, "hold") == 0 && frames != NONE) Stepped.holdFrames = frames;
    if (std::strcmp(verb, "go") != 0) return false;
    Stepped.holdFrames = frames;
    return true;
}

void WaitForGo()
{
    std::fputs("held\n", Stepped.report);
    while (!TakeCommand()) platform::Sleep(HELD_LOOK_MILLISECONDS);
}

} // namespace

bool SteppedFrames() { return Stepped.on; }

void StartSteppedFrames()
{
    const char* report = std::getenv("KESTRIX_FRAME_REPORT");
    if (!report || !*report || Stepped.on) return;
    Stepped.report = std::fopen(report, "w");
    if (!Stepped.report) {
        std::fprintf(stderr, "Stepped frames: cannot write %s; the frames run as they do for a player\n", report);
        return;
    }
    // A line at a time: the test reads the file while it grows.
    std::setvbuf(Stepped.report, nullptr, _IOLBF, 0);
    const char* control = std::getenv("KESTRIX_FRAME_CONTROL");
    Stepped.control = control ? control : "";
    Stepped.start = platform::QueryPerformanceCounter();
    SteppedNow.store(Stepped.start, std::memory_order_relaxed);
    platform::SetTestClock(SteppedClock);
    Stepped.on = true;
}

void EndSteppedFrame()
{
    if (!Stepped.on) return;
    ++Stepped.frame;
    // From the start, not by adding a rounded step: exactly a 30th a frame.
    SteppedNow.store(Stepped.start + Stepped.frame * platform::QueryPerformanceFrequency() / FRAMES_PER_SECOND,
                     std::memory_order_relaxed);
    std::fprintf(Stepped.report, "frame %lld\n", static_cast<long long>(Stepped.frame));
    TakeCommand();
    if (Stepped.frame == Stepped.holdUntil) {
        Stepped.holdUntil = NONE;
        WaitForGo();
    }
}

void ReportKeyChange(int key, bool down)
{
    if (!Stepped.on) return;
    std::fprintf(Stepped.report, "%s %d\n", down ? "down" : "up", key);
    if (down && Stepped.holdFrames != NONE) {
        // This frame is the one after the last ended.
        Stepped.holdUntil = Stepped.frame + 1 + Stepped.holdFrames;
        Stepped.holdFrames = NONE;
    }
}

void StopSteppedFrames()
{
    if (!Stepped.on) return;
    platform::SetTestClock(nullptr);
    std::fclose(Stepped.report);
    Stepped = STEPPED_FRAMES();
}
