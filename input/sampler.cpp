#include "input/sampler.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "driver/lptpad.h"
#include "input/debounce.h"
#include "input/events.h"
#include "platform/posix/signals.h"

namespace {

volatile std::sig_atomic_t g_stop;

void OnStopSignal(int)
{
    g_stop = 1;
}

std::int64_t ToNs(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

timespec FromNs(std::int64_t ns)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
    t.tv_nsec = static_cast<long>(ns % kNsPerSecond);
    return t;
}

// Returns at the deadline or early on a stop signal; the handler is
// installed without SA_RESTART, so the sleep ends with EINTR.
void SleepUntil(const timespec& deadline)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        if (g_stop)
            return;
    }
}

// Ends only at the deadline: a stop signal has already done its work.
void SleepThrough(const timespec& deadline)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

bool Fail(std::string* error)
{
    *error = std::string("cannot pass the joystick's events to the input device: ") +
             std::strerror(errno);
    return false;
}

} // namespace

timespec NextDeadline(const timespec& deadline, const timespec& now, std::int64_t period_ns)
{
    std::int64_t next = ToNs(deadline) + period_ns;
    const std::int64_t late = ToNs(now) - next;
    if (late > period_ns)
        next += late / period_ns * period_ns;
    return FromNs(next);
}

// Any signal that would end the program ends it this way instead: only
// SIGKILL and the faults leave the axes where they were.
void InstallStopSignals()
{
    HandleEndSignals(OnStopSignal, 0);
}

bool StopRequested()
{
    return g_stop != 0;
}

bool RunSampling(const Sampling& s, std::string* error)
{
    // The device starts centred with every button up, as detection found
    // the stick, so only a difference from that is news to a reader.
    LptPadFlags reported{};
    LineFilters filters = MakeLineFilters(s.release_delay_ms, s.debounce_ms);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    while (!g_stop) {
        if (s.tick)
            s.tick();
        // The raw lines are read with the read operation's own accesses;
        // the time of the sample is the filters' and the deadline's.
        const LptPadLineSet raw = ReadLptPadLines(s.buttons);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        DecodeLptPadLines(FilterLines(&filters, raw, ToNs(now)));
        if (!EmitSample(s.fd, reported, JoystickState, s.buttons))
            return Fail(error);
        reported = JoystickState;
        deadline = NextDeadline(deadline, now, s.period_ns);
        SleepUntil(deadline);
    }
    const LptPadFlags rest{};
    input_event events[kMaxEvents];
    if (MapSample(reported, rest, s.buttons, events) == 0)
        return true;
    if (!EmitSample(s.fd, reported, rest, s.buttons))
        return Fail(error);
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    SleepThrough(NextDeadline(until, until, kRestLingerNs));
    return true;
}
