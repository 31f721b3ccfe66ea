#include "audio/OggFile.h"

#include "core/FileSystem.h"
#include "core/Memory.h"

#include <cstring>

namespace {

constexpr int PieceSize = 4096;

// Feeds up to `bytes` bytes of the file to the sync state; returns the count.
int FeedSync(ogg_sync_state& sync, FILE_HANDLE& file, int bytes)
{
    char* buffer = ogg_sync_buffer(&sync, bytes);
    const int got = file.Read(buffer, bytes);
    ogg_sync_wrote(&sync, got > 0 ? got : 0);
    return got > 0 ? got : 0;
}

int16_t ToPcm(float sample)
{
    const float value = sample * 32767.0f;
    if (value >= 32767.0f) return 32767;
    if (value <= -32768.0f) return -32768;
    return int16_t(value); // truncation toward zero
}

} // namespace

OGG_FILE::OGG_FILE()
{
    ZeroStates();
}

void OGG_FILE::Open(const char* path)
{
    Finish();
    file = FileSystem.Open(path, OpenMode(), 0);
    if (!file) return;
    if (const char* failure = Start()) FatalError("%s", failure);
    SetFormat();
}

std::string OGG_FILE::OpenPlayable(const char* path)
{
    Finish();
    std::string fault;
    file = FileSystem.OpenOptional(path, OpenMode(), fault);
    if (!file) return fault;
    if (const char* failure = Start()) {
        fault = std::string(path) + ": " + failure;
        Close();
        return fault;
    }
    SetFormat();
    return "";
}

