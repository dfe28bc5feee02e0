// lptpad-input's sampling loop on the simulated PC, in a child process per
// run as the program runs it, writing to a pipe in place of /dev/uinput:
//   - CPU time per second of wall time at 1000 Hz with the stick still,
//     with the bounce filter off, with its default window, and with the
//     release delay on as well, each beside a loop that only sleeps to the
//     same absolute deadlines (bound: what the program adds to the timer's
//     wake-ups; see CpuBound);
//   - the delay from a line change to its event with the default window,
//     from the moment the scenario's schedule changes the line to the
//     moment a reader has the event (bound: one period plus 200 us at the
//     99th percentile): the filter passes a first change at once;
//   - the same with --release-delay 3 as well, presses and releases apart:
//     a press as fast as without it, a release 3 ms later, or a period more
//     (bounds: the same for a press; a release never before the 3 ms, and
//     at the 99th percentile at most 3 ms and one period after the press's
//     bound).  The delay ends at the first sample 3 ms or more after the
//     first that read the line at rest, on the samples' own clock: when
//     that sample woke a little earlier in its period than the first, it
//     falls short, and the next one passes the release.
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

#include "backend/backend.h"
#include "driver/lptpad.h"
#include "input/debounce.h"
#include "input/sampler.h"
#include "sim/scenario.h"
#include "sim/sim.h"

