#include "tester/wiring_check.h"

#include <cstdint>

#include "driver/lptpad.h"
#include "portio/services.h"
#include "texts/held_button.h"

namespace {

// A switch bounces for a few milliseconds when it closes or opens: a line
// counts as it reads once it has stayed so this long.
constexpr std::uint32_t kSettleUs = 30000;
// How long the user has to push a line, and to let go of it.
constexpr std::uint32_t kWaitUs = 10000000;
constexpr int kWaitSeconds = static_cast<int>(kWaitUs / 1000000);
// How long a line is watched while the user keeps holding it, and the
// shortest opening in that time that counts as a drop-out.
constexpr std::uint32_t kHoldUs = 500000;
constexpr std::uint32_t kDropOutUs = 100;
// A bounce longer than this turns one push into two for a game that reads
// its joystick every few milliseconds.
constexpr std::uint32_t kLongBounceUs = 5000;
constexpr int kLongBounceMs = static_cast<int>(kLongBounceUs / 1000);

enum Outcome { kSettled, kTimedOut, kKeyPressed };

struct Wait {
    Outcome outcome;
    LptPadLineSet lines;   // the settled set, or the last one seen
    LptPadLineSet ever;    // lines active in some sample
    LptPadLineSet rose;    // lines that left rest during the wait
    LptPadLineSet steady;  // lines that, at the end, have settled as they are
    LptPadLineSet changed; // lines that changed during the wait
    // ClockUs of each line's first and last change, where it changed.
    std::uint32_t first_change[kLptPadLineCount];
    std::uint32_t last_change[kLptPadLineCount];
};

// How long line k bounced in a wait: from its first change to the last,
// after which it held for the settle time.
std::uint32_t BounceUs(const Wait& w, int k)
{
    return (w.changed & LptPadLineBit(k)) ? w.last_change[k] - w.first_change[k] : 0;
}

// Samples, with a key test before each sample, until the lines other than
// `ignore` have each stayed as they read for kSettleUs, at rest when
// `rest` or away from it when not.  Every pass samples, and between two
// passes the processor is given away for a few tens of microseconds, so a
// change is timed to a tenth of a millisecond.  A stop of the process
// (Ctrl-Z) starts the wait over.
Wait WaitForLines(int buttons, bool rest, LptPadLineSet ignore)
{
    Wait w{};
    std::uint32_t since[kLptPadLineCount] = {}; // when each line last changed
    std::uint32_t start = 0;
    bool sampled = false;
    for (;;) {
        if (PollKey()) {
            w.outcome = kKeyPressed;
            return w;
        }
        if (ResumedFromStop())
            sampled = false;
        const std::uint32_t t = ClockUs();
        const auto now = static_cast<LptPadLineSet>(ReadLptPadLines(buttons) & ~ignore);
        if (!sampled) {
            sampled = true;
            start = t;
            w = Wait{};
            w.outcome = kTimedOut;
            w.lines = w.ever = now;
            for (std::uint32_t& c : since)
                c = t;
        }
        bool all_settled = true;
        w.steady = 0;
        for (int k = 0; k < kLptPadLineCount; ++k) {
            const LptPadLineSet bit = LptPadLineBit(k);
            if ((now ^ w.lines) & bit) {
                since[k] = t;
                if (!(w.changed & bit))
                    w.first_change[k] = t;
                w.last_change[k] = t;
                w.changed = static_cast<LptPadLineSet>(w.changed | bit);
            }
            if (t - since[k] >= kSettleUs)
                w.steady = static_cast<LptPadLineSet>(w.steady | bit);
            else
                all_settled = false;
        }
        w.rose = static_cast<LptPadLineSet>(w.rose | (now & ~w.lines));
        w.ever = static_cast<LptPadLineSet>(w.ever | now);
        w.lines = now;
        if ((now == 0) == rest && all_settled) {
            w.outcome = kSettled;
            return w;
        }
        if (t - start >= kWaitUs)
            return w;
        IdleBriefly();
    }
}

// What the half second of holding showed of the asked line.
struct Hold {
    bool key; // a key ended the check
    int drop_outs;
    std::uint32_t longest_us; // of the drop-outs
    // Let go before the half second was over: when it first opened and
    // last changed, the start of the release's bounce.
    bool let_go;
    std::uint32_t opened;
    std::uint32_t last_change;
};

// Watches line `line` for kHoldUs while the user keeps holding it.  A run
// of changes ends once the line has read the same for the settle time:
// back held, it was a drop-out, as long as from its first opening to its
// closing again; open, the user let go early, and nothing is claimed.  A
// run still going at the end is claimed as nothing either: open then, it
// is the release, which the wait after "Let go" sees out.
Hold WatchHold(int buttons, int line)
{
    const LptPadLineSet bit = LptPadLineBit(line);
    Hold h{};
    std::uint32_t start = ClockUs();
    bool held = true;
    bool changing = false;
    for (;;) {
        if (PollKey()) {
            h.key = true;
            return h;
        }
        if (ResumedFromStop()) {
            start = ClockUs();
            changing = false;
        }
        const std::uint32_t t = ClockUs();
        const bool now = (ReadLptPadLines(buttons) & bit) != 0;
        if (now != held) {
            if (!changing)
                h.opened = t;
            changing = true;
            held = now;
            h.last_change = t;
        }
        if (changing && t - h.last_change >= kSettleUs) {
            changing = false;
            if (!held) {
                h.let_go = true;
                return h;
            }
            const std::uint32_t length = h.last_change - h.opened;
            if (length > kDropOutUs) {
                ++h.drop_outs;
                if (length > h.longest_us)
                    h.longest_us = length;
            }
        }
        if (t - start >= kHoldUs) {
            h.let_go = changing && !held;
            return h;
        }
        IdleBriefly();
    }
}

// A time in tenths of a millisecond, rounded, as "1.2 ms".  Integers only:
// DOS has no %f.
int Tenths(std::uint32_t us)
{
    return static_cast<int>((us + 50) / 100);
}

void PrintMs(std::uint32_t us)
{
    const int tenths = Tenths(us);
    Print("%d.%d ms", tenths / 10, tenths % 10);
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
    // The switch of each line answered ok: its bounce as it closed, and
    // its drop-outs while held, the longest of them.
    std::uint32_t bounce_us[kLptPadLineCount];
    int drop_outs[kLptPadLineCount];
    std::uint32_t drop_out_us[kLptPadLineCount];
    bool timed;               // some switch was timed
    std::uint32_t longest_us; // the longest bounce, closing or opening
};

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

// The first line of an answer after its head, which the summary repeats.
void PrintFound(const Run& run, int i)
{
    switch (run.found[i]) {
    case kNotChecked:
        Print("not checked: stopped by a key");
        break;
    case kRight:
        if (Tenths(run.bounce_us[i]) == 0) {
            Print("ok, no bounce");
        } else {
            Print("ok, bounced ");
            PrintMs(run.bounce_us[i]);
        }
        break;
    case kInstead: {
        const int other = LptPadFirstLine(run.seen[i]);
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

constexpr char kHeldCause[] = "  " LPTPAD_HELD_CAUSE_TEXT "\n";

// What a long bounce does to a game.
void PrintBounceCause(std::uint32_t us)
{
    if (us > kLongBounceUs)
        Print("  over %d ms: a game may take one push for two (double presses)\n", kLongBounceMs);
}

// "dropped out for 0.5 ms while held", or how often and the longest.
void PrintDropOuts(const Run& run, int i)
{
    if (run.drop_outs[i] == 1) {
        Print("dropped out for ");
    } else {
        Print("dropped out %d times, the longest ", run.drop_outs[i]);
    }
    PrintMs(run.drop_out_us[i]);
    Print(" while held");
}

// A whole answer: head, what was found and, for a fault, its likely cause
// on a line of its own.
void PrintAnswer(const Run& run, int i)
{
    PrintHead(i);
    PrintFound(run, i);
    Print("\n");
    switch (run.found[i]) {
    case kInstead: {
        const int other = LptPadFirstLine(run.seen[i]);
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
    case kRight:
        PrintBounceCause(run.bounce_us[i]);
        break;
    default:
        break;
    }
}

void NoteBounce(Run& run, std::uint32_t us)
{
    run.timed = true;
    if (us > run.longest_us)
        run.longest_us = us;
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
    const int total = run.lines + LptPadLinesIn(extras);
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
    for (int i = 0; i < run.lines; ++i) {
        if (run.drop_outs[i] > 0) {
            PrintHead(i);
            PrintDropOuts(run, i);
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
    if (run.timed) {
        // The window that covers the longest bounce as printed, in whole
        // milliseconds: lptpad-input's --debounce.
        const int tenths = Tenths(run.longest_us);
        const int window = tenths == 0 ? 1 : (tenths + 9) / 10;
        if (tenths == 0)
            Print("No bounce seen: ");
        else {
            Print("Longest bounce ");
            PrintMs(run.longest_us);
            Print(": ");
        }
        Print("lptpad-input --debounce %d suits this stick.\n", window);
    }
}

// Before a step for a line that an earlier step left out of the readings:
// whether it has come back to rest, and then it is asked for after all.
// A line held as the port was taken stays out: the port was taken without
// it.
bool BackAtRest(Run& run, int i)
{
    const LptPadLineSet bit = LptPadLineBit(i);
    if (!(run.left_out & bit))
        return true;
    if (run.plan->held & bit)
        return false;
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
        run.found[i] = held.lines == bit                ? kRight
                       : LptPadLinesIn(held.lines) == 1 ? kInstead
                                                        : kTogether;
        if (run.found[i] == kRight) {
            run.bounce_us[i] = BounceUs(held, i);
            NoteBounce(run, run.bounce_us[i]);
        }
        PrintAnswer(run, i);
    }
    run.silent = held.ever == 0 ? run.silent + 1 : 0;
    run.silent_steps += held.ever == 0 ? 1 : 0;

    Hold hold{};
    if (run.found[i] == kRight) {
        Print("Keep holding\n");
        hold = WatchHold(buttons, i);
        if (hold.key) {
            run.found[i] = kReleaseNotSeen;
            return false;
        }
        if (hold.drop_outs > 0) {
            run.drop_outs[i] = hold.drop_outs;
            run.drop_out_us[i] = hold.longest_us;
            PrintHead(i);
            PrintDropOuts(run, i);
            Print("\n  a hold that breaks: a game sees a let go and a new push\n");
        }
    }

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
    if (run.found[i] == kRight && released.outcome == kSettled) {
        // Opened while held was watched: its bounce began then.
        std::uint32_t release_us = BounceUs(released, i);
        if (hold.let_go)
            release_us = ((released.changed & bit) ? released.last_change[i] : hold.last_change) -
                         hold.opened;
        NoteBounce(run, release_us);
        if (release_us > kLongBounceUs) {
            PrintHead(i);
            Print("bounced ");
            PrintMs(release_us);
            Print(" when let go\n");
            PrintBounceCause(release_us);
        }
    }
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
    // The extra buttons whose being held made the port one-button, in the
    // place of their steps.
    const LptPadLineSet extras = ExtrasHeld(run);
    for (int i = run.lines; i < kLptPadLineCount && !run.stopped; ++i) {
        if (extras & LptPadLineBit(i)) {
            PrintHead(i);
            Print("not checked: it reads held from the start\n");
        }
    }
    PrintSummary(run);
    bool all_right = !run.stopped && plan.held == 0;
    for (int i = 0; i < run.lines; ++i)
        all_right = all_right && IsRight(run.found[i]);
    return all_right ? 0 : 1;
}
