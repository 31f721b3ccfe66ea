#include "audio/Sample.h"

#include "audio/Mp3Stream.h"
#include "audio/OggFile.h"
#include "audio/WavFile.h"
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "core/Timer.h"
#include "platform/DiskPath.h"
#include "platform/RegularFile.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

constexpr int ReadBinary = 9; // FILE_SYSTEM::Open mode: read, no text translation

} // namespace

std::string SAMPLE::LoadPlayable(const char* path)
{
    const char* extension = GetFileExtension(path);
    std::unique_ptr<AUDIO_FILE> opening;
    if (strcasecmp(extension, ".wav") == 0) opening = std::make_unique<WAV_FILE>();
    else if (strcasecmp(extension, ".ogg") == 0) opening = std::make_unique<OGG_FILE>();
    else FatalError("SAMPLE::LoadPlayable(\"%s\") - Only WAVE and Ogg files stream", path);
    opening->streamed = true;
    std::string fault = opening->OpenPlayable(path);
    if (fault.empty()) fault = FormatFault(path, opening->format);
    if (!fault.empty()) return fault;
    delete reader;
    reader = opening.release();
    dataSize = SAMPLE_NO_DATA;
    format = reader->format;
    return "";
}

void SAMPLE::LoadOgg(const char* path, bool keep)
{
    LoadThroughReader(new OGG_FILE, path, keep);
}

// MP3 sounds are decoded whole, one frame at a time; they keep no reader and
// cannot stream.
void SAMPLE::LoadMp3(const char* path, bool keep)
{
    FILE_HANDLE* file = FileSystem.Open(path, ReadBinary, 0);
    if (!file) return;
    MP3_STREAM stream;
    stream.Open(file);
    TIMER timer;
    timer.Reset();

    if (keep) {
        Free(data);
        data = nullptr;
        int size = 0;
        while (!stream.end) {
            stream.DecodeFrame();
            const int frameBytes = stream.pcm->size;
            if (size > INT_MAX - frameBytes) FatalError("Realloc, Out of memory\n");
            data = static_cast<uint8_t*>(Realloc(data, size + frameBytes));
            std::memcpy(data + size, stream.pcm->data, size_t(frameBytes));
            size += frameBytes;
            stream.pcm->Rewind();
            stream.ReadHeader();
        }
        dataSize = size;
        format = {};
        format.wFormatTag = 1; // PCM
        format.nChannels = uint16_t(stream.Channels());
        format.nSamplesPerSec = uint32_t(stream.header->sampleRate);
        format.wBitsPerSample = 16;
        format.nBlockAlign = uint16_t(format.nChannels * 2);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        format.cbSize = 0;
    }

    // A report only: a name that is not a regular file to write (a FIFO,
    // a device) is refused at once, and the report left out.
    std::string refused;
    if (std::FILE* report = platform::OpenRegularStreamToWrite(platform::ResolveDiskPath("Timer.txt"), refused)) {
        std::fprintf(report, "Time %f\n", double(timer.GetElapsed()));
        std::fclose(report);
    }
    stream.Close();
    FileSystem.Release(file);
}