namespace {

std::int64_t NowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

// Loads the machine and returns the schedule's start on the monotonic
// clock in nanoseconds, to the microsecond the simulated PC counts in.
// The scenario loaded last, whose back end the child uses.
Scenario g_scenario;

std::int64_t Load(const char* text)
{
    Scenario& scenario = g_scenario;
    scenario = Scenario{};
    std::string error;
    if (!ParseScenario(text, "bench", &scenario, &error)) {
        std::fprintf(stderr, "input_bench: %s\n", error.c_str());
        std::exit(1);
    }
    SimLoad(scenario);
    const std::int64_t now = NowNs();
    return now - static_cast<std::int64_t>(SimElapsedUs()) * 1000;
}

// lptpad-input's two filters, as its options give them.
struct Filters {
    int debounce_ms;
    int release_delay_ms;
};

// In the child: what lptpad-input does after start-up, then exit.
[[noreturn]] void RunChild(int fd, int rate, std::int64_t delay_ns, Filters filters)
{
    UseBackend(SimBackend(g_scenario));
    InstallStopSignals();
    const std::int16_t r = InitLptPad(1);
    if (r < 0)
        _exit(2);
    if (delay_ns > 0) {
        const timespec d{0, static_cast<long>(delay_ns)};
        nanosleep(&d, nullptr);
    }
    std::string error;
    const Sampling s{fd,      LptPadButtons(r),    kNsPerSecond / rate,
                     SimTick, filters.debounce_ms, filters.release_delay_ms};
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

pid_t StartChild(int fd, int rate, std::int64_t delay_ns, Filters filters)
{
    const pid_t pid = fork();
    if (pid == 0)
        RunChild(fd, rate, delay_ns, filters);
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

// The stick goes up with fire 1 held at up_at_ms into each repeat, and
// back at its start.
struct Moving {
    const char* text;
    std::int64_t up_at_ms;
    std::int64_t repeat_ms;
};

// Every 6 ms: each change comes after the default bounce window of the
// one before.
constexpr Moving kMoving{R"(lpt 1 0x378
port 0x378 bidirectional
joystick 0x378
at 0ms none
at 6ms up fire_1
repeat 12ms
)",
                         6, 12};
static_assert(kMoving.up_at_ms > kDefaultDebounceMs &&
                  kMoving.repeat_ms - kMoving.up_at_ms > kDefaultDebounceMs,
              "no change falls in the window of the one before");

// The release delay of the delay rows, the one that bridges the 2 ms
// drop-outs of the QEMU case clients_dropout.
constexpr int kReleaseDelayMs = 3;

// Every 10 ms: a release passes 3 ms late, or a period (1 ms) more, and
// opens the bounce window there; the press after it comes once that window
// has closed, as each release comes after its press's window.
constexpr Moving kMovingSlow{R"(lpt 1 0x378
port 0x378 bidirectional
joystick 0x378
at 0ms none
at 10ms up fire_1
repeat 20ms
)",
                             10, 20};
static_assert(kMovingSlow.up_at_ms > kReleaseDelayMs + 1 + kDefaultDebounceMs &&
                  kMovingSlow.repeat_ms - kMovingSlow.up_at_ms > kDefaultDebounceMs,
              "no change falls in the window of the one before");

struct CpuResult {
    bool ok = false;
    double share = 0; // of one core
    double wall_s = 0;
};

// What a run of MeasureCpu runs: the sleep loop, or the program with these
// filters.
constexpr Filters kSleepLoop{-1, -1};

CpuResult MeasureCpu(double seconds, Filters filters)
{
    CpuResult r;
    Load(kStill);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::int64_t start = NowNs();
    const pid_t pid = filters.debounce_ms == kSleepLoop.debounce_ms
                          ? StartReference(kDefaultRate)
                          : StartChild(null, kDefaultRate, 0, filters);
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
    std::vector<double> us;       // every change
    std::vector<double> press_us; // the changes to up with fire 1
    std::vector<double> release_us;
};

// One run: a child at rate starting its grid at a random phase, the parent
// reading the pipe and timing each report against the change it reports.
void MeasureDelayRun(const Moving& moving, Filters filters, int rate, int changes,
                     std::mt19937* random, DelayResult* out)
{
    const std::int64_t start_ns = Load(moving.text);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        out->error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::int64_t period = kNsPerSecond / rate;
    std::uniform_int_distribution<std::int64_t> phase(0, period - 1);
    const pid_t pid = StartChild(fds[1], rate, phase(*random), filters);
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
        // Which change this report is: up (ABS_Y -1) at up_at_ms into each
        // repeat, centred at its start; the latest such moment before now.
        const bool up = !batch.empty() && batch[0].code == ABS_Y && batch[0].value == -1;
        batch.clear();
        const std::int64_t elapsed_ms = (now - start_ns) / 1000000;
        std::int64_t at_ms =
            elapsed_ms / moving.repeat_ms * moving.repeat_ms + (up ? moving.up_at_ms : 0);
        if (at_ms > elapsed_ms)
            at_ms -= moving.repeat_ms;
        const std::int64_t at = start_ns + at_ms * 1000000;
        const double us = static_cast<double>(now - at) / 1e3;
        out->us.push_back(us);
        (up ? out->press_us : out->release_us).push_back(us);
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

double Min(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

// The options that give these filters, as the tables show them.
std::string Options(Filters filters)
{
    std::string text = "--debounce " + std::to_string(filters.debounce_ms);
    if (filters.release_delay_ms != 0)
        text += " --release-delay " + std::to_string(filters.release_delay_ms);
    return text;
}

// Runs of MeasureDelayRun into *out: false, with one line on standard
// error, when one failed or no change was seen.  The grid's phase against
// the schedule's whole milliseconds is fixed within a run, so many short
// runs each start at a random phase.
bool MeasureDelays(const Moving& moving, Filters filters, int rate, bool smoke,
                   std::mt19937* random, DelayResult* out)
{
    const int runs = smoke ? 1 : 50;
    const int changes = smoke ? 10 : 40;
    for (int i = 0; i < runs && out->error.empty(); ++i)
        MeasureDelayRun(moving, filters, rate, changes, random, out);
    if (!out->error.empty() || out->us.empty()) {
        std::fprintf(stderr, "input_bench: %s\n",
                     out->error.empty() ? "no change seen" : out->error.c_str());
        return false;
    }
    if (Min(out->us) < 0) {
        std::fprintf(stderr, "input_bench: an event before its change (%.0f us)\n", Min(out->us));
        return false;
    }
    return true;
}

const char* Verdict(bool smoke, bool met)
{
    return smoke ? "-" : met ? "yes" : "NO";
}

// The table's row for the times from a change (`what`) to its event, held
// to a bound on their 99th percentile: whether the bound was met.
bool PrintDelayRow(const char* what, const char* counted, int rate, Filters filters,
                   const std::vector<double>& us, double bound_us, bool smoke)
{
    const double p99 = Percentile(us, 99);
    const bool met = p99 <= bound_us;
    std::printf("| us from %s to its event, %d Hz, %s, %zu %s: median / p99 / max | "
                "%.0f / %.0f / %.0f | | p99 <= %.0f us | %s |\n",
                what, rate, Options(filters).c_str(), us.size(), counted, Percentile(us, 50), p99,
                Max(us), bound_us, Verdict(smoke, met));
    return met;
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

    // In ABCDDCBA order, so that a change of load on the machine falls on
    // each of them alike.
    const double window = smoke ? 0.2 : 5.0;
    const Filters kRuns[] = {
        {0, 0}, kSleepLoop, {kDefaultDebounceMs, 0}, {kDefaultDebounceMs, kReleaseDelayMs}};
    constexpr int kRef = 1;
    CpuResult sums[4];
    for (CpuResult& sum : sums)
        sum.ok = true;
    for (int k : {0, 1, 2, 3, 3, 2, 1, 0}) {
        const CpuResult one = MeasureCpu(window, kRuns[k]);
        CpuResult& sum = sums[k];
        sum.ok = sum.ok && one.ok;
        sum.share += one.share / 2;
        sum.wall_s += one.wall_s;
    }
    const CpuResult& ref = sums[kRef];
    const double ref_pct = ref.share * 100;
    const double cpu_bound = CpuBoundPercent(ref_pct);
    std::printf("| measure | figure | reference | bound | met |\n|---|---:|---:|---|---|\n");
    for (int k : {0, 2, 3}) {
        const CpuResult& cpu = sums[k];
        const double cpu_pct = cpu.share * 100;
        const bool cpu_met = cpu.ok && cpu_pct <= cpu_bound;
        std::printf("| CPU per second of wall time, 1000 Hz, stick still, %s, %.0f s | "
                    "%.3f %% | %.3f %% (sleep loop) | <= %.3f %%: the larger of 1.25 x the loop "
                    "and the loop + 0.3 %% | %s |\n",
                    Options(kRuns[k]).c_str(), cpu.wall_s, cpu_pct, ref_pct, cpu_bound,
                    Verdict(smoke, cpu_met));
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
    const int rate = kDefaultRate;
    const double period_us = 1e6 / rate;
    const double bound_us = period_us + 200;

    // The default filter: every change passes at once.
    const Filters defaults{kDefaultDebounceMs, 0};
    DelayResult d;
    if (!MeasureDelays(kMoving, defaults, rate, smoke, &random, &d)) {
        failed = true;
    } else {
        const bool met =
            PrintDelayRow("a line change", "changes", rate, defaults, d.us, bound_us, smoke);
        failed = failed || (!smoke && !met);
    }

    // With the release delay as well: a press as before, a release the
    // delay later, or a period more.
    const Filters delayed{kDefaultDebounceMs, kReleaseDelayMs};
    DelayResult r;
    if (!MeasureDelays(kMovingSlow, delayed, rate, smoke, &random, &r)) {
        failed = true;
    } else if (r.press_us.empty() || r.release_us.empty()) {
        std::fprintf(stderr, "input_bench: no press or no release with %s\n",
                     Options(delayed).c_str());
        failed = true;
    } else {
        const bool press_met =
            PrintDelayRow("a press", "presses", rate, delayed, r.press_us, bound_us, smoke);
        failed = failed || (!smoke && !press_met);
        const double delay_us = kReleaseDelayMs * 1000.0;
        const double release_p99 = Percentile(r.release_us, 99);
        const double release_bound_us = delay_us + period_us + bound_us;
        const bool release_met = release_p99 <= release_bound_us;
        std::printf("| us from a release to its event, %d Hz, %s, %zu releases: min / median / "
                    "p99 / max | %.0f / %.0f / %.0f / %.0f | | min >= %.0f us, p99 <= %.0f us | "
                    "%s |\n",
                    rate, Options(delayed).c_str(), r.release_us.size(), Min(r.release_us),
                    Percentile(r.release_us, 50), release_p99, Max(r.release_us), delay_us,
                    release_bound_us, Verdict(smoke, release_met));
        failed = failed || (!smoke && !release_met);
        // Never early, smoke run or not: the schedule is kept to the
        // microsecond, which is all the slack a release is given.
        if (Min(r.release_us) < delay_us - 1) {
            std::fprintf(stderr, "input_bench: a release before its delay (%.0f us)\n",
                         Min(r.release_us));
            failed = true;
        }
    }
    if (smoke)
        std::printf("\n(smoke run: times are not held to their bounds)\n");
    return failed ? 1 : 0;
}
