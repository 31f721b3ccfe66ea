// A recorded run of any length and content read into the ghost's playback
// buffer: a run that is taken ends in a marker inside the buffer, so a
// playback that walks to the marker stays in it; one that is refused leaves
// nothing to play.
#include "core/FileSystem.h"
#include "fuzz/FuzzSupport.h"
#include "game/replay/Ghost.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzz::WriteScratchFile("rec.bin", data, size).empty()) return 0;
    FileSystem.ClearPaths();
    FileSystem.Path(fuzz::ScratchFolder());
    static GHOST ghost;
    ghost.AllocBuffers();
    int samples = ghost.LoadRun("rec.bin", 0);
    if (samples < 0) {
        ghost.UpdateModel();
        if (ghost.playbackValid || ghost.Playing()) std::abort();
        FileSystem.ReleaseAll();
        return 0;
    }
    if (samples >= GHOST_SAMPLES) std::abort();
    int end = 0;
    while (GhostSampleTime(ghost.playbackBuffer, end) != FLT_MAX) {
        if (++end >= GHOST_SAMPLES) std::abort(); // walked past the buffer
    }
    if (end != samples) std::abort();
    // Played back in large steps, the run never leaves the buffer.
    ghost.UpdateModel();
    for (int i = 0; i < 8; ++i) {
        ghost.Update(50.0f, 0.0f, nullptr);
        if (ghost.playbackIndex < 0 || ghost.playbackIndex >= GHOST_SAMPLES) std::abort();
    }
    FileSystem.ReleaseAll();
    return 0;
}
