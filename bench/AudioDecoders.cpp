// Our MP3 decoder and Ogg Vorbis reader beside libmpg123 and libvorbisfile
// on the same files, encoded at start-up from generated signals.
#include "audio/AudioReference.h"
#include "audio/Mp3Decoder.h"
#include "audio/Mp3Stream.h"
#include "audio/OggFile.h"
#include "core/FileSystem.h"

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace audio_reference;

namespace {

// The encoded files, and the Ogg file on disk, encoded in a scratch folder
// of this run's own (two runs at once must not write one file), which goes
// however the run ends (bench/Ending.h).
struct FILES {
    std::vector<uint8_t> mp3;
    std::vector<uint8_t> ogg;
    std::string oggPath;
    // The encoders read and write bare file names, so the process steps into the scratch folder
    // for them and steps back before the results are read through paths built from folder.
    FILES()
    {
        namespace fs = std::filesystem;
        const fs::path folder = bench_end::ScratchFolder("decoders");
        const fs::path before = fs::current_path();
        fs::current_path(folder);
        // Twenty seconds of stereo at 44100 Hz come to 882000 sample pairs, or 1764000 samples.
        WriteWav("in.wav", MakeSignal(SIGNAL::Mixed, 2, 44100, 20.0), 2, 44100);
        // With -t, lame writes no info tag frame, so the stream holds audio frames alone.
        Run("lame --quiet -t -b 192 in.wav out.mp3");
        Run("oggenc -Q -q 5 -o out.ogg in.wav");
        fs::current_path(before);
        mp3 = ReadBytes((folder / "out.mp3").string());
        ogg = ReadBytes((folder / "out.ogg").string());
        oggPath = (folder / "out.ogg").string();
        // The error_code overload does not throw: a WAV that cannot be deleted must not stop the
        // benchmark. The Ogg file stays, for the Ogg runs open it again in each iteration.
        std::error_code ignored;
        fs::remove(folder / "in.wav", ignored);
    }
};

const FILES& Files()
{
    // The first call encodes the files and later calls return the same object, so both sides of a
    // pair decode identical data.
    static const FILES files;
    return files;
}

void Mp3Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Files().mp3;
    int64_t samples = 0;
    for (auto _ : state) {
        FILE_HANDLE* file = FileSystem.Open(reinterpret_cast<const char*>(bytes.data()), 73, int(bytes.size()));
        MP3_STREAM stream;
        stream.Open(file);
        // DecodeFrame comes before the loop's first ReadHeader, so the loop relies on Open having
        // brought the stream to its first frame. Each later header is read at the bottom, just
        // before end is tested.
        while (!stream.end) {
            stream.DecodeFrame();
            benchmark::DoNotOptimize(stream.pcm->data[0]);
            // The size counts bytes, two to a sample, with both channels counted: 4608 bytes are
            // 2304 samples. It has to be read before Rewind readies the buffer for the next frame.
            samples += stream.pcm->size / 2;
            stream.pcm->Rewind();
            stream.ReadHeader();
        }
        stream.Close();
        FileSystem.Release(file);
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
        // All output formats are cleared first, so the one set next is the only one the decoder
        // may give. Its samples are 16-bit, which is why done is halved below.
        mpg123_format_none(handle);
        mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(handle);
        // The whole file is fed at once. When it is used up, mpg123_read asks for more input with
        // MPG123_NEED_MORE, and that ends the loop.
        mpg123_feed(handle, bytes.data(), bytes.size());
        size_t done = 0;
        int result;
        do {
            result = mpg123_read(handle, out.data(), out.size(), &done);
            // Added before the result is looked at, since a call may hand over bytes along with a
            // result that ends the loop. A new-format result may bring no bytes and still goes on.
            samples += int64_t(done / 2);
        } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
        mpg123_delete(handle);
    }
    state.counters["samples"] = double(samples) / double(state.iterations());
}

void OggOurs(benchmark::State& state)
{
    std::vector<uint8_t> out(4096);
    int64_t total = 0;
    for (auto _ : state) {
        OGG_FILE ogg;
        ogg.Open(Files().oggPath.c_str()); // from disk, as the game reads it
        // Bytes given by one Read; zero or a negative value ends the loop and is not added to
        // total.
        int n;
        while ((n = ogg.Read(out.data(), 4096)) > 0) total += n;
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["samples"] = double(total / 2) / double(state.iterations());
}

size_t ReadStdio(void* target, size_t size, size_t count, void* source)
{
    return std::fread(target, size, count, static_cast<std::FILE*>(source));
}

void OggLibvorbisfile(benchmark::State& state)
{
    std::vector<char> out(4096);
    int64_t total = 0;
    for (auto _ : state) {
        // From the same disk file through stdio, read straight through as
        // our reader does (no seeking).
        std::FILE* source = std::fopen(Files().oggPath.c_str(), "rb");
        OggVorbis_File file;
        // Without a seek callback libvorbisfile treats the source as a plain stream. Without a
        // close callback ov_clear leaves the FILE open, so it is closed by hand afterwards.
        const ov_callbacks callbacks = {ReadStdio, nullptr, nullptr, nullptr};
        ov_open_callbacks(source, &file, nullptr, 0, callbacks);
        int section = 0;
        // ov_read is asked for little-endian, 16-bit, signed samples and returns bytes, so total
        // is halved for the counter.
        long n;
        while ((n = ov_read(&file, out.data(), 4096, 0, 2, 1, &section)) > 0) total += n;
        ov_clear(&file);
        std::fclose(source);
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["samples"] = double(total / 2) / double(state.iterations());
}

} // namespace

BENCHMARK(Mp3Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Mp3Libmpg123)->Unit(benchmark::kMillisecond);
BENCHMARK(OggOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(OggLibvorbisfile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench_ratio::Main(argc, argv,
                             {{"Mp3Ours", "Mp3Libmpg123"},
                              {"OggOurs", "OggLibvorbisfile"}});
}
