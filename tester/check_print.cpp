#include "tester/check_print.h"

#include <cstdint>

#include "driver/lptpad.h"
#include "portio/lpt_registers.h"
#include "portio/services.h"
#include "tester/advice.h"
#include "tester/judge.h"
#include "tester/switch_model.h"
#include "tester/wiring_check.h"
#include "texts/held_button.h"
#include "texts/input_filters.h"
#include "texts/verdicts.h"

namespace {

// The advice's words where lptpad-input is built, or without it.
const char* Form(const char* with_input, const char* without)
{
#ifdef LPTPAD_INPUT_PROGRAM_BUILT
    (void)without;
    return with_input;
#else
    (void)with_input;
    return without;
#endif
}

const LptSignal& SignalOf(int i)
{
    return *kLptPadLines[i].signal;
}

const char* NameOf(int i)
{
    return kLptPadLines[i].name;
}

void PrintMs(int tenths)
{
    Print("%d.%d ms", tenths / 10, tenths % 10);
}

// "UP, pin 10 (ACK): ", in front of each answer.
void PrintHead(int i)
{
    Print("%s, pin %d (%s): ", NameOf(i), SignalOf(i).pin, SignalOf(i).name);
}

// "pins 15 and 11"
void PrintPinNumbers(LptPadLineSet set)
{
    int left = LptPadLinesIn(set);
    Print("pins");
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if (!(set & LptPadLineBit(i)))
            continue;
        --left;
        Print("%s%d%s", left == 0 ? " and " : " ", SignalOf(i).pin, left > 1 ? "," : "");
    }
}

// What stopped the check early.
const char* StoppedBy(const CheckRun& run)
{
    return run.interrupted ? "Ctrl-C" : "a key";
}

// The first line of an answer after its head, which the summary repeats.
void PrintFound(const CheckRun& run, Answer a, const StepFindings& f)
{
    switch (a) {
    case Answer::kNotChecked:
        Print("not checked: stopped by %s", StoppedBy(run));
        break;
    case Answer::kOk:
        if (!f.timed) {
            Print("ok, too many changes to time");
        } else if (f.close_tenths == 0) {
            Print("ok, no bounce");
        } else {
            Print("ok, bounced ");
            PrintMs(f.close_tenths);
        }
        break;
    case Answer::kInstead: {
        const int other = LptPadFirstLine(f.seen);
        Print("pin %d (%s) moved instead", SignalOf(other).pin, SignalOf(other).name);
        break;
    }
    case Answer::kTogether:
        PrintPinNumbers(f.seen);
        Print(" moved together");
        break;
    case Answer::kNothing:
        Print("nothing moved in %d s", kWaitSeconds);
        break;
    case Answer::kUnsteady:
        Print("never settled: a loose wire or a dirty switch");
        break;
    case Answer::kOthersUnsteady:
        Print("not checked: other lines never settled");
        break;
    case Answer::kStillHeld:
        Print("still held %d s after Let go", kWaitSeconds);
        break;
    case Answer::kHeldAtStart:
        Print("reads held from the start");
        break;
    case Answer::kReleaseNotSeen:
        Print("not seen to come back: stopped by %s", StoppedBy(run));
        break;
    }
}

// What a long bounce does to a game.
void PrintBounceCause(bool long_bounce)
{
    if (long_bounce)
        Print("  over %d ms: a game may take one push for two (double presses)\n",
              kLongBounceTenths / 10);
}

// A whole answer: head, what was found and, for a fault, its likely cause
// on a line of its own.
void PrintAnswer(const CheckRun& run, int i, Answer a, const StepFindings& f)
{
    PrintHead(i);
    PrintFound(run, a, f);
    Print("\n");
    switch (a) {
    case Answer::kInstead: {
        const int other = LptPadFirstLine(f.seen);
        if (other < kLptPadDirections)
            Print("  its wire is on %s's pin, unless the stick went %s by mistake\n", NameOf(other),
                  NameOf(other));
        else
            Print("  its wire is on %s's pin, unless %s was pressed by mistake\n", NameOf(other),
                  NameOf(other));
        break;
    }
    case Answer::kTogether:
        Print("  two wires touching, or a switch that closes two\n");
        break;
    case Answer::kNothing:
        Print("  an open wire, or a broken switch\n");
        break;
    case Answer::kStillHeld:
    case Answer::kHeldAtStart:
        Print("  " LPTPAD_HELD_CAUSE_TEXT "\n");
        break;
    case Answer::kOk:
        PrintBounceCause(f.close_long);
        break;
    default:
        break;
    }
}

