#include "tester/wiring_check.h"

#include <cstdint>

#include "driver/lptpad.h"
#include "portio/services.h"

namespace {

// A switch bounces for a few milliseconds when it closes or opens.
constexpr std::uint32_t kSettleMs = 30;
// How long the user has to push a line, and to let go of it.
constexpr std::uint32_t kWaitMs = 10000;
constexpr int kWaitSeconds = static_cast<int>(kWaitMs / 1000);

enum Outcome { kSettled, kTimedOut, kKeyPressed };

struct Wait {
    Outcome outcome;
    LptPadLineSet lines;  // the settled set, or the last one seen
    LptPadLineSet ever;   // lines active in some sample
    LptPadLineSet rose;   // lines that left rest during the wait
    LptPadLineSet steady; // lines that, at the end, have settled as they are
};

// Since when one line has read as it does now.
struct LineClock {
    std::uint32_t since; // ClockMs at the change
    int steps;           // how often the clock moved since then
};

// The settle rule: a line counts as it reads once it has stayed so for
// kSettleMs and across one whole step of the clock, so that a coarse clock
// (DOS's 55 ms tick) cannot take a bounce between two of its readings for
// a steady line.
bool Settled(const LineClock& c, std::uint32_t now)
{
    return now - c.since >= kSettleMs && c.steps >= 2;
}

// Samples, with a key test before each sample, until the lines other than
// `ignore` have settled, at rest when `rest` or away from it when not.
// Every pass samples, whatever the clock says, and between two passes the
// processor is given away for at most a millisecond.  A stop of the
// process (Ctrl-Z) starts the wait over.
Wait WaitForLines(int buttons, bool rest, LptPadLineSet ignore)
{
    Wait w{kTimedOut, 0, 0, 0, 0};
    LineClock clock[kLptPadLineCount];
    std::uint32_t start = 0, last_t = 0;
    bool sampled = false;
    for (;;) {
        if (PollKey()) {
            w.outcome = kKeyPressed;
            return w;
        }
        if (ResumedFromStop())
            sampled = false;
        const std::uint32_t t = ClockMs();
        const auto now = static_cast<LptPadLineSet>(ReadLptPadLines(buttons) & ~ignore);
        if (!sampled) {
            sampled = true;
            start = last_t = t;
            w = Wait{kTimedOut, now, now, 0, 0};
            for (LineClock& c : clock)
                c = LineClock{t, 0};
        }
        bool all_settled = true;
        w.steady = 0;
        for (int k = 0; k < kLptPadLineCount; ++k) {
            const LptPadLineSet bit = LptPadLineBit(k);
            LineClock& c = clock[k];
            if ((now ^ w.lines) & bit)
                c = LineClock{t, 0};
            else if (t != last_t)
                ++c.steps;
            if (Settled(c, t))
                w.steady = static_cast<LptPadLineSet>(w.steady | bit);
            else
                all_settled = false;
        }
        w.rose = static_cast<LptPadLineSet>(w.rose | (now & ~w.lines));
        w.ever = static_cast<LptPadLineSet>(w.ever | now);
        w.lines = now;
        last_t = t;
        if ((now == 0) == rest && all_settled) {
            w.outcome = kSettled;
            return w;
        }
        if (t - start >= kWaitMs)
            return w;
        IdleBriefly();
    }
}

int LinesIn(LptPadLineSet set)
{
    int n = 0;
    for (; set != 0; set = static_cast<LptPadLineSet>(set & (set - 1)))
        ++n;
    return n;
}

int FirstIn(LptPadLineSet set)
{
    int i = 0;
    while (!(set & LptPadLineBit(i)))
        ++i;
    return i;
}

const LptSignal& SignalOf(int i)
{
    return *kLptPadLines[i].signal;
}

const char* NameOf(int i)
{
    return kLptPadLines[i].name;
}

// What a step found for a line; the summary repeats it for each line that
// is not right.
enum Found {
    kNotChecked, // a key ended the check first
    kRight,
    kInstead,        // one other line moved
    kTogether,       // several lines moved
    kNothing,        // nothing moved
    kUnsteady,       // it changed but never settled
    kOthersUnsteady, // other lines never settled while it was asked for
    kStillHeld,      // it did not come back after Let go
    kHeldAtStart,    // it read held as the port was taken
    kReleaseNotSeen, // right, but a key came before it was let go
};

// What the check saw, for the answers and the conclusions that only the
// whole run shows.
struct Run {
    const CheckPlan* plan;
    int lines; // how many lines are asked for
    Found found[kLptPadLineCount];
    LptPadLineSet seen[kLptPadLineCount]; // what moved in each step
    LptPadLineSet left_out;               // held or unsteady lines, out of the readings
    LptPadLineSet moved;                  // every line that moved in any step
    int silent;                           // steps in a row in which nothing moved
    int silent_steps;
    bool hinted;
    bool stopped; // by a key
};

// "UP, pin 10 (ACK): ", in front of each answer.
void PrintHead(int i)
{
    Print("%s, pin %d (%s): ", NameOf(i), SignalOf(i).pin, SignalOf(i).name);
}

// "pins 15 and 11"
void PrintPinNumbers(LptPadLineSet set)
{
    int left = LinesIn(set);
    Print("pins");
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if (!(set & LptPadLineBit(i)))
            continue;
        --left;
        Print("%s%d%s", left == 0 ? " and " : " ", SignalOf(i).pin, left > 1 ? "," : "");
    }
}

