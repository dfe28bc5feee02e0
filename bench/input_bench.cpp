// lptpad-input's sampling loop on the simulated PC, in a child process per
// run as the program runs it, writing to a pipe in place of /dev/uinput:
//   - CPU time per second of wall time at 1000 Hz with the stick still,
//     with the bounce filter off and with its default window, each beside
//     a loop that only sleeps to the same absolute deadlines (bound: what
//     the program adds to the timer's wake-ups; see CpuBound);
//   - the delay from a line change to its event with the default window,
//     from the moment the scenario's schedule changes the line to the
//     moment a reader has the event (bound: one period plus 200 us at the
//     99th percentile): the filter passes a first change at once.
// Prints one table; exits 1 when a bound is missed.  With --smoke the runs
// are short and the times are not held to their bounds.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "driver/lptpad.h"
#include "input/debounce.h"
#include "input/sampler.h"
#include "platform/backend/backend.h"
#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"

namespace {

std::int64_t NowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

// Loads the machine and returns the schedule's start on the monotonic
// clock in nanoseconds, to the microsecond the simulated PC counts in.
std::int64_t Load(const char* text)
{
    Scenario scenario;
    std::string error;
    if (!ParseScenario(text, "bench", &scenario, &error)) {
        std::fprintf(stderr, "input_bench: %s\n", error.c_str());
        std::exit(1);
    }
    SimLoad(scenario);
    const std::int64_t now = NowNs();
    return now - static_cast<std::int64_t>(SimElapsedUs()) * 1000;
}

// In the child: what lptpad-input does after start-up, then exit.
[[noreturn]] void RunChild(int fd, int rate, std::int64_t delay_ns, int debounce_ms)
{
    PortBackend backend{};
    backend.in_byte = SimInByte;
    backend.out_byte = SimOutByte;
    backend.in_word = SimInWord;
    backend.get_lpt_base = SimGetLptBase;
    backend.key_test = SimKeyTest;
    UseBackend(backend);
    InstallStopSignals();
    const std::int16_t r = InitLptPad(1);
    if (r < 0)
        _exit(2);
    if (delay_ns > 0) {
        const timespec d{0, static_cast<long>(delay_ns)};
        nanosleep(&d, nullptr);
    }
    std::string error;
    const Sampling s{fd, LptPadButtons(r), kNsPerSecond / rate, SimTick, debounce_ms};
    _exit(RunSampling(s, &error) ? 0 : 3);
}

// The reference: only what a loop at this rate cannot avoid, the clock
// read and the sleep to the next deadline.
[[noreturn]] void RunReference(int rate)
{
    InstallStopSignals();
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    while (!StopRequested()) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        deadline = NextDeadline(deadline, now, kNsPerSecond / rate);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    }
    _exit(0);
}

pid_t StartChild(int fd, int rate, std::int64_t delay_ns, int debounce_ms)
{
    const pid_t pid = fork();
    if (pid == 0)
        RunChild(fd, rate, delay_ns, debounce_ms);
    return pid;
}

pid_t StartReference(int rate)
{
    const pid_t pid = fork();
    if (pid == 0)
        RunReference(rate);
    return pid;
}

bool StopChild(pid_t pid, rusage* usage)
{
    kill(pid, SIGTERM);
    int status = 0;
    if (wait4(pid, &status, 0, usage) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first field of /proc/PID/schedstat: nanoseconds spent on a CPU.
std::int64_t RunNs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return in ? ns : -1;
}

constexpr char kStill[] = "lpt 1 0x378\nport 0x378 bidirectional\njoystick 0x378\n";

// Every 6 ms the stick goes up with fire 1 held, or back: each change
// comes after the default bounce window of the one before.
constexpr char kMoving[] = R"(lpt 1 0x378
port 0x378 bidirectional
joystick 0x378
at 0ms none
at 6ms up fire_1
repeat 12ms
)";
constexpr std::int64_t kUpAtMs = 6;
constexpr std::int64_t kRepeatMs = 12;
static_assert(kUpAtMs > kDefaultDebounceMs && kRepeatMs - kUpAtMs > kDefaultDebounceMs,
              "no change falls in the window of the one before");

struct CpuResult {
    bool ok = false;
    double share = 0; // of one core
    double wall_s = 0;
};

// What a run of MeasureCpu runs: the sleep loop, or the program with this
// bounce window.
constexpr int kSleepLoop = -1;

