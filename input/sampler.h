// The sampling loop: one reading of the port per period at absolute
// deadlines, the changes passed on as input events, until a stop signal.
#pragma once

#include <cstdint>
#include <string>

#include <time.h>

constexpr int kMinRate = 10;
constexpr int kMaxRate = 10000;
constexpr int kDefaultRate = 1000;

constexpr std::int64_t kNsPerSecond = 1000000000;

// How long the device stays after the report that lets go of what was
// held at stop: the kernel drops events that a reader has not read by the
// time the device goes, and a game reads its devices once a frame, or a
// few times a second while it loads.
constexpr std::int64_t kRestLingerNs = kNsPerSecond / 5;

// The deadline after deadline, one period on; when now is already more
// than a period past that, whole periods are skipped so that the loop
// takes one sample late instead of a burst of them to catch up.
[[nodiscard]] timespec NextDeadline(const timespec& deadline, const timespec& now,
                                    std::int64_t period_ns);

// Every signal whose default action ends the process, except the faults
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, a real-time signal...), ends
// the loop from now on; a signal that was ignored when the program started
// stays ignored.
void InstallStopSignals();
// True once one of them has arrived.
[[nodiscard]] bool StopRequested();

struct Sampling {
    int fd;      // where the events go
    int buttons; // how many buttons to sample and report, 1 or 4
    std::int64_t period_ns;
    void (*tick)();       // run before each sample, or nullptr
    int debounce_ms;      // the bounce filter's window, 0 for none
    int release_delay_ms; // the release delay, 0 for none
};

// Samples until StopRequested, then writes one report that puts every
// line that is not at rest back to rest, and when it wrote one waits
// kRestLingerNs: the kernel releases held buttons itself when the device
// goes, but not the axes.  False, with one line in *error, when the events
// could not be written.
[[nodiscard]] bool RunSampling(const Sampling& s, std::string* error);
