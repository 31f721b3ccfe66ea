#pragma once
// Ogg Vorbis files as interleaved 16-bit PCM, driven straight through
// libogg's framing and libvorbis's synthesis. With the loop flag set the
// reader starts again from the beginning of the file when the stream ends.
#include "audio/AudioFile.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>

class OGG_FILE : public AUDIO_FILE {
public:
    OGG_FILE();
    ~OGG_FILE() override { Close(); }

    // Opens the file, reads the three Vorbis headers and fills the format
    // (16-bit PCM at the stream's rate and channel count). Broken headers
    // are fatal.
    void Open(const char* path) override;
    std::string OpenPlayable(const char* path) override;
    // Restarts decoding from the first byte of the file. Headers that no
    // longer read (the file was cut or rewritten since it opened) end
    // nothing: the reader then delivers no PCM until a rewind succeeds.
    void Rewind() override;
    // Up to n bytes of PCM, a whole number of frames; 0 at the end of a
    // non-looping stream, when a looping one yields no samples at all, or
    // after a failed rewind.
    int Read(void* destination, int n) override;
    // Releases the file handle and the decoder states.
    void Close() override;
    void Finish() override { Close(); }

private:
    // Sets every state up from the file start and reads the three headers;
    // the text of the failure, or null.
    const char* Start();
    void SetFormat(); // from the headers read
    void ClearStates();
    void ZeroStates();

    ogg_sync_state sync;
    ogg_page page;
    ogg_stream_state stream;
    ogg_packet packet;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    uint8_t end = 0;
    uint8_t fresh = 0;
    uint8_t ready = 0;
    uint8_t failed = 0; // the last rewind could not read the headers
};
