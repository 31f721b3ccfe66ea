// Our inflate decoder beside libdeflate's (the fastest whole-buffer
// decoder) and zlib's on the same raw DEFLATE streams: 32 MiB of text and
// structured binary (vertex-like records) in alternating 1 MiB pieces, as
// zlib level 6, libdeflate level 12 and zopfli (2 MiB of it: zopfli is
// slow) encode them, and 8 MiB of data that is already compressed (stored
// blocks and short matches only).
#include "core/Inflate.h"
#include "fixtures/RawDeflate.h"

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Strings together words from a fixed vocabulary, ending about one in nine with a newline instead
// of a space and following about one in fifty with a number, so the text has the repeated strings
// and skewed letter counts an encoder feeds on.
Bytes MakeText(size_t size)
{
    static const char* words[] = {"level", "gate", "ball", "roll", "fan", "teleport", "pickup", "the",
                                  "a", "of", "and", "speed", "power", "physics", "time", "attack",
                                  "theme", "bowling", "career", "arcade", "record", "medal"};
    // The standard fixes this generator's output for a given seed, and plain remainders are used
    // instead of library distributions, so the bytes are the same on every run.
    std::mt19937 random(1);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        // The 22 is the length of the word list and has to change with it, or the index runs past
        // the end.
        const char* w = words[random() % 22];
        out.insert(out.end(), w, w + std::strlen(w));
        out.push_back(random() % 9 == 0 ? '\n' : ' ');
        if (random() % 50 == 0) {
            char number[16];
            int n = std::snprintf(number, sizeof(number), "%u ", unsigned(random() % 100000));
            out.insert(out.end(), number, number + n);
        }
    }
    // The loop stops at or just past the size, so the last word or number may be cut short here.
    out.resize(size);
    return out;
}

// Vertex-like records: positions on a smooth surface, normals, colours and
// indices, as model banks hold them.
Bytes MakeBinary(size_t size)
{
    std::mt19937 random(2);
    Bytes out;
    // A record takes 36 bytes (eight floats and a colour), so the last one overshoots by at most
    // 35 and the buffer never reallocates.
    out.reserve(size + 64);
    for (uint32_t i = 0; out.size() < size; ++i) {
        // The first two floats walk a grid 256 wide: record 300 lies at column 44, row 1, giving
        // 22.0 and 0.5.
        float record[8] = {float(i % 256) * 0.5f, float(i / 256) * 0.5f, float((i * 7) % 13) * 0.01f,
                           0.0f, 1.0f, 0.0f, float(i % 17) / 16.0f, float(i % 23) / 22.0f};
        // About a quarter of the records get up to 0.099 of noise, which breaks up otherwise
        // regular matches.
        if (random() % 4 == 0) record[2] += float(random() % 100) * 0.001f;
        uint32_t colour = 0xFF000000u | (random() % 4) * 0x00101010u;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(record);
        out.insert(out.end(), p, p + sizeof(record));
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&colour), reinterpret_cast<uint8_t*>(&colour) + 4);
    }
    out.resize(size);
    return out;
}

Bytes MakeCompressed(size_t size)
{
    std::mt19937 random(3);
    Bytes out(size);
    for (uint8_t& b : out) b = uint8_t(random());
    return out;
}

// What a decoder must produce, and the raw DEFLATE stream it starts from; an empty stream means
// the encoder gave none.
struct CORPUS {
    Bytes data, stream;
};

Bytes Mixed(size_t size)
{
    // A piece is far longer than DEFLATE's 32 KiB window, so beyond its start matches reach only
    // data of its own kind. At 32 MiB in all, each half gives 16 pieces.
    constexpr size_t Piece = size_t(1) << 20;
    const Bytes text = MakeText(size / 2), binary = MakeBinary(size / 2);
    Bytes out;
    out.reserve(size);
    for (size_t at = 0; at < size / 2; at += Piece) {
        out.insert(out.end(), text.begin() + long(at), text.begin() + long(std::min(at + Piece, text.size())));
        out.insert(out.end(), binary.begin() + long(at), binary.begin() + long(std::min(at + Piece, binary.size())));
    }
    return out;
}

Bytes LibdeflateStream(const Bytes& data, int level)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
    // The arguments are evaluated before the resize, so the encoder writes into the full
    // worst-case buffer, which is then cut to the length it returned.
    out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// zopfli's raw DEFLATE stream of the data, from its command-line encoder;
