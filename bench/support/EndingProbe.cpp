// A stand-in for a benchmark program, for the tests of the benchmarks'
// ending (tests/bench/EndingTest.cpp). It makes a scratch folder as a
// benchmark does (named by its argument, if any), with no one to catch a
// failure, and leaves a report for an ending to print; it says its process
// id and the folder on one line of stdout, then waits for a line on stdin:
// "exit" returns from main; "exit with a signal" does too, and a quit
// signal then comes late in the exit, after the program's static objects
// are destroyed. A quit signal while it waits ends it as it ends any
// benchmark.
#include "bench/Ending.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

// The ending exits the process well within this; a probe still here after
// it returns, and its status 0 shows the signal was never taken.
constexpr unsigned ENDING_WAIT_SECONDS = 30;
// Long enough to be kept on the heap, where a destroyed string's text is
// freed memory.
constexpr size_t REPORT_LENGTH = 200;

bool SignalInExit = false; // trivially destroyed: still readable at the very end

void SignalLateInExit()
{
    if (!SignalInExit) return;
    ::kill(::getpid(), SIGTERM);
    ::sleep(ENDING_WAIT_SECONDS);
}

// Registered before any static object of the program is made, so that it
// runs after every one of them has been destroyed.
__attribute__((constructor(101))) void RegisterFirst()
{
    std::atexit(SignalLateInExit);
}

} // namespace

int main(int argc, char** argv)
{
    // Its scratch folder's name, "probe" unless the command line gives one.
    const std::filesystem::path folder = bench_end::ScratchFolder(argc > 1 ? argv[1] : "probe");
    std::ofstream(folder / "results.txt") << "a benchmark's file\n";
    bench_end::SetUnfinishedReport(std::string(REPORT_LENGTH, 'r') + "\n");
    std::printf("%d %s\n", int(::getpid()), folder.c_str());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    SignalInExit = line == "exit with a signal";
    return 0;
}
