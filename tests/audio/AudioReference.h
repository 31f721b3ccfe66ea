#pragma once
// Helpers for comparing our decoders with outside reference tools: a
// temporary working folder, generated test signals, WAV writing, running
// the encoders and reference decoders, and the PCM comparison.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include "TestEnvironment.h"

namespace audio_reference {

// A fresh folder in the temporary folder (TMPDIR, else /tmp) that becomes
// the working folder for the test's lifetime.
class TEMP_FOLDER {
public:
    TEMP_FOLDER()
    {
        std::error_code noFolder;
        std::string pattern = (std::filesystem::temp_directory_path(noFolder) / "kestrix-audio-XXXXXX").string();
        if (!noFolder && mkdtemp(pattern.data())) path = pattern;
        char previous[4096];
        if (getcwd(previous, sizeof(previous))) oldPath = previous;
        if (chdir(path.c_str()) != 0) path.clear();
    }
    ~TEMP_FOLDER()
    {
        if (!oldPath.empty() && chdir(oldPath.c_str()) != 0) return;
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;

private:
    std::string oldPath;
};

// True when the tool can be run. Under CI a missing tool fails the test;
// elsewhere the test is skipped.
inline bool HaveTool(const char* tool)
{
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

#define REQUIRE_TOOL(tool)                                                      \
    do {                                                                        \
        if (!audio_reference::HaveTool(tool)) {                                 \
            SKIP_OR_FAIL("missing reference tool " << tool);                   \
        }                                                                       \
    } while (0)

inline bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline std::vector<float> ReadFloats(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// Interleaved 16-bit PCM as a canonical 44-byte-header WAV file.
inline void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate)
{
    std::vector<uint8_t> bytes;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put32(36 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(uint32_t(rate));
    put32(uint32_t(rate * channels * 2));
    put16(uint16_t(channels * 2));
    put16(16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    for (int16_t s : samples) put16(uint16_t(s));
    WriteBytes(path, bytes);
}

enum class SIGNAL { Sweep, Tones, Noise, Clicks, Mixed, Silence };

// Interleaved test signals: per channel a little different so that the
// stereo modes have something to code.
inline std::vector<int16_t> MakeSignal(SIGNAL kind, int channels, int rate, double seconds)
{
    const int frames = int(rate * seconds);
    std::vector<int16_t> samples(size_t(frames) * channels);
    uint32_t seed = 12345;
    auto noise = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return (int32_t(seed >> 8) - (1 << 23)) / double(1 << 23);
    };
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        for (int c = 0; c < channels; ++c) {
            double v = 0.0;
            switch (kind) {
            case SIGNAL::Sweep: {
                // 50 Hz up to near Nyquist, exponentially.
                const double f0 = 50.0, f1 = rate * 0.45;
                const double k = std::log(f1 / f0) / seconds;
                v = 0.5 * std::sin(2 * pi * f0 * (std::exp(k * t) - 1.0) / k + c * 0.7);
                break;
            }
            case SIGNAL::Tones:
                v = 0.3 * std::sin(2 * pi * (440.0 + 110 * c) * t) + 0.2 * std::sin(2 * pi * 2637.0 * t) +
                    0.1 * std::sin(2 * pi * 7040.0 * t);
                break;
            case SIGNAL::Noise: v = 0.4 * noise(); break;
            case SIGNAL::Clicks: {
                // Sharp attacks over near-silence every 60 ms force short blocks.
                const int period = rate * 60 / 1000;
                const int phase = (i + c * 37) % period;
                v = phase < 40 ? 0.9 * std::exp(-phase / 8.0) * (phase % 2 ? 1 : -1) : 0.002 * noise();
                break;
            }
            case SIGNAL::Mixed:
                v = 0.25 * std::sin(2 * pi * 330.0 * t) + 0.15 * noise() +
                    ((i % (rate / 5)) < 30 ? 0.6 : 0.0);
                break;
            case SIGNAL::Silence: v = 0.0; break;
            }
            samples[size_t(i) * channels + c] = int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32000.0));
        }
    }
    return samples;
}

// One row of an encoder table: a generated signal and the options the
// encoder is run with.
struct ENCODING {
    const char* name;
    SIGNAL signal;
    int channels;
    int rate;
    double seconds;
    const char* options;
};

// Writes the row's signal to "in.wav" for the encoder.
inline void WriteSignal(const ENCODING& e)
{
    WriteWav("in.wav", MakeSignal(e.signal, e.channels, e.rate, e.seconds), e.channels, e.rate);
}

// Names a parameterised test after its row.
struct ENCODING_NAME {
    template <class INFO>
    std::string operator()(const INFO& info) const { return info.param.name; }
};

struct COMPARISON {
    size_t count = 0;
    double maxDelta = 0.0;
    double rmsDelta = 0.0;
    size_t worstIndex = 0;
};

// Our truncated 16-bit output against 32768 x the float reference.
inline COMPARISON Compare(const int16_t* ours, const float* reference, size_t count)
{
    COMPARISON result;
    result.count = count;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        double expected = reference[i] * 32768.0;
        if (expected > 32767.0) expected = 32767.0;
        if (expected < -32768.0) expected = -32768.0;
        const double delta = std::fabs(ours[i] - expected);
        sum += delta * delta;
        if (delta > result.maxDelta) {
            result.maxDelta = delta;
            result.worstIndex = i;
        }
    }
    result.rmsDelta = count ? std::sqrt(sum / double(count)) : 0.0;
    return result;
}

} // namespace audio_reference
