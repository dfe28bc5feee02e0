#include "bench/live.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(60);

// The demo's hardware with the joystick moving by key-test count, so that
// the scenario's `key` ends the run after exactly `passes` passes.  The
// demo itself moves it by the clock and waits for the real keyboard.
std::string WriteMachine(long passes)
{
    const std::string path = TempPath("passes.scn");
    std::ofstream(path) << "lpt 1 0x378\n"
                           "lpt 2 0x278\n"
                           "lpt 4 ebda\n"
                           "port 0x378 bidirectional\n"
                           "joystick 0x378 buttons=4\n"
                           "port 0x278 standard\n"
                           "printer 0x278\n"
                        // Three moments apart even when there are no passes.
                        << "at " << passes / 4 + 1 << " up fire_1\n"
                        << "at " << passes / 2 + 2 << " down right fire_2 fire_3\n"
                        << "at " << passes * 3 / 4 + 3 << " left fire_4\n"
                        << "key " << passes + 1 << "\n";
    return path;
}

// Appends whatever fd holds now, without blocking.  False once fd reports
// end of file or an error (EIO once the child has closed the terminal).
bool Drain(int fd, std::string* out)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out->append(buf, static_cast<std::size_t>(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

// The child's own peak resident set so far; 0 once it has ended, or while
// it is still the copy of this process that fork() made, named as this one
// is until exec().  ru_maxrss would not do: it counts that copy too.
long PeakRssKib(pid_t pid)
{
    static const std::string self = [] {
        std::string name;
        std::getline(std::ifstream("/proc/self/comm"), name);
        return name;
    }();
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key, name;
    if (!(in >> key >> name) || key != "Name:" || name == self)
        return 0;
    while (in >> key) {
        if (key == "VmHWM:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
    }
    return 0;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

const char* SubjectName(Subject who)
{
    return who == Subject::kProgram ? "lptpad" : "reference loop";
}

const char* SinkName(Sink sink)
{
    switch (sink) {
    case Sink::kNull:
        return "/dev/null";
    case Sink::kFile:
        return "a file";
    case Sink::kPty:
        return "a pseudo-terminal";
    }
    return "?";
}

Usage RunPasses(Subject who, Sink sink, long passes)
{
    Usage u;
    const std::string file = TempPath("passes.out");
    std::string scn;
    int master = -1, out = -1;
    if (sink == Sink::kPty) {
        termios raw{};
        cfmakeraw(&raw); // every byte as written, so status lines can be counted
        if (openpty(&master, &out, nullptr, &raw, nullptr) != 0) {
            u.error = std::string("openpty: ") + std::strerror(errno);
            return u;
        }
        fcntl(master, F_SETFL, O_NONBLOCK);
        fcntl(master, F_SETFD, FD_CLOEXEC);
    } else {
        out = open(sink == Sink::kNull ? "/dev/null" : file.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid;
    if (who == Subject::kProgram) {
        scn = WriteMachine(passes);
        pid = SpawnProgram(LPTPAD_PROGRAM, {"1"}, {"LPTPAD_SIM=" + scn}, in, out);
    } else {
        pid = SpawnProgram(LPTPAD_REFERENCE_LOOP, {std::to_string(passes)}, {}, in, out);
    }
    close(in);
    close(out);

    // The terminal is kept drained, or the child would block on it.
    std::string shown;
    int status = 0;
    rusage usage{};
    bool killed = false;
    const auto deadline = Clock::now() + kTimeout;
    for (;;) {
        u.max_rss_kib = std::max(u.max_rss_kib, PeakRssKib(pid));
        if (master >= 0) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 1) > 0)
                Drain(master, &shown);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const pid_t r = wait4(pid, &status, WNOHANG, &usage);
        if (r == pid || (r < 0 && errno != EINTR))
            break;
        if (!killed && Clock::now() > deadline) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    if (master >= 0) {
        Drain(master, &shown);
        close(master);
    }
    if (!scn.empty())
        unlink(scn.c_str());
    unlink(file.c_str());

    const std::string name = std::string(SubjectName(who)) + " on " + SinkName(sink) + ", " +
                             std::to_string(passes) + " passes";
    if (killed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        u.error = name + (killed ? ": killed after " + std::to_string(kTimeout.count()) + " s"
                                 : ": exit status " + std::to_string(status));
        return u;
    }
    // A terminal gets every pass's line, so there the count can be checked.
    if (sink == Sink::kPty && Count(shown, "UP ") != static_cast<std::size_t>(passes)) {
        u.error = name + ": " + std::to_string(Count(shown, "UP ")) + " status lines";
        return u;
    }
    u.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    u.ok = true;
    return u;
}
