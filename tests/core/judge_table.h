// The wiring check's judging as a table: scripted timelines of one step
// with what must be found in them, and runs of steps with what the
// summary must conclude and advise.  Freestanding, so that the DOS
// compiler builds and runs the very same table (JUDGE.COM under dosrun)
// as the host's GoogleTest does.
#pragma once

#include <cstdint>

#include "driver/lptpad.h"
#include "tester/judge.h"
#include "tester/timeline.h"

// The lines by their bits, in the order of the status line.
constexpr LptPadLineSet U = 1, D = 2, L = 4, R = 8, F1 = 16, F2 = 32, F3 = 64, F4 = 128;
enum { kUp, kDown, kLeft, kRight, kFire1, kFire2, kFire3, kFire4 };

// From at_us the lines read `lines`; then, `repeat` times every every_us,
// they change back and forth between what they were and that.
struct Change {
    std::uint32_t at_us;
    LptPadLineSet lines;
    int repeat;
    std::uint32_t every_us;
};

// One step: the line asked for, the lines ignored, how each phase ended
// and when (each begins where the one before ended, the push at 0), its
// changes, and the findings as DescribeStep gives them.
struct StepCase {
    const char* name;
    int line;
    LptPadLineSet ignored;
    Ending ending[kPhases];
    std::uint32_t end_us[kPhases];
    const Change* changes;
    int count;
    const char* want;
};

// One line of a run as its step found it: the answer, its bounces as it
// closed and, -1 for none timed, as it opened, the longest opening in its
// drop-outs (0 for none) and whether its step lost changes.
struct LineScript {
    Answer answer;
    int close_tenths;
    int open_tenths;
    int opening_tenths;
    bool lost;
};

// A run: the lines asked for, those that read held at the start, the
// lines that moved in its steps, whether a key stopped it, each line as
// found, the pairs' readings (seen) and what DescribeRun gives.
struct RunCase {
    const char* name;
    int lines;
    LptPadLineSet held;
    LptPadLineSet moved;
    bool stopped;
    LineScript line[kLptPadLineCount];
    LptPadLineSet seen[kLptPadLineCount];
    const char* want;
};

// A short text, made without a C library.
struct Text {
    char s[200];
    int n;
};
void Add(Text* t, const char* s);
void AddInt(Text* t, int v);
void AddTenths(Text* t, int tenths);
bool Same(const char* a, const char* b);

// The findings of a step, "ok close 1.0; release 1.0" and the like, and
// the run's conclusions and advice, "right 7; window 13 RIGHT 12.0".
void DescribeStep(const StepFindings& f, Text* out);
void DescribeRun(const CheckRun& run, Text* out);

// A case's timeline as the sampling would have made it, through the
// sampling's own steps, and the run of a case.
void BuildTimeline(const StepCase& c, Timeline* t);
void BuildRun(const RunCase& c, CheckRun* run);

extern const StepCase kStepCases[];
extern const int kStepCaseCount;
extern const RunCase kRunCases[];
extern const int kRunCaseCount;
