// DXT1 decoding of a 1024 × 1024 level: ours beside libsquish's
// DecompressImage, in megapixels per second.
#include "render/Dxtc.h"

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <random>
#include <vector>

namespace {

// A multiple of four, so the level divides into whole 4 × 4 blocks: 256 × 256 of them at 8 bytes
// each, 524288 bytes in all.
constexpr int SIDE = 1024;

const std::vector<uint8_t>& Blocks()
{
    static const std::vector<uint8_t> blocks = [] {
        // The fixed seed makes the same picture, and so the same blocks, in every run.
        std::mt19937 random(7);
        std::vector<uint8_t> rgba(size_t(SIDE) * SIDE * 4);
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x) {
                uint8_t* p = &rgba[(size_t(y) * SIDE + x) * 4];
                // Red and green are ramps that wrap every 256 texels, and blue is noise from 0 to
                // 63. About one texel in sixteen gets alpha 0, so blocks with DXT1's transparent
                // colour are decoded too.
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(random() & 63), p[3] = random() % 16 ? 255 : 0;
            }
        std::vector<uint8_t> out(size_t(squish::GetStorageRequirements(SIDE, SIDE, squish::kDxt1)));
        squish::CompressImage(rgba.data(), SIDE, SIDE, out.data(), squish::kDxt1 | squish::kColourRangeFit);
        return out;
    }();
    return blocks;
}

void Rate(benchmark::State& state)
{
    // kIsRate divides the total by the elapsed time. One iteration counts as 1.048576 megapixels.
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * SIDE * SIDE / 1e6,
                                                benchmark::Counter::kIsRate);
}

void Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = Blocks();
    std::vector<uint8_t> output(size_t(SIDE) * SIDE * 4);
    for (auto _ : state) {
        // The last argument is the row pitch, 4096 bytes with no padding, which is the layout
        // libsquish writes as well.
        DecodeDXT1Blocks(blocks.data(), SIDE, SIDE, output.data(), SIDE * 4);
        benchmark::DoNotOptimize(output.data());
    }
    Rate(state);
}

void Libsquish(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = Blocks();
    std::vector<uint8_t> output(size_t(SIDE) * SIDE * 4);
    for (auto _ : state) {
        squish::DecompressImage(output.data(), SIDE, SIDE, blocks.data(), squish::kDxt1);
        benchmark::DoNotOptimize(output.data());
    }
    Rate(state);
}

BENCHMARK(Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Libsquish)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_ratio::Main(argc, argv,
                             {{"Ours", "Libsquish"}});
}