// The first line of an answer after its head, which the summary repeats.
void PrintFound(const Run& run, int i)
{
    switch (run.found[i]) {
    case kNotChecked:
        Print("not checked: stopped by a key");
        break;
    case kRight:
        Print("ok");
        break;
    case kInstead: {
        const int other = FirstIn(run.seen[i]);
        Print("pin %d (%s) moved instead", SignalOf(other).pin, SignalOf(other).name);
        break;
    }
    case kTogether:
        PrintPinNumbers(run.seen[i]);
        Print(" moved together");
        break;
    case kNothing:
        Print("nothing moved in %d s", kWaitSeconds);
        break;
    case kUnsteady:
        Print("never settled: a loose wire or a dirty switch");
        break;
    case kOthersUnsteady:
        Print("not checked: other lines never settled");
        break;
    case kStillHeld:
        Print("still held %d s after Let go", kWaitSeconds);
        break;
    case kHeldAtStart:
        Print("reads held from the start");
        break;
    case kReleaseNotSeen:
        Print("not seen to come back: stopped by a key");
        break;
    }
}

constexpr char kHeldCause[] = "  a stuck switch, or a wire touching ground\n";

// A whole answer: head, what was found and, for a fault, its likely cause
// on a line of its own.
void PrintAnswer(const Run& run, int i)
{
    PrintHead(i);
    PrintFound(run, i);
    Print("\n");
    switch (run.found[i]) {
    case kInstead: {
        const int other = FirstIn(run.seen[i]);
        if (other < kLptPadDirections)
            Print("  its wire is on %s's pin, unless the stick went %s by mistake\n", NameOf(other),
                  NameOf(other));
        else
            Print("  its wire is on %s's pin, unless %s was pressed by mistake\n", NameOf(other),
                  NameOf(other));
        break;
    }
    case kTogether:
        Print("  two wires touching, or a switch that closes two\n");
        break;
    case kNothing:
        Print("  an open wire, or a broken switch\n");
        break;
    case kStillHeld:
    case kHeldAtStart:
        Print("%s", kHeldCause);
        break;
    default:
        break;
    }
}

void PrintPrompt(int i)
{
    if (i < kLptPadDirections)
        Print("Push the stick %s and hold it\n", NameOf(i));
    else
        Print("Press %s and hold it\n", NameOf(i));
}

