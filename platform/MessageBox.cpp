#include "platform/MessageBox.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

namespace {

// The window system's box runs in a child process of its own, and the
// calling thread waits for it. While a box is up, its child writes its
// process id here, so that a request to end can take the box down.
std::atomic<int> BoxChildPipe{-1};
int BoxChildRead = -1;
volatile sig_atomic_t BoxInterrupted = 0;

void InBoxChild()
{
    // Whoever ends the program ends its box with it, even kill -9.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int pipe = BoxChildPipe.load();
    if (pipe < 0) return;
    const pid_t self = getpid();
    if (write(pipe, &self, sizeof self) != ssize_t(sizeof self)) {} // the parent then cannot end it early
}

// SIGTERM, SIGINT or SIGHUP while the box is up: the box goes, and the
// caller learns that the program was asked to end.
void OnSignalDuringBox(int)
{
    const int saved = errno;
    BoxInterrupted = 1;
    pid_t child;
    while (BoxChildRead >= 0 && read(BoxChildRead, &child, sizeof child) == ssize_t(sizeof child)) kill(child, SIGKILL);
    errno = saved;
}

constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

BOX_END ShowBox(const std::string& title, const std::string& text)
{
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, InBoxChild); });
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
    BoxChildRead = fds[0];
    BoxChildPipe.store(fds[1]);
    BoxInterrupted = 0;
    struct sigaction during {}, before[3];
    during.sa_handler = OnSignalDuringBox;
    sigemptyset(&during.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(ENDING_SIGNALS[i], &during, &before[i]);

    const bool shown =
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) == 0;

    for (int i = 0; i < 3; ++i) sigaction(ENDING_SIGNALS[i], &before[i], nullptr);
    BoxChildPipe.store(-1);
    BoxChildRead = -1;
    if (fds[0] >= 0) {
        close(fds[0]);
        close(fds[1]);
    }
    if (BoxInterrupted) return BOX_INTERRUPTED;
    return shown ? BOX_ANSWERED : BOX_NOT_SHOWN;
}

} // namespace

bool IsHeadless()
{
    const char* headless = std::getenv("KESTRIX_HEADLESS");
    return headless && *headless && *headless != '0';
}

bool IsUnattended()
{
    return IsHeadless() || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"));
}

BOX_END ShowMessageBox(const std::string& title, const std::string& text, bool alsoOnStderr)
{
    if (alsoOnStderr) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
    }
    BOX_END end = IsUnattended() ? BOX_NOT_SHOWN : ShowBox(title, text);
    if (end == BOX_NOT_SHOWN && !alsoOnStderr) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
    }
    return end;
}

} // namespace platform
