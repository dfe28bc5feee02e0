#include "bench/live.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "bench/process.h"
#include "tests/support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReapTimeout = std::chrono::seconds(10);

// The four-button status line; every flag prints as one digit, so its
// length is the same on every pass.
std::size_t StatusLineLength()
{
    char buf[128];
    return static_cast<std::size_t>(std::snprintf(
        buf, sizeof buf, "UP %d DOWN %d LEFT %d RIGHT %d FIRE_1 %d FIRE_2 %d FIRE_3 %d FIRE_4 %d\r",
        0, 0, 0, 0, 0, 0, 0, 0));
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Keeps a pseudo-terminal's master drained for d, or just waits when there
// is none, so that the child never blocks on a full terminal buffer.
void Pump(int master, Clock::duration d, std::string* out = nullptr)
{
    const auto until = Clock::now() + d;
    while (Clock::now() < until) {
        if (master < 0) {
            std::this_thread::sleep_for(until - Clock::now());
            return;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 1) > 0 && !Drain(master, out))
            return;
    }
}

// Drains the master until the child has closed the terminal.
void DrainToEnd(int master, std::string* out = nullptr)
{
    const auto until = Clock::now() + kReapTimeout;
    while (Clock::now() < until) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && !Drain(master, out))
            return;
    }
}

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "in 0x379 0x7f" -> "in 0x379": read values depend on the joystick, the
// address and the value written do not.
std::string Access(const std::string& line)
{
    if (line.rfind("in ", 0) == 0 || line.rfind("inw ", 0) == 0)
        return line.substr(0, line.rfind(' '));
    return line;
}

} // namespace

Target Program(const std::string& machine)
{
    return {"lptpad", LPTPAD_PROGRAM, {"1"}, {"LPTPAD_SIM=" + machine}};
}

std::string WriteCountedMachine()
{
    const std::string path = TempPath("live.scn");
    std::ofstream s(path);
    s << "lpt 1 0x378\n"
         "lpt 2 0x278\n"
         "lpt 4 ebda\n"
         "port 0x378 bidirectional\n"
         "joystick 0x378 buttons=4\n"
         "port 0x278 standard\n"
         "printer 0x278\n"
         "at 1000 up fire_1\n"
         "at 100000 down right fire_2 fire_3\n"
         "at 200000 left fire_4\n";
    return path;
}

Target ReferenceLoop()
{
    return {"reference loop", LPTPAD_REFERENCE_LOOP, {}, {}};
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

Outcome PassesPerSecond(const Target& target, Sink sink, std::chrono::milliseconds window)
{
    Outcome o;
    int master = -1, child_in = -1, child_out = -1, key_fd = -1;
    const std::string file = TempPath("out");
    if (sink == Sink::kPty) {
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            o.error = std::string("openpty: ") + std::strerror(errno);
            return o;
        }
        fcntl(master, F_SETFL, O_NONBLOCK);
        fcntl(master, F_SETFD, FD_CLOEXEC);
        child_in = child_out = slave;
        key_fd = master;
    } else {
        // A pipe that stays empty until the key: poll() sees nothing waiting.
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            o.error = std::string("pipe: ") + std::strerror(errno);
            return o;
        }
        child_in = p[0];
        key_fd = p[1];
        child_out = sink == Sink::kNull
                        ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                        : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    Child child = Spawn(target.path, target.args, target.env, child_in, child_out);
    close(child_in);
    if (child_out != child_in)
        close(child_out);

    // The child's own CPU time, not the wall clock: other work on a shared
    // machine then stretches neither side of a ratio.
    clockid_t cpu;
    const bool have_clock = clock_getcpuclockid(child.pid, &cpu) == 0;
    Pump(master, std::chrono::milliseconds(150));
    const std::int64_t w0 = BytesWritten(child.pid);
    const double c0 = have_clock ? CpuSeconds(cpu) : -1;
    Pump(master, window);
    const std::int64_t w1 = BytesWritten(child.pid);
    const double c1 = have_clock ? CpuSeconds(cpu) : -1;

    const bool key_sent = write(key_fd, "x", 1) == 1;
    if (master >= 0)
        DrainToEnd(master);
    const bool ended = Reap(&child, kReapTimeout);
    close(key_fd);
    if (sink == Sink::kFile)
        unlink(file.c_str());

    if (!key_sent || !ended || child.exit_code != 0 || w0 < 0 || w1 <= w0 || c1 <= c0 || c0 < 0) {
        o.error = target.name + " on " + SinkName(sink) + ": exit " +
                  std::to_string(child.exit_code) + ", signal " + std::to_string(child.signal) +
                  (ended ? "" : ", killed after the key went unnoticed") + ", " +
                  std::to_string(w1 - w0) + " bytes in the window";
        return o;
    }
    const double passes = static_cast<double>(w1 - w0) / static_cast<double>(StatusLineLength());
    o.value = passes / (c1 - c0);
    o.max_rss_kib = child.max_rss_kib;
    o.ok = true;
    return o;
}