bool IsRight(Found f)
{
    return f == kRight;
}

// Two wires each on the other's pin, or two wires touching: each of the
// two steps saw the same thing, which a slip of the hand does not do twice.
void PrintPairs(const Run& run)
{
    for (int i = 0; i < run.lines; ++i) {
        for (int j = i + 1; j < run.lines; ++j) {
            const LptPadLineSet a = run.seen[i], b = run.seen[j];
            const auto both = static_cast<LptPadLineSet>(LptPadLineBit(i) | LptPadLineBit(j));
            const char* how = nullptr;
            if (run.found[i] == kInstead && a == LptPadLineBit(j) && b == LptPadLineBit(i))
                how = "are swapped";
            else if (run.found[i] == kTogether && a == both && b == both)
                how = "touch";
            if (how)
                Print("The wires of %s and %s %s (pins %d and %d).\n", NameOf(i), NameOf(j), how,
                      SignalOf(i).pin, SignalOf(j).pin);
        }
    }
}

LptPadLineSet ExtrasHeld(const Run& run)
{
    LptPadLineSet set = 0;
    for (int i = run.lines; i < kLptPadLineCount; ++i) {
        if (run.plan->held & LptPadLineBit(i))
            set = static_cast<LptPadLineSet>(set | LptPadLineBit(i));
    }
    return set;
}

// FIRE_2 to FIRE_4 on a port that reads them, all silent.
bool ExtrasSilent(const Run& run)
{
    if (run.lines != kLptPadLineCount)
        return false;
    for (int i = LptPadLinesRead(1); i < kLptPadLineCount; ++i) {
        if (run.found[i] != kNothing)
            return false;
    }
    return true;
}

// The count, then one line for each line that is not right, then what
// the run as a whole points to: the last lines on the screen.
void PrintSummary(Run& run)
{
    const LptPadLineSet extras = ExtrasHeld(run);
    for (int i = run.lines; i < kLptPadLineCount; ++i) {
        if (extras & LptPadLineBit(i))
            run.found[i] = kHeldAtStart;
    }
    const int total = run.lines + LinesIn(extras);
    int right = 0;
    for (int i = 0; i < run.lines; ++i)
        right += IsRight(run.found[i]) ? 1 : 0;
    Print("\nWiring check: %d of %d lines right%s.\n", right, total,
          run.stopped ? "; stopped by a key" : "");
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if ((i < run.lines || (extras & LptPadLineBit(i))) && !IsRight(run.found[i])) {
            PrintHead(i);
            PrintFound(run, i);
            Print("\n");
        }
    }
    PrintPairs(run);
    const char* first_extra = NameOf(LptPadLinesRead(1));
    const char* last = NameOf(kLptPadLineCount - 1);
    switch (run.plan->fewer) {
    case FewerLines::kNone:
        break;
    case FewerLines::kCannotRead:
        Print("%s to %s not checked: this port cannot read its control lines.\n", first_extra,
              last);
        break;
    case FewerLines::kHeldButton:
        Print("%s to %s not checked: a held button makes this a one-button port.\n", first_extra,
              last);
        break;
    case FewerLines::kAskedOne:
        Print("%s to %s not asked for (%s 1).\n", first_extra, last, run.plan->option);
        break;
    }
    if (run.moved == 0 && run.silent_steps > 0) {
        Print("nothing moved at all: not plugged in, or the common ground wire is open.\n");
    } else if (ExtrasSilent(run)) {
        Print("%s to %s all silent: a one-button stick (then %s 1), or a port\n", first_extra, last,
              run.plan->option);
        Print("  that reads back its control latch (try another port mode in its setup).\n");
    }
}

// Before a step for a line that is out of the readings: whether it has
// come back to rest, and then it is asked for after all.
bool BackAtRest(Run& run, int i)
{
    const LptPadLineSet bit = LptPadLineBit(i);
    if (!(run.left_out & bit))
        return true;
    if (ReadLptPadLines(run.plan->buttons) & bit)
        return false;
    run.left_out = static_cast<LptPadLineSet>(run.left_out & ~bit);
    return true;
}

