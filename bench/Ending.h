#pragma once
// How a benchmark program ends when it cannot finish (bench/support/
// Ending.cpp, linked into every one): a quit signal (SIGINT, SIGTERM,
// SIGHUP) or an exception nobody caught ends it at once with status 1,
// the ratios it would have printed each said to have none, its child
// process killed and its temporary files removed. A benchmark keeps its
// temporary files in a scratch folder made by ScratchFolder, in the
// temporary folder (TMPDIR, else /tmp); every such folder goes at any end,
// the normal exit included, and nothing else does: a helper that keeps a
// benchmark's files (tests/game/DataTreeGame.h) has its folder made here.
// A quit signal at any moment, during the exit too, ends the run so.
#include <exception>
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace bench_end {

// What stdout gets when the program is ended before its results: the
// ratios it would print, each with none. Empty: nothing.
void SetUnfinishedReport(const std::string& text);

// The child process killed with the program (0: none).
void SetChild(pid_t pid);

// For a child process between its fork and its exec: the quit signals,
// which the program takes on a thread of its own, reach it again.
void UnblockQuitSignals();

// A fresh folder of this run's own, "kestrix-bench-<name>-<pid>-XXXXXX" in
// the temporary folder, open to this user only and removed however the
// program ends. Throws std::runtime_error, with why, when it cannot be made
// (or the program is already ending).
std::filesystem::path ScratchFolder(const std::string& name);

// Removes the scratch folders this run made, and only those.
void RemoveScratch();

// True once the program has begun to end (a quit signal, an exception
// nobody caught): a child that dies now was killed by the ending, which
// speaks for the run.
bool Ending();

// Ends the program now with status 1: the unfinished report on stdout, why
// on the stderr the program started with (said even while a benchmark sends
// its own stderr elsewhere), the child killed, the temporary files removed.
[[noreturn]] void EndNow(const std::string& why);

// Runs step; empty when it returned, else why it failed: a fatal error's
// text or an exception's.
template <typename STEP>
std::string Failure(STEP step)
{
    try {
        step();
    } catch (const char* text) {
        return std::string("fatal error: ") + text;
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
    return "";
}

} // namespace bench_end