// empty when it is not installed.
Bytes ZopfliStream(const Bytes& data)
{
    static const std::filesystem::path folder = bench_end::ScratchFolder("inflate");
    const std::filesystem::path in = folder / "data", out = folder / "data.deflate";
    // The temporary stream closes at the end of this statement, so the data is on file before the
    // encoder reads it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    const std::string command = "zopfli --deflate --i1 -c '" + in.string() + "' > '" + out.string() + "' 2>/dev/null";
    Bytes stream;
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(out, std::ios::binary);
        stream.assign(std::istreambuf_iterator<char>(file), {});
    }
    // The shell creates the output file even when the command fails, so both are removed either
    // way.
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return stream;
}

// These values are the benchmark arguments and the numbers after the slash in main's pairs, so
// reordering them changes what each ratio compares.
enum STREAM { ZLIB_6, LIBDEFLATE_12, ZOPFLI, INCOMPRESSIBLE, STREAM_COUNT };

// Builds every stream on the first call and keeps them for the program, so all decoders read
// identical bytes and the slow encoding stays outside the timed loops.
const CORPUS& Corpus(int kind)
{
    static const CORPUS* corpora = [] {
        static CORPUS made[STREAM_COUNT];
        const Bytes mixed = Mixed(size_t(32) << 20);
        made[ZLIB_6] = {mixed, fixtures::RawDeflate(mixed, 6)};
        made[LIBDEFLATE_12] = {mixed, LibdeflateStream(mixed, 12)};
        // The first 2 MiB hold one piece of text and one of binary.
        Bytes part(mixed.begin(), mixed.begin() + (2 << 20));
        made[ZOPFLI] = {part, ZopfliStream(part)};
        Bytes random = MakeCompressed(size_t(8) << 20);
        made[INCOMPRESSIBLE] = {random, fixtures::RawDeflate(random, 6)};
        return made;
    }();
    return corpora[kind];
}

// The decoded bytes are checked once, after the timed runs.
template <typename DECODE>
void Decode(benchmark::State& state, DECODE decode)
{
    const CORPUS& corpus = Corpus(int(state.range(0)));
    if (corpus.stream.empty()) {
        state.SkipWithError("no stream (is the encoder installed?)");
        return;
    }
    Bytes out(corpus.data.size());
    for (auto _ : state) {
        if (!decode(corpus.stream, out)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (out != corpus.data) state.SkipWithError("wrong output");
    // Throughput counts decoded bytes, not compressed ones, so rates compare across encoders.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void InflateOurs(benchmark::State& state)
{
    Decode(state, [](const Bytes& stream, Bytes& out) {
        size_t produced = 0;
        return Inflate(stream.data(), stream.size(), out.data(), out.size(), &produced) == INFLATE_OK &&
               produced == out.size();
    });
}

void InflateLibdeflate(benchmark::State& state)
{
    // Allocated once and reused by every iteration, so its setup is not timed.
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    Decode(state, [&](const Bytes& stream, Bytes& out) {
        size_t produced = 0;
        return libdeflate_deflate_decompress(decompressor, stream.data(), stream.size(), out.data(), out.size(),
                                             &produced) == LIBDEFLATE_SUCCESS &&
               produced == out.size();
    });
    libdeflate_free_decompressor(decompressor);
}

void InflateZlib(benchmark::State& state)
{
    Decode(state, [](const Bytes& stream, Bytes& out) {
        z_stream z{};
        // Negative window bits select raw DEFLATE with no zlib header or checksum; 15 gives the
        // full 32 KiB window. Setup and teardown are inside the timed decode here.
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(stream.data());
        z.avail_in = uInt(stream.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        // Input and output are both supplied whole, so a single call must reach the end of the
        // stream; any other result counts as failure.
        const bool ended = inflate(&z, Z_FINISH) == Z_STREAM_END;
        inflateEnd(&z);
        return ended;
    });
}

} // namespace

// 0 zlib-6, 1 libdeflate-12, 2 zopfli, 3 already compressed.
BENCHMARK(InflateOurs)->DenseRange(0, STREAM_COUNT - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateLibdeflate)->DenseRange(0, STREAM_COUNT - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateZlib)->DenseRange(0, STREAM_COUNT - 1)->Unit(benchmark::kMillisecond);

// Sets our decoder against each of the other two on the same stream number; the names must match
// the registered functions and arguments.
int main(int argc, char** argv)
{
    return bench_ratio::Main(argc, argv,
                             {{"InflateOurs/0", "InflateLibdeflate/0"},
                              {"InflateOurs/1", "InflateLibdeflate/1"},
                              {"InflateOurs/2", "InflateLibdeflate/2"},
                              {"InflateOurs/3", "InflateLibdeflate/3"},
                              {"InflateOurs/0", "InflateZlib/0"},
                              {"InflateOurs/1", "InflateZlib/1"},
                              {"InflateOurs/2", "InflateZlib/2"},
                              {"InflateOurs/3", "InflateZlib/3"}});
}
