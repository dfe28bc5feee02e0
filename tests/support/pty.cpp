/*
 * Opens a terminal pair: the test types and reads at the master, and a program under test can be
 * given the slave. Settings and Unread ask the slave, so they show what a program left there. Both
 * waits measure their limit on the steady clock, which a change of the system's time does not
 * move.
 */
#include "tests/support/pty.h"

#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

Pty::Pty()
{
    termios t{};
    cfmakeraw(&t);
    // Raw mode also turned off the newline translations, so output arrives byte for byte; only
    // line editing, echo and signal keys come back.
    t.c_lflag |= ICANON | ECHO | ISIG;
    opened = openpty(&master, &slave, nullptr, &t, nullptr) == 0;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty()
{
    close(master);
    close(slave);
}

tcflag_t Pty::LocalFlags() const
{
    return Settings().c_lflag;
}

termios Pty::Settings() const
{
    termios t{};
    tcgetattr(slave, &t);
    return t;
}

int Pty::Unread() const
{
    int waiting = 0;
    ioctl(slave, FIONREAD, &waiting);
    return waiting;
}

bool SameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string ReadUntil(int fd, const std::string& want, std::chrono::milliseconds limit)
{
    std::string got;
    const auto end = Clock::now() + limit;
    while (got.find(want) == std::string::npos && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Short polls let the time limit be checked while nothing arrives.
        if (poll(&p, 1, 20) == 1) {
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    // What came is returned on a timeout too, so the caller must look for want itself.
    return got;
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!ready()) {
        // Tested after ready, so even a limit of 0 tries it once.
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
