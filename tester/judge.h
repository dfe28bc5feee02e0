// What the wiring check concludes from what it read: pure functions from a
// step's timeline to that step's findings, and from every step to the
// run's.  Nothing here reads a port, a clock or a key, or prints.  Every
// figure is kept as it is printed, in tenths of a millisecond.
#pragma once

#include <cstdint>

#include "driver/lptpad.h"
#include "tester/timeline.h"

// What a step found for its line; the summary repeats it for each line
// that is not right.
enum class Answer : std::uint8_t {
    kNotChecked,     // a key ended the check first
    kOk,             // only this line moved, and it settled
    kInstead,        // one other line moved
    kTogether,       // several lines moved
    kNothing,        // nothing moved
    kUnsteady,       // it changed but never settled
    kOthersUnsteady, // other lines never settled while it was asked for
    kStillHeld,      // it did not come back after Let go
    kHeldAtStart,    // it read held as the port was taken
    kReleaseNotSeen, // ok, but a key came before it was let go
};

struct StepFindings {
    Answer answer;
    LptPadLineSet seen;              // what the push settled on
    LptPadLineSet unsteady[kPhases]; // lines that never settled in each phase
    LptPadLineSet still_held;        // lines still held when Let go timed out
    // Of the switch of a line whose push was ok: timed, or lost when the
    // step had more changes than its timeline keeps, and then no figure
    // of it is claimed.  A line still held after Let go keeps its push's.
    bool timed;
    bool lost;
    int close_tenths; // its bounce as it closed
    bool close_long;  // over kLongBounceTenths
    int drop_outs;    // while held
    int drop_out_tenths;
    int opening_tenths; // the longest single opening in the drop-outs
    bool let_go_early;  // opened for the settle time before Let go
    bool release_timed; // it closed, settled, and was let go after Let go
    int open_tenths;    // the release's bounce
    bool open_long;
    // Other lines that moved and came back in each phase, for how long.
    LptPadLineSet moved_too[kPhases];
    int moved_too_tenths[kPhases][kLptPadLineCount];
};

// The lines a step found never settling, in any phase.
[[nodiscard]] LptPadLineSet Unsteady(const StepFindings& f);

// The findings of the phases of `t` that have run, for the step that
// asked for `line`.
[[nodiscard]] StepFindings JudgeStep(const Timeline& t, int line);

// What the check keeps of the run: each line's answer and what its step
// saw, for the summary and the conclusions that only the whole run shows.
struct CheckRun {
    int lines;          // how many lines are asked for
    LptPadLineSet held; // lines that read held as the port was taken
    Answer found[kLptPadLineCount];
    StepFindings step[kLptPadLineCount];
    LptPadLineSet left_out; // held or unsettled lines, out of the readings
    LptPadLineSet moved;    // every line that changed in any step
    int silent;             // steps in a row in which nothing moved
    int silent_steps;
    bool hinted;      // that a key stops the check, after two silent steps
    bool stopped;     // by a key
    bool interrupted; // by Ctrl-C
};

// A run that asks for the first `lines` lines, with `held` read held as
// the port was taken: those are left out, and an extra button among them
// is named as held from the start.
void StartRun(CheckRun* run, int lines, LptPadLineSet held);

// Adds the step that asked for `line` to the run: its answer, and the
// answers it gives the other lines it found unsettled or still held.
void NoteStep(CheckRun* run, int line, const Timeline& t, const StepFindings& f);

// Whether the check should now say, once, that a key stops it: after
// two steps in a row in which nothing moved.
[[nodiscard]] bool SilentTwice(const CheckRun& run);

// Two lines that each step saw as the other's, or both together: which a
// slip of the hand does not do twice.
enum class Pair : std::uint8_t { kNone, kSwapped, kTouching };
[[nodiscard]] Pair JudgePair(const CheckRun& run, int i, int j);

// The extra buttons held from the start, named in the summary beside the
// lines asked for.
[[nodiscard]] LptPadLineSet ExtrasHeld(const CheckRun& run);
[[nodiscard]] int LinesRight(const CheckRun& run);
[[nodiscard]] bool NothingMovedAtAll(const CheckRun& run);
// FIRE_2 to FIRE_4 asked for, and their pins moved in no step of the run.
[[nodiscard]] bool ExtrasSilent(const CheckRun& run);

// The pins of the lines the summary names as at fault: a wrong answer,
// another line its step saw instead or with it, a drop-out or another
// line that moved; bit p for pin p.  0 when none is.
[[nodiscard]] std::uint32_t PinsAtFault(const CheckRun& run);

// What the summary advises for lptpad-input's filters, or why it gives no
// window.
enum class Window : std::uint8_t {
    kNoneTimed, // no switch answered ok: nothing to say
    kStopped,   // the check did not run to its end
    kUnsettled, // a line never settled
    kUntimed,   // a step changed too often to time
    kReplace,   // longer than any window covers
    kDefault,   // the default window covers it
    kWider,     // a window above the default
};

struct Advice {
    Window window;
    int bounce_tenths; // the longest, closing or opening
    int bounce_line;   // whose, or -1 for none
    int window_ms;     // the window advised, or for kReplace the longest there is
    bool hides_taps;   // a window above kFastTapMs
    int delay_ms;      // the release delay that bridges the drop-outs, 0 for none
    int opening_tenths;
    int opening_line;
};

[[nodiscard]] Advice Advise(const CheckRun& run);
