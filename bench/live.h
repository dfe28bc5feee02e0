// Measurements of whole programs on the simulated PC: the lptpad binary
// and, beside it, the reference loop that does only what a live-test pass
// cannot avoid.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct Target {
    std::string name;
    std::string path;
    std::vector<std::string> args;
    std::vector<std::string> env;
};

// lptpad 1 on the machine that LPTPAD_SIM names ("demo" or a scenario
// file), the keyboard asked on standard input.
Target Program(const std::string& machine);
Target ReferenceLoop();

// The demo's hardware with the joystick moving by key-test count rather
// than by the clock, written to a temporary file whose name is returned.
// The demo's timed schedule reads the clock on every key test, work that
// real hardware does not add to a pass.
std::string WriteCountedMachine();

enum class Sink { kNull, kFile, kPty };
const char* SinkName(Sink sink);

struct Outcome {
    bool ok = false;
    std::string error;
    double value = 0;
    long max_rss_kib = 0;
};

// Live-test passes per second of the target's own CPU time, over window
// after start-up has settled, counted from the bytes of status lines it
// has written.
Outcome PassesPerSecond(const Target& target, Sink sink, std::chrono::milliseconds window);

// Milliseconds from the start of the process to the first status line on a
// pseudo-terminal; max_rss_kib is the child's peak resident set size.
Outcome StartupMs(const Target& target);

// Port accesses per live-test pass, from the simulated PC's trace of a run
// of `samples` passes against one with none.  value is the count; error
// says what was found otherwise.  Only the sample's own accesses, in order,
// may stand between the register dump and the exit routine.
Outcome AccessesPerSample(bool four_buttons, int samples, std::string* pattern);
