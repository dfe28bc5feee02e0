// The loop's deadlines, and whole runs of the loop on the simulated PC with
// a pipe in place of the input device.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backend/backend.h"
#include "driver/lptpad.h"
#include "input/sampler.h"
#include "platform/posix/signals.h"
#include "sim/scenario.h"
#include "sim/sim.h"

namespace {

timespec At(std::int64_t ns)
{
    return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

std::int64_t Ns(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

TEST(NextDeadline, StaysOnTheGridAndSkipsRatherThanBursts)
{
    constexpr std::int64_t kP = 1000000; // 1 ms
    constexpr std::int64_t kT0 = 5 * kNsPerSecond + 999500000;
    struct Case {
        const char* what;
        std::int64_t deadline;
        std::int64_t now;
        std::int64_t want;
    } const cases[] = {
        {"on time: one period on, whatever the work took", kT0, kT0 + 300000, kT0 + kP},
        {"across a second boundary", kT0, kT0 + 1, kT0 + kP},
        {"late, but by less than a period: no skip", kT0, kT0 + kP + kP / 2, kT0 + kP},
        {"late by exactly a period: no skip", kT0, kT0 + 2 * kP, kT0 + kP},
        {"late by more than a period: skip to the grid point just behind now", kT0,
         kT0 + 2 * kP + 1, kT0 + 2 * kP},
        {"far behind: one sample, not a burst", kT0, kT0 + 1000 * kP + 7, kT0 + 1000 * kP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const timespec got = NextDeadline(At(c.deadline), At(c.now), kP);
        EXPECT_EQ(Ns(got), c.want);
        EXPECT_GE(got.tv_nsec, 0);
        EXPECT_LT(got.tv_nsec, kNsPerSecond);
        // The next deadline is never more than a period behind now.
        EXPECT_GE(Ns(got) + kP, c.now);
    }
}

// A machine whose joystick moves by sample count, one statement per
// sample; the tick stops the loop with a real signal, SIGTERM unless told
// otherwise, after kStopAfter.
constexpr int kStopAfter = 8;
int g_ticks;
int g_stop_signal = SIGTERM;

void TickThenStop()
{
    SimTick();
    if (++g_ticks == kStopAfter)
        std::raise(g_stop_signal);
}

std::vector<input_event> Drain(int fd)
{
    std::vector<input_event> out;
    input_event e;
    while (read(fd, &e, sizeof e) == static_cast<ssize_t>(sizeof e))
        out.push_back(e);
    return out;
}

class SamplingRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallStopSignals();
    }
};

struct Ev {
    int type, code, value;
};

void ExpectEvents(const std::vector<input_event>& got, const std::vector<Ev>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].code, want[i].code);
        EXPECT_EQ(got[i].value, want[i].value);
    }
}

// Runs the loop on the scenario at 10 kHz and returns what it wrote.
std::vector<input_event> RunLoop(const char* text, int buttons)
{
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(ParseScenario(text, "test", &scenario, &error)) << error;
    SimLoad(scenario);
    UseBackend(SimBackend(scenario));
    EXPECT_EQ(InitLptPad(1), kLptPadFourButtons);
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    g_ticks = 0;
    const Sampling s{fds[1], buttons, kNsPerSecond / kMaxRate, TickThenStop, 0, 0};
    EXPECT_TRUE(RunSampling(s, &error)) << error;
    EXPECT_TRUE(StopRequested());
    EXPECT_EQ(g_ticks, kStopAfter) << "the loop went on after the stop signal";
    std::vector<input_event> got = Drain(fds[0]);
    close(fds[0]);
    close(fds[1]);
    ExitLptPad();
    return got;
}

constexpr char kMachine[] = R"(lpt 1 0x378
port 0x378 bidirectional
joystick 0x378
at 2 up
at 3 up right fire_1
at 5 fire_3
at 6 up down
at 7 left fire_2 fire_4
)";

// One run per process: the stop flag, once set, stays set.
TEST_F(SamplingRun, TheSchedulesMovesArriveInOrderAndASignalEndsTheLoop)
{
    // Sample 1 is centred (nothing), 2 up, 3 up-right with fire 1, 4 the
    // same (nothing), 5 fire 3 alone, 6 up and down together (centred, so
    // only fire 3's release), 7 left with fires 2 and 4, 8 the same; at the
    // stop, one report lets go of what is still held, and the device is
    // kept a while for readers to see it.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<input_event> got = RunLoop(kMachine, 4);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::nanoseconds(kRestLingerNs));
    ExpectEvents(got,
                 {
                     {EV_ABS, ABS_Y, -1},      {EV_SYN, SYN_REPORT, 0},  {EV_ABS, ABS_X, 1},
                     {EV_KEY, BTN_TRIGGER, 1}, {EV_SYN, SYN_REPORT, 0},  {EV_ABS, ABS_X, 0},
                     {EV_ABS, ABS_Y, 0},       {EV_KEY, BTN_TRIGGER, 0}, {EV_KEY, BTN_THUMB2, 1},
                     {EV_SYN, SYN_REPORT, 0},  {EV_KEY, BTN_THUMB2, 0},  {EV_SYN, SYN_REPORT, 0},
                     {EV_ABS, ABS_X, -1},      {EV_KEY, BTN_THUMB, 1},   {EV_KEY, BTN_TOP, 1},
                     {EV_SYN, SYN_REPORT, 0},  {EV_ABS, ABS_X, 0},       {EV_KEY, BTN_THUMB, 0},
                     {EV_KEY, BTN_TOP, 0},     {EV_SYN, SYN_REPORT, 0},
                 });
}

// Each signal that would end the program ends the loop as SIGTERM does,
// with the report that centres the stick; each run is a child of its own,
// which dies of the signal where the signal was not caught.
TEST(SamplingSignals, EverySignalThatEndsTheProgramEndsTheLoopWithTheRestReport)
{
    if (StopRequested())
        GTEST_SKIP() << "a stop signal came earlier in this process: run this test alone";
    std::vector<int> signals(std::begin(kEndSignals), std::end(kEndSignals));
    signals.push_back(SIGRTMIN);
    signals.push_back(SIGRTMAX);
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            InstallStopSignals();
            g_stop_signal = sig;
            // Held at the stop: left with fires 2 and 4, let go of by
            // ABS_X 0, BTN_THUMB 0, BTN_TOP 0 and the report's end.
            const std::vector<input_event> got = RunLoop(kMachine, 4);
            const std::size_t n = got.size();
            const bool centred = n >= 4 && got[n - 4].type == EV_ABS && got[n - 4].code == ABS_X &&
                                 got[n - 4].value == 0 && got[n - 1].type == EV_SYN;
            _exit(centred && !::testing::Test::HasFailure() ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_FALSE(WIFSIGNALED(status)) << "died of " << strsignal(WTERMSIG(status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the loop did not end with the report that centres the stick";
    }
}

} // namespace
