// Our MP3 decoder and Ogg Vorbis reader beside libmpg123 and libvorbisfile
// on the same files, encoded at start-up from generated signals.
#include "audio/AudioReference.h"
#include "audio/Mp3Decoder.h"
#include "audio/Mp3Stream.h"
#include "audio/OggFile.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <string>
#include <vector>

using namespace audio_reference;

namespace {

class MEMORY_INPUT : public AUDIO_INPUT {
public:
    explicit MEMORY_INPUT(const std::vector<uint8_t>& content) : bytes(content) { size = int(bytes.size()); }
    int Read(void* buffer, int n) override
    {
        const int take = n < size - position ? n : size - position;
        if (take <= 0) return 0;
        std::memcpy(buffer, bytes.data() + position, size_t(take));
        position += take;
        return take;
    }
    void Seek(int offset, int origin) override
    {
        position = origin == 0 ? offset : origin == 1 ? position + offset : size - offset;
        if (position < 0) position = 0;
        if (position > size) position = size;
    }
    int Tell() override { return position; }

    const std::vector<uint8_t>& bytes;
    int position = 0;
};

struct FILES {
    std::vector<uint8_t> mp3;
    std::vector<uint8_t> ogg;
    FILES()
    {
        TEMP_FOLDER folder;
        WriteWav("in.wav", MakeSignal(SIGNAL::Mixed, 2, 44100, 20.0), 2, 44100);
        Run("lame --quiet -t -b 192 in.wav out.mp3");
        Run("oggenc -Q -q 5 -o out.ogg in.wav");
        mp3 = ReadBytes("out.mp3");
        ogg = ReadBytes("out.ogg");
    }
};

const FILES& Files()
{
    static const FILES files;
    return files;
}

void Mp3Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Files().mp3;
    int64_t samples = 0;
    for (auto _ : state) {
        MEMORY_INPUT input(bytes);
        MP3_STREAM stream;
        stream.Open(&input);
        while (!stream.end) {
            stream.DecodeFrame();
            benchmark::DoNotOptimize(stream.pcm->data[0]);
            samples += stream.pcm->size / 2;
            stream.pcm->Rewind();
            stream.ReadHeader();
        }
    }
    state.counters["samples"] = double(samples) / double(state.iterations());
}

void Mp3Libmpg123(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Files().mp3;
    mpg123_init();
    int64_t samples = 0;
    std::vector<unsigned char> out(1 << 16);
    for (auto _ : state) {
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET, 0.0);
        mpg123_format_none(handle);
        mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(handle);
        mpg123_feed(handle, bytes.data(), bytes.size());
        size_t done = 0;
        int result;
        do {
            result = mpg123_read(handle, out.data(), out.size(), &done);
            samples += int64_t(done / 2);
        } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
        mpg123_delete(handle);
    }
    state.counters["samples"] = double(samples) / double(state.iterations());
}

void OggOurs(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Files().ogg;
    std::vector<uint8_t> out(4096);
    int64_t total = 0;
    for (auto _ : state) {
        MEMORY_INPUT input(bytes);
        OGG_FILE ogg;
        ogg.Open(&input);
        int n;
        while ((n = ogg.Read(out.data(), 4096)) > 0) total += n;
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["samples"] = double(total / 2) / double(state.iterations());
}

struct MEMORY_SOURCE {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

size_t ReadMemory(void* target, size_t size, size_t count, void* source)
{
    MEMORY_SOURCE& s = *static_cast<MEMORY_SOURCE*>(source);
    size_t take = size * count;
    if (take > s.bytes->size() - s.position) take = s.bytes->size() - s.position;
    std::memcpy(target, s.bytes->data() + s.position, take);
    s.position += take;
    return size ? take / size : 0;
}

void OggLibvorbisfile(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Files().ogg;
    std::vector<char> out(4096);
    int64_t total = 0;
    for (auto _ : state) {
        MEMORY_SOURCE source = {&bytes, 0};
        OggVorbis_File file;
        const ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr}; // unseekable, like a stream
        ov_open_callbacks(&source, &file, nullptr, 0, callbacks);
        int section = 0;
        long n;
        while ((n = ov_read(&file, out.data(), 4096, 0, 2, 1, &section)) > 0) total += n;
        ov_clear(&file);
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["samples"] = double(total / 2) / double(state.iterations());
}

} // namespace

BENCHMARK(Mp3Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Mp3Libmpg123)->Unit(benchmark::kMillisecond);
BENCHMARK(OggOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(OggLibvorbisfile)->Unit(benchmark::kMillisecond);