void OGG_FILE::SetFormat()
{
    format = {};
    format.wFormatTag = 1; // PCM
    format.nChannels = uint16_t(info.channels);
    format.nSamplesPerSec = uint32_t(info.rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = uint16_t(info.channels * 2);
    format.nAvgBytesPerSec = uint32_t(info.rate) * format.nBlockAlign;
    format.cbSize = 0;
}

const char* OGG_FILE::Start()
{
    if (ready) ClearStates();
    failed = 0;
    auto fail = [this](const char* text) {
        failed = 1;
        return text;
    };
    file->Seek(0, 0);

    // Every state is zeroed and marked ready before it is set up, so that a
    // failure part-way still leaves Close able to release it.
    ready = 1;
    ogg_sync_init(&sync);
    const int size = file->size < PieceSize ? file->size : PieceSize;
    FeedSync(sync, *file, size);
    if (ogg_sync_pageout(&sync, &page) != 1) return fail("ogg_sync_pageout failed");
    if (ogg_stream_init(&stream, ogg_page_serialno(&page)) < 0) return fail("ogg_stream_init failed");
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    if (ogg_stream_pagein(&stream, &page) < 0) return fail("ogg_stream_pagein failed");
    if (ogg_stream_packetout(&stream, &packet) != 1) return fail("ogg_stream_packetout failed");
    if (vorbis_synthesis_headerin(&info, &comment, &packet) < 0) return fail("vorbis_synthesis_headerin failed");

    // The comment and setup headers, however the pages split them.
    int headers = 0;
    while (headers < 2) {
        const int result = ogg_sync_pageout(&sync, &page);
        if (result < 0) continue;
        if (result == 1) {
            ogg_stream_pagein(&stream, &page);
            while (headers < 2) {
                const int got = ogg_stream_packetout(&stream, &packet);
                if (got == 0) break;
                if (got < 0) return fail("ogg_stream_packetout failed");
                if (vorbis_synthesis_headerin(&info, &comment, &packet) < 0)
                    return fail("vorbis_synthesis_headerin failed");
                ++headers;
            }
            if (headers < 2) continue;
        }
        const int left = file->size - file->Tell();
        const int take = left < PieceSize ? left : PieceSize;
        if (FeedSync(sync, *file, take > 0 ? take : 0) == 0 && headers < 2) return fail("Vorbis eof");
    }
    if (vorbis_synthesis_init(&dsp, &info) != 0) return fail("vorbis_synthesis_init failed");
    vorbis_block_init(&dsp, &block);
    end = 0;
    fresh = 1;
    return nullptr;
}

void OGG_FILE::Rewind()
{
    if (!file) return;
    // The headers read when the file opened: a failure now means the file
    // changed under a playing stream, which then plays silence.
    if (const char* failure = Start()) Log("OGG_FILE::Rewind, %s; the stream is silent\n", failure);
}

int OGG_FILE::Read(void* destination, int n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    int total = 0;
    // A looping pass that starts and ends inside this call without a single
    // sample would start over forever.
    bool passStarted = false;
    int totalAtPassStart = 0;
    const int channels = format.nChannels;
    const int blockAlign = format.nBlockAlign;
    if (!ready || !file || blockAlign <= 0 || failed) return 0;
    if (fresh && end) return 0;

    enum STEP { PAGE, PACKET, PAGE_USED, DRAIN, MORE_DATA, END_OF_STREAM };
    STEP step = fresh ? PAGE : DRAIN;
    for (;;) {
        switch (step) {
        case PAGE: {
            if (end) {
                step = END_OF_STREAM;
                break;
            }
            fresh = 0;
            const int result = ogg_sync_pageout(&sync, &page);
            if (result == 0) {
                step = MORE_DATA;
            } else if (result < 0) {
                Log("Corrupt or missing data in bitstream; continuing...\n");
            } else {
                ogg_stream_pagein(&stream, &page);
                step = PACKET;
            }
            break;
        }
        case PACKET: {
            const int result = ogg_stream_packetout(&stream, &packet);
            if (result == 0) {
                step = PAGE_USED;
            } else if (result > 0) {
                if (vorbis_synthesis(&block, &packet) == 0) vorbis_synthesis_blockin(&dsp, &block);
                step = DRAIN;
            } // a hole in the packet sequence is skipped
            break;
        }
        case PAGE_USED:
            if (ogg_page_eos(&page)) end = 1;
            step = PAGE;
            break;
        case DRAIN: {
            float** pcm = nullptr;
            int frames = vorbis_synthesis_pcmout(&dsp, &pcm);
            if (frames <= 0) {
                step = PACKET;
                break;
            }
            const int room = n / blockAlign;
            if (frames > room) frames = room;
            if (frames == 0) return total;
            int16_t* samples = reinterpret_cast<int16_t*>(out);
            for (int k = 0; k < channels; ++k) {
                const float* source = pcm[k];
                int16_t* target = samples + k;
                for (int j = 0; j < frames; ++j) target[j * channels] = ToPcm(source[j]);
            }
            const int bytes = frames * blockAlign;
            out += bytes;
            total += bytes;
            n -= bytes;
            vorbis_synthesis_read(&dsp, frames);
            if (n == 0) return total;
            break;
        }
        case MORE_DATA: {
            if (end) {
                step = END_OF_STREAM;
                break;
            }
            const int left = file->size - file->Tell();
            const int take = left < PieceSize ? left : PieceSize;
            if (take <= 0 || FeedSync(sync, *file, take) == 0) {
                end = 1;
                return total;
            }
            step = PAGE;
            break;
        }
        case END_OF_STREAM:
            if (!loop) return total;
            if (passStarted && total == totalAtPassStart) return total;
            Rewind();
            if (failed) return total;
            passStarted = true;
            totalAtPassStart = total;
            step = PAGE;
            break;
        }
    }
}

void OGG_FILE::ClearStates()
{
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_sync_clear(&sync);
    ZeroStates();
    ready = 0;
}

void OGG_FILE::ZeroStates()
{
    std::memset(&sync, 0, sizeof(sync));
    std::memset(&page, 0, sizeof(page));
    std::memset(&stream, 0, sizeof(stream));
    std::memset(&packet, 0, sizeof(packet));
    std::memset(&info, 0, sizeof(info));
    std::memset(&comment, 0, sizeof(comment));
    std::memset(&dsp, 0, sizeof(dsp));
    std::memset(&block, 0, sizeof(block));
}

void OGG_FILE::Close()
{
    if (file) {
        FileSystem.Release(file);
        file = nullptr;
    }
    if (ready) ClearStates();
}
