// A per-user settings file read and repaired as the program starts with it:
// a damaged file beside a clean one of the same size, each the
// installation's file (every game section at its default) followed by lines
// of the player's own. The clean file's lines are whole sections; the
// damaged file's are lines no settings file holds (a control byte, text
// that is neither a header nor an entry, a stray header) with entries
// after them that lost their section. Beside them, files of nothing but
// one shape each, where every section of the installation is missing and
// the repair restores all of its keys: distinct headers, distinct headers
// with a key each, stray headers each followed by a control byte, lines of
// text, entries outside any section, one line the whole size, lines ended
// by CR alone, random bytes. Sizes up to the largest file read
// (LARGEST_SETTINGS_FILE): the time per byte stays the same at every size
// when reading and repairing are linear in the file's size, whatever the
// shape; the ratios compare each shape's time per byte at the larger sizes
// with its time per byte at 64 KiB.
#include "core/Config.h"
#include "game/settings/SettingsKeys.h"
#include "platform/Profile.h"

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string& Installation()
{
    static const std::string text = [] {
        return "[Video Card (Adapter 0)]\nActive=1\nWidth=640\nHeight=480\n[Physics]\nCOR_Low=0.166666\n" +
               SettingsSectionsText(DefaultGameSettingsSections());
    }();
    return text;
}

const fs::path& Folder()
{
    static const fs::path folder = bench_end::ScratchFolder("settings");
    return folder;
}

// The installation's text, then lines made by line(n) for n = 0, 1, ...
// until size bytes, the last of them a comment that fills up to size.
template <typename LINE>
std::string FileOf(size_t size, LINE line)
{
    std::string text = Installation();
    for (size_t n = 0;; ++n) {
        const std::string next = line(n);
        if (text.size() + next.size() + 2 > size) break;
        text += next;
    }
    text += ";" + std::string(size - text.size() - 2, 'x') + "\n";
    return text;
}

std::string Clean(size_t size)
{
    return FileOf(size, [](size_t n) {
        return n % 8 == 0 ? "[Notes " + std::to_string(n) + "]\n" : "Note" + std::to_string(n % 8) + "=kept\n";
    });
}

std::string Damaged(size_t size)
{
    return FileOf(size, [](size_t n) -> std::string {
        switch (n % 4) {
        case 0: return "[x]\n";
        case 1: return "\x01\n";
        case 2: return "x\n";
        default: return "Width=6" + std::to_string(n % 10) + "\n"; // after a damaged line: its header lost
        }
    });
}

// size bytes of piece(n) for n = 0, 1, ...; the last piece is cut where
// the size ends.
template <typename PIECE>
std::string Repeated(size_t size, PIECE piece)
{
    std::string text;
    for (size_t n = 0; text.size() < size; ++n) text += piece(n);
    text.resize(size);
    return text;
}

struct SHAPE {
    const char* name;
    std::string (*make)(size_t size);
};

const SHAPE Shapes[] = {
    {"headers", [](size_t size) { return Repeated(size, [](size_t n) { return "[s" + std::to_string(n) + "]\n"; }); }},
    {"headers_with_key",
     [](size_t size) { return Repeated(size, [](size_t n) { return "[s" + std::to_string(n) + "]\nkey=value\n"; }); }},
    {"junk_pairs", [](size_t size) { return Repeated(size, [](size_t) { return std::string("[x]\n\x01\n"); }); }},
    {"x_lines", [](size_t size) { return Repeated(size, [](size_t) { return std::string("x\n"); }); }},
    {"keys_no_section",
     [](size_t size) { return Repeated(size, [](size_t n) { return "key" + std::to_string(n) + "=\n"; }); }},
    {"one_line", [](size_t size) { return std::string(size - 1, 'x') + "\n"; }},
    {"cr_only",
     [](size_t size) { return Repeated(size, [](size_t n) { return "[s" + std::to_string(n) + "]\rkey=value\r"; }); }},
    {"random_bytes",
     [](size_t size) {
         std::mt19937 random(size);
         std::string text(size, '\0');
         for (char& c : text) c = char(random());
         return text;
     }},
};

// The file written once per size and kind; each pass reads it from disk
// again, repairs it in memory and reads back every key the installation has.
void Repair(benchmark::State& state, const char* kind, std::string (*make)(size_t))
{
    const size_t size = size_t(state.range(0));
    const fs::path install = Folder() / "install.ini";
    const fs::path user = Folder() / (std::string(kind) + std::to_string(size) + ".ini");
    std::ofstream(install, std::ios::binary) << Installation();
    std::ofstream(user, std::ios::binary) << make(size);
    if (fs::file_size(user) != size || size > size_t(platform::LARGEST_SETTINGS_FILE)) {
        state.SkipWithError("the file is not of its size");
        return;
    }
    const std::vector<SETTINGS_SECTION> sections = DefaultGameSettingsSections();
    // What the repair says goes nowhere: one line a pass would bury the
    // figures.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO), quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
    char value[256];
    for (auto _ : state) {
        platform::ForgetPrivateProfiles();
        benchmark::DoNotOptimize(RepairSettingsFile(user.c_str(), install.c_str()));
        for (const SETTINGS_SECTION& section : sections)
            for (const auto& key : section.keys)
                benchmark::DoNotOptimize(platform::FindPrivateProfileString(
                    section.name.c_str(), key.first.c_str(), value, sizeof value, user.c_str()));
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(quiet);
    platform::ForgetPrivateProfiles();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.counters["per_byte"] = benchmark::Counter(double(size), benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
}

void RepairClean(benchmark::State& state) { Repair(state, "clean", Clean); }
void RepairDamaged(benchmark::State& state) { Repair(state, "damaged", Damaged); }

} // namespace

#define SETTINGS_SIZES ->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Arg(platform::LARGEST_SETTINGS_FILE)
BENCHMARK(RepairClean) SETTINGS_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(RepairDamaged) SETTINGS_SIZES->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::vector<bench_ratio::PAIR> pairs = {{"RepairDamaged/65536", "RepairClean/65536"},
                                            {"RepairDamaged/262144", "RepairClean/262144"},
                                            {"RepairDamaged/1048576", "RepairClean/1048576"},
                                            {"RepairDamaged/4194304", "RepairClean/4194304"}};
    // Each shape's time per byte at the larger sizes over its time per byte
    // at 64 KiB: about 1 when its repair is linear in the file's size.
    static std::deque<std::string> names; // the pairs point into it
    for (const SHAPE& shape : Shapes) {
        const std::string name = std::string("Shape/") + shape.name;
        benchmark::RegisterBenchmark(name.c_str(), [&shape](benchmark::State& state) {
            Repair(state, shape.name, shape.make);
        }) SETTINGS_SIZES->Unit(benchmark::kMillisecond);
        const std::string& smallest = names.emplace_back(name + "/65536");
        for (const char* size : {"/262144", "/1048576", "/4194304"})
            pairs.push_back({names.emplace_back(name + size).c_str(), smallest.c_str(), false, "per_byte"});
    }
    return bench_ratio::Main(argc, argv, pairs);
}