Outcome StartupMs(const Target& target)
{
    Outcome o;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        o.error = std::string("openpty: ") + std::strerror(errno);
        return o;
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    const auto t0 = Clock::now();
    Child child = Spawn(target.path, target.args, target.env, slave, slave);
    close(slave);
    std::string seen;
    auto t1 = t0;
    const auto until = t0 + kReapTimeout;
    // Every print reaches a terminal at once, so the first "UP " seen is
    // the first status line.
    while (Clock::now() < until && seen.find("UP ") == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 1) > 0 && !Drain(master, &seen))
            break;
        t1 = Clock::now();
    }
    const bool found = seen.find("UP ") != std::string::npos;
    const bool key_sent = write(master, "x", 1) == 1;
    DrainToEnd(master);
    const bool ended = Reap(&child, kReapTimeout);
    close(master);
    if (!found || !key_sent || !ended || child.exit_code != 0) {
        o.error = target.name + ": no status line on the terminal, exit " +
                  std::to_string(child.exit_code);
        return o;
    }
    o.value = Ms(t1 - t0);
    o.max_rss_kib = child.max_rss_kib;
    o.ok = true;
    return o;
}

Outcome AccessesPerSample(bool four_buttons, int samples, std::string* pattern)
{
    Outcome o;
    const std::vector<std::string> want =
        four_buttons ? std::vector<std::string>{"out 0x37a 0x4", "in 0x37a", "in 0x379"}
                     : std::vector<std::string>{"in 0x379"};
    *pattern = "";
    for (const std::string& a : want)
        *pattern += (pattern->empty() ? "" : ", ") + a;

    // The joystick moves during the run, so the reads really vary; the key
    // test count puts the key after exactly `samples` passes.
    auto run = [&](int passes, std::vector<std::string>* trace, std::string* error) {
        const std::string scn = TempPath("count.scn");
        const std::string trace_path = TempPath("count.trace");
        const std::string out_path = TempPath("count.out");
        {
            std::ofstream s(scn);
            s << "lpt 1 0x378\n"
              << "port 0x378 bidirectional" << (four_buttons ? "" : " control=0xc4") << "\n"
              << "joystick 0x378\n"
              << "at 2 up fire_1 fire_2\n"
              << "at " << passes / 2 + 3 << " down left fire_3\n"
              << "at " << passes / 2 + 7 << " right fire_4\n"
              << "key " << passes + 1 << "\n";
        }
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Child child = Spawn(LPTPAD_PROGRAM, {"1"},
                            {"LPTPAD_SIM=" + scn, "LPTPAD_SIM_TRACE=" + trace_path}, in, out);
        close(in);
        close(out);
        const bool ended = Reap(&child, kReapTimeout);
        *trace = Lines(trace_path);
        const std::string text = ReadFile(out_path);
        unlink(scn.c_str());
        unlink(trace_path.c_str());
        unlink(out_path.c_str());
        const char* verdict = four_buttons ? "Support for 4 button joystick detected\n"
                                           : "Support for 1 button joystick detected\n";
        const auto lines = std::count(text.begin(), text.end(), '\r');
        if (!ended || child.exit_code != 0 || text.find(verdict) == std::string::npos ||
            lines != passes) {
            *error = "run of " + std::to_string(passes) + " passes: exit " +
                     std::to_string(child.exit_code) + ", " + std::to_string(lines) +
                     " status lines, " + (text.find(verdict) == std::string::npos ? "no " : "") +
                     "detection line";
            return false;
        }
        return true;
    };

    std::vector<std::string> none, many;
    if (!run(0, &none, &o.error) || !run(samples, &many, &o.error))
        return o;
    if (many.size() < none.size()) {
        o.error = "the longer run made fewer accesses";
        return o;
    }
    const std::size_t extra = many.size() - none.size();
    o.value = static_cast<double>(extra) / samples;

    // The live test sits somewhere in the short run's trace; find the point
    // where inserting `samples` copies of the sample reproduces the long one.
    const std::size_t body = static_cast<std::size_t>(samples) * want.size();
    bool matched = false;
    for (std::size_t p = 0; p <= none.size() && !matched && extra == body; ++p) {
        if (p > 0 && none[p - 1] != many[p - 1])
            break;
        bool ok = std::equal(none.begin() + static_cast<std::ptrdiff_t>(p), none.end(),
                             many.begin() + static_cast<std::ptrdiff_t>(p + body));
        for (std::size_t i = 0; ok && i < body; ++i)
            ok = Access(many[p + i]) == want[i % want.size()];
        matched = ok;
    }
    if (!matched) {
        o.error = std::to_string(extra) + " accesses over " + std::to_string(samples) +
                  " passes, not " + std::to_string(want.size()) + " per pass (" + *pattern +
                  ") and nothing else";
        return o;
    }
    o.ok = true;
    return o;
}
