// What the wiring check reads in one step: every change of the raw lines
// with its time on the microsecond clock, from the prompt until the lines
// are back at rest, in the three phases of the step.  Sampling only
// records; what the readings mean is judged afterwards from this alone.
#pragma once

#include <cstdint>

#include "driver/lptpad.h"

// The changes one step keeps.  A step with more is judged on what its
// phases' sums below still say of each line (which moved, which settled),
// and its timing is withheld: a switch that changes that often in one step
// is no switch to time.  A change takes 6 bytes, so the array is 6 KiB.
constexpr int kTimelineChanges = 1024;

enum class Phase : std::uint8_t {
    kPush,  // from the prompt until the lines settle away from rest
    kHold,  // "Keep holding": the asked line watched while it is held
    kLetGo, // "Let go": until every line has settled at rest
};
constexpr int kPhases = 3;

enum class Ending : std::uint8_t {
    kNotRun,
    kSettled,   // the lines settled as the phase waits for them to
    kTimedOut,  // kWaitUs went by first
    kKey,       // a key stopped the check
    kInterrupt, // so did Ctrl-C
};

// One phase, as the sampling saw it.  The sets leave out nothing, not
// even the lines the check ignores; a line past the array's bound is still
// counted in them.
struct PhaseRead {
    Ending ending;
    LptPadLineSet ignored;     // the timeline's, as the phase began
    std::uint32_t start_us;    // the first sample
    std::uint32_t end_us;      // the last
    int first;                 // the index of its first change
    LptPadLineSet start_lines; // as they were before its first sample
    LptPadLineSet end_lines;   // at its last sample
    LptPadLineSet ever;        // active in some sample
    LptPadLineSet rose;        // went from rest to active
    LptPadLineSet changed;
    LptPadLineSet steady; // unchanged for kSettleUs, or since the phase began, at its end
    bool lost;            // some change of it found the array full
};

struct Timeline {
    LptPadLineSet ignored; // read and kept, but neither waited for nor judged from now on
    int count;             // changes kept
    bool full;             // a change came when the array was full
    bool read;             // the lines have been read once
    LptPadLineSet lines;   // as last read
    std::uint32_t stop_us; // the pass at which a key or Ctrl-C stopped the step
    PhaseRead phase[kPhases];
    std::uint32_t since_us[kLptPadLineCount]; // each line's last change, or its phase's start
    std::uint32_t at_us[kTimelineChanges];
    LptPadLineSet to[kTimelineChanges]; // the lines from that change on
};

// A step's timeline, empty, with the lines the check leaves out.
void StartTimeline(Timeline* t, LptPadLineSet ignored);

// The sampling's two steps, which a test also uses to build a timeline
// from a script: a phase begins at its first sample, and each sample is
// noted, changed or not.
void BeginPhase(Timeline* t, Phase p, std::uint32_t now_us);
void NoteSample(Timeline* t, Phase p, std::uint32_t now_us, LptPadLineSet lines);

// Samples phase p of the step that asks for `line`, with a key test before
// each sample, until it ends.  Each pass reads the clock before its key
// test, so that a key has its moment on the clock as a sample does.
// Every pass samples, and between two passes the processor is given away
// for a few tens of microseconds.  A stop of the process (Ctrl-Z) starts
// the phase over, its changes forgotten.
Ending SamplePhase(Timeline* t, Phase p, int buttons, int line);

// The lines other than those a phase ignored, which the check's verdicts
// are about.
[[nodiscard]] inline LptPadLineSet Judged(const PhaseRead& r, LptPadLineSet lines)
{
    return static_cast<LptPadLineSet>(lines & ~r.ignored);
}
