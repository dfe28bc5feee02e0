// The wiring check's words: each finding of the judging as text, and
// nothing decided here.
#pragma once

#include "tester/judge.h"
#include "tester/wiring_check.h"

void PrintPrompt(int line);

// What each phase of the step that asked for `line` found, as the phase
// ends: the answer after the push, then what the hold and the release
// showed.
void PrintPush(const CheckRun& run, int line, const StepFindings& f);
void PrintHold(const CheckRun& run, int line, const StepFindings& f);
void PrintLetGo(const CheckRun& run, int line, const StepFindings& f);

// A line that an earlier step left out, not asked for.
void PrintNotAsked(int line, Answer why);

// The count, one line for each line that is not right, then what the run
// as a whole points to and the advice: the last lines on the screen.
void PrintSummary(const CheckRun& run, const CheckPlan& plan);
