// Feeds arbitrary bytes to the WAV reader as a file: every outcome must be
// the reader's own fatal text, or PCM reads that stay inside the data.
#include "audio/WavFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("input.wav", data, size);
    if (path.empty()) return 0;

    try {
        WAV_FILE wav;
        wav.Open(path.c_str());
        uint8_t piece[4096];
        int total = 0;
        for (int n; (n = wav.Read(piece, sizeof(piece))) > 0 && total < (1 << 22);) total += n;
        wav.Rewind();
        wav.loop = 1;
        for (int i = 0; i < 8; ++i) wav.Read(piece, sizeof(piece));
    } catch (const char*) {
        // The reader's own fatal error: the expected end for a bad file.
    }
    return 0;
}