// "dropped out for 0.5 ms while held", or how often and the longest.
void PrintDropOuts(const StepFindings& f)
{
    if (f.drop_outs == 1)
        Print("dropped out for ");
    else
        Print("dropped out %d times, the longest ", f.drop_outs);
    PrintMs(f.drop_out_tenths);
    Print(" while held\n");
}

// "pin 11 (BUSY) moved too, for 2.0 ms"
void PrintMovedToo(int k, int tenths)
{
    Print("pin %d (%s) moved too, for ", SignalOf(k).pin, SignalOf(k).name);
    PrintMs(tenths);
    Print("\n");
}

// Each other line that moved in phase p of the step for `line`.
void PrintOthers(int line, const StepFindings& f, Phase p, bool with_cause)
{
    const int at = static_cast<int>(p);
    for (int k = 0; k < kLptPadLineCount; ++k) {
        if (!(f.moved_too[at] & LptPadLineBit(k)))
            continue;
        PrintHead(line);
        PrintMovedToo(k, f.moved_too_tenths[at][k]);
        if (with_cause)
            Print("  two wires brushing inside the stick, or a push that slipped\n");
    }
}

// Each line of the run that a wait named as never settling (or, after
// Let go, still held), in the order of the lines.
void PrintNamed(const CheckRun& run, LptPadLineSet unsteady, LptPadLineSet held,
                const StepFindings& f)
{
    for (int k = 0; k < run.lines; ++k) {
        if (unsteady & LptPadLineBit(k))
            PrintAnswer(run, k, Answer::kUnsteady, f);
        else if (held & LptPadLineBit(k))
            PrintAnswer(run, k, Answer::kStillHeld, f);
    }
}

// "Longest bounce 12.0 ms, pin 15 (ERROR, RIGHT):"
void PrintLongest(const char* what, int tenths, int line)
{
    Print("%s ", what);
    PrintMs(tenths);
    Print(", pin %d (%s, %s):\n  ", SignalOf(line).pin, SignalOf(line).name, NameOf(line));
}

void PrintWindowAdvice(const CheckRun& run, const Advice& a)
{
    const AdviceRule& rule = AdviceRuleFor(a.window);
    const char* before = Form(rule.before_with_input, rule.before);
    const char* after = Form(rule.after_with_input, rule.after);
    if (!before)
        return;
    if (rule.longest && a.bounce_line < 0)
        Print("No bounce seen: ");
    else if (rule.longest)
        PrintLongest("Longest bounce", a.bounce_tenths, a.bounce_line);
    Print("%s", before);
    if (after)
        Print("%d%s", a.window_ms, after);
    else if (a.window == Window::kStopped)
        Print("%s.", StoppedBy(run));
    Print("\n");
    if (a.hides_taps)
        Print("  a window over %d ms also hides a quick push and let go.\n", kFastTapMs);
}

void PrintBlanks(int n)
{
    while (n-- > 0)
        Print(" ");
}

// One row of the plug, from pin `from` down to pin `to` as seen from the
// solder side, each pin four columns wide, behind `indent` blanks: the
// numbers, then what marks them.
void PrintPinRow(int indent, int from, int to, std::uint32_t marked)
{
    PrintBlanks(indent);
    for (int pin = from; pin >= to; --pin)
        Print("%4d", pin);
    Print("\n");
    int blanks = indent;
    for (int pin = from; pin >= to; --pin) {
        const char mark = (marked & (1u << pin)) ? '*' : pin >= kLptFirstGroundPin ? 'G' : ' ';
        blanks += 3;
        if (mark == ' ') {
            ++blanks;
            continue;
        }
        PrintBlanks(blanks);
        Print("%c", mark);
        blanks = 0;
    }
    Print("\n");
}

// The plug with the pins at fault marked, as the user holds it to mend a
// wire: from the solder side, where pin 1 is on the right.
void PrintPlug(std::uint32_t pins)
{
    Print("\nThe plug from the side where the wires are soldered, pin 1 at the top\n"
          "right; * marks a pin at fault above, G a ground pin:\n");
    PrintPinRow(1, kLptWiderRowPins, 1, pins);
    PrintPinRow(3, kLptPins, kLptWiderRowPins + 1, pins);
}

} // namespace

void PrintPrompt(int i)
{
    if (i < kLptPadDirections)
        Print("Push the stick %s and hold it\n", NameOf(i));
    else
        Print("Press %s and hold it\n", NameOf(i));
}

void PrintPush(const CheckRun& run, int line, const StepFindings& f)
{
    switch (f.answer) {
    case Answer::kNotChecked:
        return;
    case Answer::kUnsteady:
    case Answer::kOthersUnsteady:
        PrintNamed(run, f.unsteady[static_cast<int>(Phase::kPush)], 0, f);
        if (f.answer == Answer::kOthersUnsteady)
            PrintAnswer(run, line, f.answer, f);
        break;
    default:
        PrintAnswer(run, line, f.answer, f);
        break;
    }
    PrintOthers(line, f, Phase::kPush, true);
}

