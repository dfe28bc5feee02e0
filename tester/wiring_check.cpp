#include "tester/wiring_check.h"

#include "driver/lptpad.h"
#include "portio/services.h"
#include "tester/check_print.h"
#include "tester/judge.h"
#include "tester/record.h"
#include "tester/timeline.h"

namespace {

// One step's readings: 6 KiB, too much for DOS's stack.
Timeline g_step;
CheckRun g_run;

bool Stops(Ending e)
{
    return e == Ending::kKey || e == Ending::kInterrupt;
}

// Before a step for a line that an earlier step left out of the readings:
// whether it has come back to rest, and then it is asked for after all.
// A line held as the port was taken stays out: the port was taken without
// it.
bool BackAtRest(CheckRun* run, int buttons, int i)
{
    const LptPadLineSet bit = LptPadLineBit(i);
    if (!(run->left_out & bit))
        return true;
    if (run->held & bit)
        return false;
    // A key test first, as before every sample, so that a replay of the
    // run sees the lines as they were at this moment.
    const std::uint32_t now_us = ClockUs();
    (void)PollKey();
    const LptPadLineSet lines = ReadLptPadLines(buttons);
    RecordReading(now_us, lines, buttons);
    if (lines & bit)
        return false;
    run->left_out = static_cast<LptPadLineSet>(run->left_out & ~bit);
    return true;
}

// Asks for line i, then for keeping it held when it answered right, then
// for letting go, judging and answering as each phase ends.  False when a
// key ended the check.
bool CheckLine(CheckRun* run, int buttons, int i)
{
    if (!BackAtRest(run, buttons, i)) {
        Answer why = run->found[i];
        if (why == Answer::kNotChecked)
            why = (run->held & LptPadLineBit(i)) ? Answer::kHeldAtStart : Answer::kStillHeld;
        run->found[i] = why;
        PrintNotAsked(i, why);
        return true;
    }
    Timeline& t = g_step;
    StartTimeline(&t, run->left_out);
    PrintPrompt(i);
    Ending e = SamplePhase(&t, Phase::kPush, buttons, i);
    StepFindings f = JudgeStep(t, i);
    PrintPush(*run, i, f);
    if (!Stops(e) && f.answer == Answer::kOk) {
        Print("Keep holding\n");
        e = SamplePhase(&t, Phase::kHold, buttons, i);
        f = JudgeStep(t, i);
        PrintHold(*run, i, f);
    }
    if (!Stops(e)) {
        Print("Let go\n");
        // A line found unsettled while held is waited for no longer.
        t.ignored = static_cast<LptPadLineSet>(t.ignored | Unsteady(f));
        e = SamplePhase(&t, Phase::kLetGo, buttons, i);
        f = JudgeStep(t, i);
        if (!Stops(e))
            PrintLetGo(*run, i, f);
    }
    NoteStep(run, i, t, f);
    RecordStep(t, i, buttons);
    if (Stops(e)) {
        run->interrupted = e == Ending::kInterrupt;
        RecordStop(t.stop_us, run->interrupted);
        return false;
    }
    if (SilentTwice(*run)) {
        run->hinted = true;
        Print("(If the joystick is not plugged in, hit a key to stop the check.)\n");
    }
    return true;
}

} // namespace

int CheckWiring(const CheckPlan& plan)
{
    // The user answers each prompt, so each must arrive at once, on a
    // file or a pipe as on a terminal.
    WriteOutEachPrint();
    Print("\nWiring check: do what each line asks and hold it until the answer shows.\n"
          "Hit any key to stop the check.\n\n");
    CheckRun& run = g_run;
    StartRun(&run, LptPadLinesRead(plan.buttons), plan.held);
    for (int i = 0; i < run.lines; ++i) {
        if (!CheckLine(&run, plan.buttons, i)) {
            run.stopped = true;
            break;
        }
    }
    // The extra buttons whose being held made the port one-button, in the
    // place of their steps.
    const LptPadLineSet extras = ExtrasHeld(run);
    for (int i = run.lines; i < kLptPadLineCount && !run.stopped; ++i) {
        if (extras & LptPadLineBit(i))
            PrintNotAsked(i, Answer::kHeldAtStart);
    }
    PrintSummary(run, plan);
    bool all_right = !run.stopped && plan.held == 0;
    for (int i = 0; i < run.lines; ++i)
        all_right = all_right && run.found[i] == Answer::kOk;
    return all_right ? 0 : 1;
}