CpuResult MeasureCpu(double seconds, int debounce_ms)
{
    CpuResult r;
    Load(kStill);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::int64_t start = NowNs();
    const pid_t pid = debounce_ms == kSleepLoop ? StartReference(kDefaultRate)
                                                : StartChild(null, kDefaultRate, 0, debounce_ms);
    const timespec d{
        static_cast<time_t>(seconds),
        static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
    nanosleep(&d, nullptr);
    // The scheduler's own count of the child's time on a CPU, to the
    // nanosecond, where rusage is sampled by ticks on this kernel.
    const std::int64_t ran_ns = RunNs(pid);
    r.wall_s = static_cast<double>(NowNs() - start) / 1e9;
    rusage usage{};
    r.ok = StopChild(pid, &usage) && ran_ns >= 0;
    close(null);
    r.share = static_cast<double>(ran_ns) / 1e9 / r.wall_s;
    return r;
}

struct DelayResult {
    bool ok = false;
    std::string error;
    std::vector<double> us;
};

// One run: a child at rate starting its grid at a random phase, the parent
// reading the pipe and timing each report against the change it reports.
void MeasureDelayRun(int rate, int changes, std::mt19937* random, DelayResult* out)
{
    const std::int64_t start_ns = Load(kMoving);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        out->error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::int64_t period = kNsPerSecond / rate;
    std::uniform_int_distribution<std::int64_t> phase(0, period - 1);
    const pid_t pid = StartChild(fds[1], rate, phase(*random), kDefaultDebounceMs);
    close(fds[1]);
    int seen = 0;
    std::vector<input_event> batch;
    while (seen < changes) {
        input_event e;
        if (read(fds[0], &e, sizeof e) != static_cast<ssize_t>(sizeof e)) {
            out->error = "the loop's pipe ended early";
            break;
        }
        if (e.type != EV_SYN) {
            batch.push_back(e);
            continue;
        }
        const std::int64_t now = NowNs();
        // Which change this report is: up (ABS_Y -1) at kUpAtMs into each
        // repeat, centred at its start; the latest such moment before now.
        const bool up = !batch.empty() && batch[0].code == ABS_Y && batch[0].value == -1;
        batch.clear();
        const std::int64_t elapsed_ms = (now - start_ns) / 1000000;
        std::int64_t at_ms = elapsed_ms / kRepeatMs * kRepeatMs + (up ? kUpAtMs : 0);
        if (at_ms > elapsed_ms)
            at_ms -= kRepeatMs;
        const std::int64_t at = start_ns + at_ms * 1000000;
        out->us.push_back(static_cast<double>(now - at) / 1e3);
        ++seen;
    }
    rusage usage{};
    if (!StopChild(pid, &usage) && out->error.empty())
        out->error = "the loop did not end cleanly on SIGTERM";
    close(fds[0]);
}

// The wake-ups alone cost what the machine's timers cost: 1 to 3 % of a
// core on a virtual machine, 0.1 to 0.2 % where timers are cheap.  So the
// bound is on what the program adds to the loop measured in the same run:
// a quarter more, or 0.3 % of a core, whichever is larger.
double CpuBoundPercent(double loop_percent)
{
    return std::max(1.25 * loop_percent, loop_percent + 0.3);
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const std::size_t i =
        std::min(v.size() - 1, static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size())));
    return v[i];
}

} // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
        } else {
            std::fprintf(stderr, "input_bench: unknown argument '%s'\n", argv[i]);
            return 1;
        }
    }
    bool failed = false;

    // In ABCCBA order, so that a change of load on the machine falls on
    // each of them alike.
    const double window = smoke ? 0.2 : 5.0;
    const int kRuns[] = {0, kSleepLoop, kDefaultDebounceMs};
    CpuResult sums[3];
    for (CpuResult& sum : sums)
        sum.ok = true;
    for (int k : {0, 1, 2, 2, 1, 0}) {
        const CpuResult one = MeasureCpu(window, kRuns[k]);
        CpuResult& sum = sums[k];
        sum.ok = sum.ok && one.ok;
        sum.share += one.share / 2;
        sum.wall_s += one.wall_s;
    }
    const CpuResult& ref = sums[1];
    const double ref_pct = ref.share * 100;
    const double cpu_bound = CpuBoundPercent(ref_pct);
    std::printf("| measure | figure | reference | bound | met |\n|---|---:|---:|---|---|\n");
    for (int k : {0, 2}) {
        const CpuResult& cpu = sums[k];
        const double cpu_pct = cpu.share * 100;
        const bool cpu_met = cpu.ok && cpu_pct <= cpu_bound;
        const char* cpu_verdict = smoke ? "-" : cpu_met ? "yes" : "NO";
        std::printf("| CPU per second of wall time, 1000 Hz, stick still, --debounce %d, %.0f s | "
                    "%.3f %% | %.3f %% (sleep loop) | <= %.3f %%: the larger of 1.25 x the loop "
                    "and the loop + 0.3 %% | %s |\n",
                    kRuns[k], cpu.wall_s, cpu_pct, ref_pct, cpu_bound, cpu_verdict);
        if (!cpu.ok) {
            std::fprintf(stderr, "input_bench: the still run did not end cleanly\n");
            failed = true;
        }
        failed = failed || (!smoke && !cpu_met);
    }
    if (!ref.ok) {
        std::fprintf(stderr, "input_bench: the sleep loop did not end cleanly\n");
        failed = true;
    }

    std::mt19937 random(12345);
    for (int rate : {kDefaultRate}) {
        DelayResult d;
        // The grid's phase against the schedule's whole milliseconds is fixed
        // within a run, so many short runs each start at a random phase.
        const int runs = smoke ? 1 : 50;
        const int changes = smoke ? 10 : 40;
        for (int i = 0; i < runs && d.error.empty(); ++i)
            MeasureDelayRun(rate, changes, &random, &d);
        if (!d.error.empty() || d.us.empty()) {
            std::fprintf(stderr, "input_bench: %s\n", d.error.c_str());
            failed = true;
            continue;
        }
        const double period_us = 1e6 / rate;
        const double p50 = Percentile(d.us, 50), p99 = Percentile(d.us, 99);
        const double max = *std::max_element(d.us.begin(), d.us.end());
        const bool met = p99 <= period_us + 200;
        std::printf(
            "| us from a line change to its event, %d Hz, --debounce %d, %zu changes: median / "
            "p99 / max | %.0f / %.0f / %.0f | | p99 <= %.0f us | %s |\n",
            rate, kDefaultDebounceMs, d.us.size(), p50, p99, max, period_us + 200,
            smoke ? "-"
            : met ? "yes"
                  : "NO");
        failed = failed || (!smoke && !met);
        const double min = *std::min_element(d.us.begin(), d.us.end());
        if (min < 0) {
            std::fprintf(stderr, "input_bench: an event before its change (%.0f us)\n", min);
            failed = true;
        }
    }
    if (smoke)
        std::printf("\n(smoke run: times are not held to their bounds)\n");
    return failed ? 1 : 0;
}