// A wait that ended without the lines settling names each line that left
// rest during it or is away from rest at its end: one that has settled
// away from rest is still held (after Let go), any other never settled.
// Those are left out from now on.  Returns the lines that never settled.
LptPadLineSet Unsettled(Run& run, const Wait& w, bool release)
{
    const auto named = static_cast<LptPadLineSet>(w.rose | w.lines);
    const auto held = static_cast<LptPadLineSet>(named & w.lines & w.steady);
    const auto unsteady = static_cast<LptPadLineSet>(named & ~held);
    for (int k = 0; k < run.lines; ++k) {
        const LptPadLineSet bit = LptPadLineBit(k);
        if (unsteady & bit)
            run.found[k] = kUnsteady;
        else if (release && (held & bit))
            run.found[k] = kStillHeld;
        else
            continue;
        PrintAnswer(run, k);
    }
    run.left_out = static_cast<LptPadLineSet>(run.left_out | unsteady | (release ? held : 0));
    return unsteady;
}

// Asks for line i and then for letting go.  False when a key ended the
// check.
bool CheckLine(Run& run, int i)
{
    const int buttons = run.plan->buttons;
    const LptPadLineSet bit = LptPadLineBit(i);
    if (!BackAtRest(run, i)) {
        if (run.found[i] == kNotChecked)
            run.found[i] = (run.plan->held & bit) ? kHeldAtStart : kStillHeld;
        PrintHead(i);
        Print("not checked: %s\n", run.found[i] == kHeldAtStart ? "it reads held from the start"
                                   : run.found[i] == kUnsteady
                                       ? "it never settled in an earlier step"
                                       : "it is still held from an earlier step");
        return true;
    }
    PrintPrompt(i);
    const Wait held = WaitForLines(buttons, false, run.left_out);
    if (held.outcome == kKeyPressed) {
        run.found[i] = kNotChecked;
        return false;
    }
    run.moved = static_cast<LptPadLineSet>(run.moved | held.ever);
    run.seen[i] = held.lines;
    if (held.outcome == kTimedOut) {
        run.seen[i] = 0;
        if (held.ever == 0) {
            run.found[i] = kNothing;
            PrintAnswer(run, i);
        } else if (!(Unsettled(run, held, false) & bit)) {
            run.found[i] = kOthersUnsteady;
            PrintAnswer(run, i);
        }
    } else {
        run.found[i] = held.lines == bit ? kRight : LinesIn(held.lines) == 1 ? kInstead : kTogether;
        PrintAnswer(run, i);
    }
    run.silent = held.ever == 0 ? run.silent + 1 : 0;
    run.silent_steps += held.ever == 0 ? 1 : 0;

    Print("Let go\n");
    const Wait released = WaitForLines(buttons, true, run.left_out);
    if (released.outcome == kKeyPressed) {
        if (run.found[i] == kRight)
            run.found[i] = kReleaseNotSeen;
        return false;
    }
    run.moved = static_cast<LptPadLineSet>(run.moved | released.ever);
    if (released.outcome == kTimedOut)
        (void)Unsettled(run, released, true);
    if (run.silent >= 2 && !run.hinted) {
        run.hinted = true;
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
    Run run{};
    run.plan = &plan;
    run.lines = LptPadLinesRead(plan.buttons);
    run.left_out = plan.held;
    for (int i = 0; i < run.lines; ++i) {
        if (!CheckLine(run, i)) {
            run.stopped = true;
            break;
        }
    }
    PrintSummary(run);
    bool all_right = !run.stopped && ExtrasHeld(run) == 0;
    for (int i = 0; i < run.lines; ++i)
        all_right = all_right && IsRight(run.found[i]);
    return all_right ? 0 : 1;
}
