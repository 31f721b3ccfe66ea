#pragma once
// A source of interleaved PCM: open a file and learn its wave format, read
// it in pieces (starting again from the first PCM byte when looping),
// rewind, close. Samples load through it whole; streamed samples read it
// half a buffer at a time on the audio-stream thread.
#include "core/FileHandle.h"
#include "platform/WaveFormat.h"

#include <cstdint>
#include <string>

class AUDIO_FILE {
public:
    AUDIO_FILE() = default;
    virtual ~AUDIO_FILE() {}

    AUDIO_FILE(const AUDIO_FILE&) = delete;
    AUDIO_FILE& operator=(const AUDIO_FILE&) = delete;

    // Opens the file through the file system and fills `format`; the read
    // position is then the first PCM byte. Format errors are fatal.
    virtual void Open(const char* path) {(void)path;}
    // Open for a file the program can do without (the music): one that
    // cannot be found, opened or played leaves the reader closed and
    // answers the text Open would have ended the program with; "" when it
    // opened.
    virtual std::string OpenPlayable(const char* path)
    {
        Open(path);
        return "";
    }
    // Back to the first PCM byte.
    virtual void Rewind() {}
    // Delivers up to `bytes` bytes of PCM into `destination`; returns the
    // count delivered (0 at the end of a non-looping source).
    virtual int Read(void* destination, int bytes) {(void)destination; (void)bytes; return 0;}
    // Gives the file handle back to the file system.
    virtual void Close() {}
    // Called after a whole-file load.
    virtual void Finish() {}

    WAVEFORMATEX format = {};
    FILE_HANDLE* file = nullptr;
    uint8_t loop = 0;   // 1: Read continues from the first PCM byte at the end
    // Read in pieces while it plays, never whole: opened FILE_MODE_STREAMED,
    // so only what the reader addresses bounds the file.
    bool streamed = false;

protected:
    // FILE_SYSTEM::Open's mode for the file: 9 reads with no text
    // translation, streamed when the reader is.
    int OpenMode() const { return 9 | (streamed ? FILE_MODE_STREAMED : 0); }
};
