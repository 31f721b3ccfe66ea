// Our inflate decoder beside zlib's on the same raw DEFLATE streams: text,
// structured binary (vertex-like records) and data that is already
// compressed (stored blocks and short matches only), about 40 MB unpacked.
#include "core/Inflate.h"
#include "fixtures/RawDeflate.h"

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes MakeText(size_t size)
{
    static const char* words[] = {"level", "gate", "ball", "roll", "fan", "teleport", "pickup", "the",
                                  "a", "of", "and", "speed", "power", "physics", "time", "attack",
                                  "theme", "bowling", "career", "arcade", "record", "medal"};
    std::mt19937 random(1);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        const char* w = words[random() % 22];
        out.insert(out.end(), w, w + std::strlen(w));
        out.push_back(random() % 9 == 0 ? '\n' : ' ');
        if (random() % 50 == 0) {
            char number[16];
            int n = std::snprintf(number, sizeof(number), "%u ", unsigned(random() % 100000));
            out.insert(out.end(), number, number + n);
        }
    }
    out.resize(size);
    return out;
}

// Vertex-like records: positions on a smooth surface, normals, colours and
// indices, as model banks hold them.
Bytes MakeBinary(size_t size)
{
    std::mt19937 random(2);
    Bytes out;
    out.reserve(size + 64);
    for (uint32_t i = 0; out.size() < size; ++i) {
        float record[8] = {float(i % 256) * 0.5f, float(i / 256) * 0.5f, float((i * 7) % 13) * 0.01f,
                           0.0f, 1.0f, 0.0f, float(i % 17) / 16.0f, float(i % 23) / 22.0f};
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

struct CORPUS {
    Bytes data, stream;
};

const CORPUS& Corpus(int kind)
{
    static const CORPUS corpora[3] = {
        {MakeText(16 << 20), {}},
        {MakeBinary(16 << 20), {}},
        {MakeCompressed(8 << 20), {}},
    };
    static bool packed = false;
    if (!packed) {
        for (CORPUS& c : const_cast<CORPUS(&)[3]>(corpora)) c.stream = fixtures::RawDeflate(c.data, 6);
        packed = true;
    }
    return corpora[kind];
}

void InflateOurs(benchmark::State& state)
{
    const CORPUS& corpus = Corpus(int(state.range(0)));
    Bytes out(corpus.data.size());
    for (auto _ : state) {
        size_t produced = 0;
        int result = Inflate(corpus.stream.data(), corpus.stream.size(), out.data(), out.size(), &produced);
        if (result != INFLATE_OK || produced != out.size()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    if (std::memcmp(out.data(), corpus.data.data(), out.size()) != 0) state.SkipWithError("wrong output");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void InflateZlib(benchmark::State& state)
{
    const CORPUS& corpus = Corpus(int(state.range(0)));
    Bytes out(corpus.data.size());
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(corpus.stream.data());
        z.avail_in = uInt(corpus.stream.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

} // namespace

// 0 text, 1 binary, 2 already compressed.
BENCHMARK(InflateOurs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateZlib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench_ratio::Main(argc, argv,
                             {{"InflateOurs/0", "InflateZlib/0"},
                              {"InflateOurs/1", "InflateZlib/1"},
                              {"InflateOurs/2", "InflateZlib/2"}});
}