void PrintHold(const CheckRun& run, int line, const StepFindings& f)
{
    if (f.unsteady[static_cast<int>(Phase::kHold)])
        PrintAnswer(run, line, Answer::kUnsteady, f);
    if (f.drop_outs > 0) {
        PrintHead(line);
        PrintDropOuts(f);
        Print("  a hold that breaks: a game sees a let go and a new push\n");
    }
    if (f.let_go_early) {
        PrintHead(line);
        Print("let go before Let go\n");
    }
    PrintOthers(line, f, Phase::kHold, true);
}

void PrintLetGo(const CheckRun& run, int line, const StepFindings& f)
{
    PrintNamed(run, f.unsteady[static_cast<int>(Phase::kLetGo)], f.still_held, f);
    if (f.release_timed && f.open_tenths > 0) {
        PrintHead(line);
        Print("bounced ");
        PrintMs(f.open_tenths);
        Print(" when let go\n");
        PrintBounceCause(f.open_long);
    }
    PrintOthers(line, f, Phase::kLetGo, true);
}

void PrintNotAsked(int line, Answer why)
{
    PrintHead(line);
    Print("not checked: %s\n", why == Answer::kHeldAtStart ? "it reads held from the start"
                               : why == Answer::kUnsteady
                                   ? "it never settled in an earlier step"
                                   : "it is still held from an earlier step");
}

void PrintSummary(const CheckRun& run, const CheckPlan& plan)
{
    const LptPadLineSet extras = ExtrasHeld(run);
    Print("\nWiring check: %d of %d lines right", LinesRight(run),
          run.lines + LptPadLinesIn(extras));
    if (run.stopped)
        Print("; stopped by %s", StoppedBy(run));
    Print(".\n");
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if ((i < run.lines || (extras & LptPadLineBit(i))) && run.found[i] != Answer::kOk) {
            PrintHead(i);
            PrintFound(run, run.found[i], run.step[i]);
            Print("\n");
        }
    }
    for (int i = 0; i < run.lines; ++i) {
        if (run.step[i].drop_outs > 0) {
            PrintHead(i);
            PrintDropOuts(run.step[i]);
        }
        for (int p = 0; p < kPhases; ++p)
            PrintOthers(i, run.step[i], static_cast<Phase>(p), false);
    }
    for (int i = 0; i < run.lines; ++i) {
        for (int j = i + 1; j < run.lines; ++j) {
            const Pair pair = JudgePair(run, i, j);
            if (pair != Pair::kNone)
                Print("The wires of %s and %s %s (pins %d and %d).\n", NameOf(i), NameOf(j),
                      pair == Pair::kSwapped ? "are swapped" : "touch", SignalOf(i).pin,
                      SignalOf(j).pin);
        }
    }
    const char* first_extra = NameOf(LptPadLinesRead(1));
    const char* last = NameOf(kLptPadLineCount - 1);
    switch (plan.fewer) {
    case FewerLines::kNone:
        break;
    case FewerLines::kCannotRead:
        Print("%s to %s not checked: " LPTPAD_CANNOT_READ_CONTROL_TEXT ".\n", first_extra, last);
        break;
    case FewerLines::kHeldButton:
        Print("%s to %s not checked: a held button makes this a one-button port.\n", first_extra,
              last);
        break;
    case FewerLines::kAskedOne:
        Print("%s to %s not asked for (%s 1).\n", first_extra, last, plan.option);
        break;
    }
    if (NothingMovedAtAll(run)) {
        Print("nothing moved at all: not plugged in, or the common ground wire is open.\n");
    } else if (ExtrasSilent(run)) {
        Print("%s to %s all silent: a one-button stick (then %s 1), or a port\n", first_extra, last,
              plan.option);
        Print("  that reads back its control latch (try another port mode in its setup).\n");
    }
    const Advice a = Advise(run);
    PrintWindowAdvice(run, a);
    if (a.delay_ms > 0) {
        PrintLongest("Longest opening in a drop-out", a.opening_tenths, a.opening_line);
        Print("%s%d%s\n",
              Form(LPTPAD_INPUT_PROGRAM " " LPTPAD_RELEASE_DELAY_OPTION " ", "a release delay of "),
              a.delay_ms, Form(" bridges it.", " ms bridges it."));
    }
    const std::uint32_t pins = PinsAtFault(run);
    if (pins != 0)
        PrintPlug(pins);
}
