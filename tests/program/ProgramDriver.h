#pragma once
// Runs the built program under the test's X server from an installation of
// the test's own (its per-user and runtime folders beside it), finds its
// window, sends it real key presses with xdotool and reads its pixels back.
#include "GameTestSupport.h"
#include "tests/game/FakeKeyboard.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// After the test headers: the X headers define names (None) that they use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

namespace game_test {

inline std::string Shell(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

// xdotool with a focus change and keys: it gives the window the focus, looks
// until the server says so (a bounded number of times, then it goes on) and
// sends the keys, in milliseconds on a machine of its own and in seconds on
// a busy one. Killed on the way it sends no key, so it is left to finish:
// the bound only ends a call held for ever by an X server that no longer
// answers.
constexpr int XDOTOOL_HANG_SECONDS = 600;
inline std::string Xdotool(const std::string& arguments)
{
    return Shell("timeout " + std::to_string(XDOTOOL_HANG_SECONDS) + " xdotool " + arguments);
}

// ---- Waits on a program that runs on its own ----
// A busy machine slows the program without limit: the test that drives it
// cannot say from the wall clock how far it has got, only from the program's
// own time. A wait ends when what it waits for holds; it fails when
//   - the program has gone on for a bound in its own time and not got there
//     (a program that runs but never gets there is wrong, not slow); the
//     bound is written from the wait's reason, generously;
//   - or the program has stopped: its time stood still for STALL_SECONDS.
// The program's time stands still longest while it ends (its processor
// time moves little then) or loads between two frames: under a second on a
// machine of its own, 3 s on 8 cores at a load of 43. A minute stays clear
// of a machine far busier than that and still ends a stopped run soon.
constexpr int STALL_SECONDS = 60;
// How often a wait looks again: it ends at most this long after what it
// waits for.
constexpr int POLLS_PER_SECOND = 40;
inline void Poll() { std::this_thread::sleep_for(std::chrono::milliseconds(1000 / POLLS_PER_SECOND)); }

// How far a program has got, in 30ths of a second: the frames of a stepped
// run (a 30th of a second of game time each), or else the processor time
// the process has used, which the load of the machine does not stretch.
constexpr long PROGRAM_TIME_PER_SECOND = 30;
struct PROGRAM_TIME {
    std::function<long()> now;
    // What is counted: empty for frames, else what the seconds are of.
    std::string of;
    std::string Said(long amount) const
    {
        if (of.empty()) return std::to_string(amount) + " frames";
        std::ostringstream said;
        said << std::fixed << std::setprecision(1) << double(amount) / PROGRAM_TIME_PER_SECOND << " s of " << of;
        return said.str();
    }
};
// A file of /proc, whole; empty when it cannot be read. A process may go
// between the open and the read (the read then fails with ESRCH), so the
// file is read with the system's calls: a stream's buffer would throw.
inline std::string ProcFile(const std::string& path)
{
    std::string text;
    if (const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); file >= 0) {
        char buffer[1024];
        for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
        ::close(file);
    }
    return text;
}
// The fields of /proc/<pid>/stat from the third (the state) on, each
// numbered as the proc manual numbers them (the third first); empty when
// the process is gone.
inline std::vector<std::string> StatFields(const std::string& pid)
{
    const std::string stat = ProcFile("/proc/" + pid + "/stat");
    // The name (in brackets) may hold spaces: the fields start after it.
    const size_t name = stat.rfind(')');
    std::vector<std::string> fields;
    if (name == std::string::npos) return fields;
    std::istringstream list(stat.substr(name + 1));
    for (std::string field; list >> field;) fields.push_back(field);
    return fields;
}
// The processes that a process's threads started and have not yet waited
// for; empty when it is gone.
inline std::vector<std::string> ChildrenOf(const std::string& pid)
{
    std::vector<std::string> children;
    std::error_code failed;
    std::filesystem::directory_iterator task("/proc/" + pid + "/task", failed);
    for (; !failed && task != std::filesystem::directory_iterator(); task.increment(failed)) {
        std::istringstream list(ProcFile(task->path() / "children"));
        for (std::string child; list >> child;) children.push_back(child);
    }
    return children;
}
// The processor time of a process, all its threads and the processes it
// started (a message box runs in a child of its own, and the program stands
// still while it waits for it), those ended and those still running; it
// stands still (at its last reading, or -1) once the process is gone.
inline PROGRAM_TIME ProcessorTimeOf(pid_t pid)
{
    auto last = std::make_shared<long>(-1);
    return {[pid, last] {
                constexpr size_t STATE = 3, USER = 14, CHILDREN_SYSTEM = 17;
                // The user and system time of a process, and of the
                // children it has waited for, in clock ticks.
                auto ticksOf = [](const std::vector<std::string>& fields) {
                    long ticks = 0;
                    for (size_t number = USER; number <= CHILDREN_SYSTEM && number - STATE < fields.size(); ++number)
                        ticks += std::stol(fields[number - STATE]);
                    return ticks;
                };
                const std::vector<std::string> own = StatFields(std::to_string(pid));
                if (own.empty()) return *last;
                long ticks = ticksOf(own);
                std::vector<std::string> tree = ChildrenOf(std::to_string(pid));
                for (size_t at = 0; at < tree.size(); ++at) {
                    ticks += ticksOf(StatFields(tree[at]));
                    for (std::string& child : ChildrenOf(tree[at])) tree.push_back(std::move(child));
                }
                // A child's time moves into its parent's once it is waited
                // for, and may be read in neither on the way.
                *last = std::max(*last, ticks * PROGRAM_TIME_PER_SECOND / sysconf(_SC_CLK_TCK));
                return *last;
            },
            "processor time"};
}

struct WAITED {
    enum OUTCOME { DONE, BOUND, STOPPED } outcome;
    std::string said; // how far the program got, when not done
};
// Polls until done() holds, the program has gone on for the bound in its
// own time, or its time has stood still for the stall's seconds.
template <typename CHECK>
WAITED Waited(CHECK done, const PROGRAM_TIME& time, long bound, double stallSeconds = STALL_SECONDS)
{
    using CLOCK = std::chrono::steady_clock;
    const CLOCK::time_point begun = CLOCK::now();
    const long first = time.now();
    long last = first;
    CLOCK::time_point moved = begun;
    for (;;) {
        // Read before the check: a program that got past the bound before
        // the check has had its chance to get there.
        const long now = time.now();
        if (now != last) {
            last = now;
            moved = CLOCK::now();
        }
        if (done()) return {WAITED::DONE, ""};
        const double still = std::chrono::duration<double>(CLOCK::now() - moved).count();
        const double waited = std::chrono::duration<double>(CLOCK::now() - begun).count();
        std::ostringstream said;
        said << std::fixed << std::setprecision(1) << time.Said(now - first) << " in " << waited << " s of waiting";
        if (time.of.empty()) said << " (up to frame " << now << ")";
        said << ", no more " << (time.of.empty() ? "frames" : time.of) << " for " << still << " s";
        if (now - first >= bound) return {WAITED::BOUND, "not within " + time.Said(bound) + ": " + said.str()};
        if (still >= stallSeconds) return {WAITED::STOPPED, "the program has stopped: " + said.str()};
        Poll();
    }
}

class ProgramDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        program = fs::path(KESTRIX_BINARY_DIR) / "kestrix";
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        if (!fs::exists(program)) SKIP_OR_FAIL("the program is not built");
        if (Shell("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
        files = std::make_unique<INSTALLATION>("program");
        root = files->root;
        install = files->install();
        // The installation's settings: a window of 800 x 600, a size the
        // virtual screens of the tests do not have, and the shipped physics.
        fs::remove(root / "install" / "KESTRIX.INI");
        fs::copy_file(fs::path(KESTRIX_SOURCE_DIR) / "tests" / "program" / "installation.ini",
                      root / "install" / "KESTRIX.INI");
        // The X libraries keep a buffer of their own for the life of the process.
        std::ofstream(root / "lsan.supp") << "leak:libdbus-1.so\nleak:libX11.so\n";
        // A window not yet mapped answers a read with an error; the
        // default handler would end the test and leave the program running.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay(nullptr);
        if (!display) SKIP_OR_FAIL("cannot open the display");
    }
    void TearDown() override
    {
        // A run a failed check left behind would hold the test's output open.
        for (pid_t pid : started)
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        if (display) XCloseDisplay(display);
        files.reset();
    }

    // The window's pixels inside the rectangle (in 640 × 480 layout units),
    // null while the window cannot be read; the caller destroys the image.
    XImage* Grab(const std::string& window, float x0, float y0, float x1, float y1)
    {
        Window id = Window(std::stoul(window));
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable) return nullptr;
        int left = int(x0 * attributes.width / 640), right = int(x1 * attributes.width / 640);
        int top = int(y0 * attributes.height / 480), bottom = int(y1 * attributes.height / 480);
        return XGetImage(display, id, left, top, unsigned(right - left), unsigned(bottom - top), AllPlanes, ZPixmap);
    }
    static bool IsTextWhite(int r, int g, int b) { return r > 0xF0 && g > 0xF0 && b > 0xF0; }
    // Whether any pixel inside the rectangle passes test (r, g, b), or with
    // every, whether all of them do.
    template <typename TEST>
    bool PixelsIn(const std::string& window, float x0, float y0, float x1, float y1, bool every, TEST test)
    {
        XImage* image = Grab(window, x0, y0, x1, y1);
        if (!image) return false;
        bool decided = false;
        for (int y = 0; y < image->height && !decided; ++y)
            for (int x = 0; x < image->width && !decided; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                decided = test(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)) != every;
            }
        XDestroyImage(image);
        return decided != every;
    }
    // Which pixels inside the rectangle are text-white, row by row; empty
    // while the window cannot be read.
    std::vector<bool> WhiteMask(const std::string& window, float x0, float y0, float x1, float y1)
    {
        std::vector<bool> mask;
        XImage* image = Grab(window, x0, y0, x1, y1);
        if (!image) return mask;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                mask.push_back(IsTextWhite(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)));
            }
        XDestroyImage(image);
        return mask;
    }
    // Whether the window shows a text-white pixel inside the rectangle.
    bool ShowsWhiteIn(const std::string& window, float x0, float y0, float x1, float y1)
    {
        return PixelsIn(window, x0, y0, x1, y1, false, IsTextWhite);
    }
    // Whether every pixel inside the rectangle shows the in-game menus' dark
    // red tint (three quarters of 0x6F091A over whatever lies beneath).
    bool IsTinted(const std::string& window, float x0, float y0, float x1, float y1)
    {
        return PixelsIn(window, x0, y0, x1, y1, true,
                        [](int r, int g, int b) { return r >= 80 && r <= 150 && g <= 72 && b <= 86; });
    }
    void Dump(const std::string& window, const char* file)
    {
        Window id = Window(std::stoul(window));
        XWindowAttributes at;
        XGetWindowAttributes(display, id, &at);
        XImage* image = XGetImage(display, id, 0, 0, unsigned(at.width), unsigned(at.height), AllPlanes, ZPixmap);
        if (!image) return;
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << at.width << " " << at.height << "\n255\n";
        for (int y = 0; y < at.height; ++y)
            for (int x = 0; x < at.width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                out.put(char((p >> 16) & 0xFF)).put(char((p >> 8) & 0xFF)).put(char(p & 0xFF));
            }
        XDestroyImage(image);
    }
    bool ShowsTextBetween(const std::string& window, float y0, float y1)
    {
        return ShowsWhiteIn(window, 0, y0, 640, y1);
    }
    // ---- Waits on the program: counted in its own time ----
    // With stepped set before Start, the program's clocks move on a 30th of
    // a second a frame and it reports its frames and the keys it takes (see
    // core/SteppedFrames.h). Otherwise its own time is the processor time it
    // has used, counted in the same 30ths of a second (see Waited).
    struct FRAME_REPORT {
        long frames = 0; // frames ended so far
        int downs = 0;   // key presses taken
        int ups = 0;     // key releases taken
        int holds = 0;   // holds the frames stand still in
    };
    // What the program has reported so far.
    const FRAME_REPORT& Reported()
    {
        std::ifstream in(root / "frames.txt", std::ios::binary);
        in.seekg(std::streamoff(reportRead));
        std::string line;
        // Only whole lines: the program may be writing the last one.
        while (std::getline(in, line) && !in.eof()) {
            reportRead += line.size() + 1;
            if (line.rfind("frame ", 0) == 0) report.frames = std::stol(line.substr(6));
            else if (line.rfind("down ", 0) == 0) ++report.downs;
            else if (line.rfind("up ", 0) == 0) ++report.ups;
            else if (line == "held") ++report.holds;
        }
        return report;
    }
    // The last program started: its frames in a stepped run, else its
    // processor time.
    PROGRAM_TIME TimeOfProgram()
    {
        if (stepped) return {[this] { return Reported().frames; }, ""};
        return ProcessorTimeOf(started.empty() ? 0 : started.back());
    }
    // Until shown() holds, within the bound in the program's time (in
    // frames, a 30th of a second of game time each). Once a wait has found
    // the program stopped, every later wait on it fails at once: a test
    // that presses on, or tries again, would only wait out the stall again.
    template <typename CHECK>
    ::testing::AssertionResult WaitUntil(CHECK shown, long frames, const std::string& what)
    {
        return WaitOn(shown, TimeOfProgram(), frames, what);
    }
    template <typename CHECK>
    ::testing::AssertionResult WaitOn(CHECK shown, const PROGRAM_TIME& time, long bound, const std::string& what)
    {
        if (!stopped.empty()) return ::testing::AssertionFailure() << what << ": " << stopped;
        const WAITED waited = Waited(shown, time, bound, stallSeconds);
        if (waited.outcome == WAITED::STOPPED)
            stopped = "the program had stopped before, awaiting " + what + ": " + waited.said;
        if (waited.outcome == WAITED::DONE) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << ": " << waited.said;
    }
    // From the start to the first screen with text (or to the menus again
    // after a level): the publisher's splash, then the menus' loader, which
    // ends a frame for each thing it loads; about 340 frames, or when not
    // stepped up to 9 s of processor time. Many times over.
    static constexpr long START_FRAMES = 1200;
    // Until the program has ended the frames given after the last one it
    // reported.
    ::testing::AssertionResult WaitFrames(long frames)
    {
        const long until = Reported().frames + frames;
        return WaitUntil([&] { return Reported().frames >= until; }, frames,
                         "frame " + std::to_string(until));
    }
    // A key press reaches the program's keyboard in the first frame that
    // looks for events after the X server has passed it on; on a busy
    // machine the server may take its time while the program draws on.
    // Ten seconds of game time for that is many times what it takes.
    static constexpr long KEY_TAKEN_FRAMES = 300;
    // Each key of the list (separated by spaces) pressed and released, the
    // next only once the program has taken the release of the last, so that
    // no two presses fall into one frame; fails when a key was not taken.
    ::testing::AssertionResult Tap(const std::string& window, const std::string& keys)
    {
        std::istringstream list(keys);
        for (std::string key; list >> key;) {
            const int downs = Reported().downs;
            Xdotool("windowfocus --sync " + window + " key " + key);
            const ::testing::AssertionResult taken =
                WaitUntil([&] { return Reported().downs > downs && Reported().ups >= Reported().downs; },
                          KEY_TAKEN_FRAMES, "the key " + key + " taken");
            if (!taken) return taken;
        }
        return ::testing::AssertionSuccess();
    }
    // A key held for frames (see HoldInTurn).
    struct HELD_KEY {
        const char* key;
        long frames;
    };
    // The keys in turn, each held down from the frame that takes it for the
    // frames given after it, however long the machine takes to draw them.
    // The program stands still at the last of a key's frames while the test
    // lets that key go and puts the next one down, the X server having
    // passed both on before the program goes on: it takes them together in
    // its next frame, so no frame of the program's own passes between two
    // keys and the same keys take it to the same place on any machine.
    ::testing::AssertionResult HoldInTurn(const std::string& window, const std::vector<HELD_KEY>& keys)
    {
        if (keys.empty()) return ::testing::AssertionSuccess();
        FAKE_KEYBOARD keyboard;
        auto send = [&](const char* key, bool down) {
            if (!keyboard.Send(key, down))
                Xdotool("windowfocus --sync " + window + (down ? " keydown " : " keyup ") + key);
        };
        FRAME_REPORT before = Reported();
        Control("hold " + std::to_string(keys[0].frames));
        Xdotool("windowfocus --sync " + window);
        send(keys[0].key, true);
        for (size_t i = 0; i < keys.size(); ++i) {
            const ::testing::AssertionResult held =
                WaitUntil([&] { return Reported().holds > before.holds; }, KEY_TAKEN_FRAMES + keys[i].frames,
                          std::string("the key ") + keys[i].key + " held");
            send(keys[i].key, false);
            if (!held) {
                Control("go");
                return held;
            }
            before = Reported();
            if (i + 1 == keys.size()) {
                Control("go");
                break;
            }
            send(keys[i + 1].key, true);
            Control("go " + std::to_string(keys[i + 1].frames));
        }
        return WaitUntil([&] { return Reported().ups >= Reported().downs; }, KEY_TAKEN_FRAMES,
                         std::string("the key ") + keys.back().key + " let go");
    }
    ::testing::AssertionResult HoldFor(const std::string& window, const char* key, long frames)
    {
        return HoldInTurn(window, {{key, frames}});
    }
    // A command to the program's control file, numbered after the last and
    // put in place whole.
    void Control(const std::string& command)
    {
        const std::filesystem::path file = root / "control.txt", next = root / "control.new";
        std::ofstream(next) << ++commands << " " << command << "\n";
        std::filesystem::rename(next, file);
    }

    // The keys one after another, milliseconds apart. Two presses of one key
    // within one of the program's frames count as one.
    void Key(const std::string& window, const char* key, int milliseconds = 100)
    {
        Xdotool("windowfocus --sync " + window + " key --delay " + std::to_string(milliseconds) + " " + key);
    }
    std::string Settings() { return INSTALLATION::Read(files->userSettings()); }

    // The bytes of the sound output written so far (see heard).
    uintmax_t HeardSoFar() const
    {
        std::error_code failed;
        const uintmax_t size = std::filesystem::file_size(heard, failed);
        return failed ? 0 : size;
    }
    // The loudest sample the output wrote between two of its sizes (16-bit
    // samples, written at the pace they are played).
    int LoudestHeard(uintmax_t from, uintmax_t to) const
    {
        std::ifstream in(heard, std::ios::binary);
        in.seekg(std::streamoff(from & ~uintmax_t(1)));
        int loudest = 0;
        int16_t sample = 0;
        for (uintmax_t at = from & ~uintmax_t(1); at + 2 <= to && in.read(reinterpret_cast<char*>(&sample), 2); at += 2)
            loudest = std::max(loudest, std::abs(int(sample)));
        return loudest;
    }

    // timed: with the start-up time switch on, stderr to "stderr.txt".
    // attended: boxes are shown on the display, as for a player.
    pid_t Start(bool timed = false, bool attended = false)
    {
        // A new run writes a new report and takes no command of the last.
        std::filesystem::remove(root / "frames.txt");
        std::filesystem::remove(root / "control.txt");
        report = FRAME_REPORT();
        reportRead = 0;
        stopped.clear();
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            if (timed) {
                setenv("KESTRIX_STARTUP_TIME", "1", 1);
                if (!std::freopen((root / "stderr.txt").c_str(), "w", stderr)) _exit(102);
            }
            if (chdir(install.c_str()) != 0) _exit(100);
            setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
            setenv("SDL_AUDIODRIVER", heard.empty() ? "dummy" : "disk", 1);
            if (!heard.empty()) setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
            if (stepped) {
                setenv("KESTRIX_FRAME_REPORT", (root / "frames.txt").c_str(), 1);
                setenv("KESTRIX_FRAME_CONTROL", (root / "control.txt").c_str(), 1);
            }
            if (attended) unsetenv("KESTRIX_HEADLESS");
            else setenv("KESTRIX_HEADLESS", "1", 1);
            if (withoutDisplay) {
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
            }
            if (!videoDriver.empty()) setenv("SDL_VIDEODRIVER", videoDriver.c_str(), 1);
            if (withoutTestSuppressions) unsetenv("LSAN_OPTIONS");
            else setenv("LSAN_OPTIONS", ("suppressions=" + (root / "lsan.supp").string()).c_str(), 1);
            setenv("ASAN_OPTIONS", KESTRIX_TEST_ASAN_OPTIONS, 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(101);
        }
        started.push_back(pid);
        return pid;
    }

    // What a window manager sends for the close box or Alt+F4.
    void AskToClose(const std::string& window)
    {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = Window(std::stoul(window));
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, close.xclient.window, False, NoEventMask, &close);
        XFlush(display);
    }

    // The window opens among the program's first steps, after the
    // sanitizers' and the libraries' start: many times what they take.
    static constexpr long WINDOW_PROCESSOR_SECONDS = 20;
    // The program's window, empty when it opened none (a failure of the test).
    std::string WindowOf(pid_t pid)
    {
        std::string found;
        const ::testing::AssertionResult opened = WaitOn(
            [&] {
                found = Shell("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1");
                return !found.empty();
            },
            ProcessorTimeOf(pid), WINDOW_PROCESSOR_SECONDS * PROGRAM_TIME_PER_SECOND, "the program's window");
        if (!opened) ADD_FAILURE() << opened.message();
        return found.substr(0, found.find('\n'));
    }

    // The exit code, or -1 when the process did not end within so many
    // seconds of its processor time, or stopped on the way (it is killed,
    // and the reason is a failure of the test).
    int WaitFor(pid_t pid, int processorSeconds)
    {
        int status = 0;
        const ::testing::AssertionResult ended =
            WaitOn([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ProcessorTimeOf(pid),
                   processorSeconds * PROGRAM_TIME_PER_SECOND, "the end of process " + std::to_string(pid));
        if (ended) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        ADD_FAILURE() << ended.message();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    // Where the program starts: the test's own installation, or a tree
    // such as the generated one.
    std::filesystem::path program, root, install;
    // Set before Start: the program's sound output goes to this file
    // (empty: to no output at all).
    std::filesystem::path heard;
    // Set before Start: the run's frames are stepped (see Reported).
    bool stepped = false;
    // Set before Start: the program finds no display to open.
    bool withoutDisplay = false;
    // Set before Start: SDL's video driver (empty: SDL chooses).
    std::string videoDriver;
    // Set before Start: the leak check at the program's end takes none of
    // the test's suppressions, only what the program's own build gives it.
    bool withoutTestSuppressions = false;
    // How long the program's time may stand still before a wait takes it
    // as stopped (the test of the waits themselves shortens it).
    double stallSeconds = STALL_SECONDS;
    std::unique_ptr<INSTALLATION> files;
    Display* display = nullptr;
    std::vector<pid_t> started;

private:
    FRAME_REPORT report;
    uintmax_t reportRead = 0; // bytes of the report taken into report
    int commands = 0;         // the number of the last control command
    std::string stopped;      // how a wait found the program stopped
};

} // namespace game_test
