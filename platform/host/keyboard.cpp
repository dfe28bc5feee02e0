#include "platform/host/keyboard.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool g_prepared;
int g_fd = -1;
termios g_saved;
volatile std::sig_atomic_t g_changed;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int sig)
{
    RestoreKeyboard();
    // Let the default action end the process, so that the parent sees the
    // real cause of death.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void Prepare(int fd)
{
    g_prepared = true;
    if (!isatty(fd) || tcgetattr(fd, &g_saved) != 0)
        return;
    termios raw = g_saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_fd = fd;
    for (int sig : kSignals)
        std::signal(sig, OnSignal);
    std::atexit(RestoreKeyboard);
    if (tcsetattr(fd, TCSANOW, &raw) == 0)
        g_changed = 1;
}

} // namespace

void RestoreKeyboard()
{
    if (g_changed) {
        tcsetattr(g_fd, TCSANOW, &g_saved);
        g_changed = 0;
    }
}

bool KeyWaitingOn(int fd)
{
    if (!g_prepared)
        Prepare(fd);
    pollfd p{fd, POLLIN, 0};
    // Readable data, end of file, a hang-up or a closed descriptor all end
    // the live test; only "nothing yet" keeps it going.
    const int r = poll(&p, 1, 0);
    return r > 0 || (r < 0 && errno != EINTR);
}

bool StdinKeyWaiting()
{
    return KeyWaitingOn(STDIN_FILENO);
}
