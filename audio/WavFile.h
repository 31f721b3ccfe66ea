#pragma once
// The RIFF/WAVE reader: PCM from the file's "data" chunk, with the wave
// format from its "fmt " chunk. A file that does not start with its RIFF and
// WAVE headers is refused, and every size in the file is checked against
// what the RIFF header and the file itself hold.
#include "audio/AudioFile.h"

#include <cstdint>

class WAV_FILE : public AUDIO_FILE {
public:
    WAV_FILE() = default;
    ~WAV_FILE() override;

    void Open(const char* path) override;
    std::string OpenPlayable(const char* path) override;
    void Rewind() override;
    int Read(void* destination, int bytes) override;
    void Close() override;
    void Finish() override;

private:
    // Reads the headers up to the first PCM byte: "" when they hold, else
    // the text that names the file and why.
    std::string ReadHeaders(const char* path);

public:
    int32_t dataSize = 0;
    int32_t dataOffset = 0;
};
