#include "tester/wiring_check.h"

#include <cstdint>

#include "driver/lptpad.h"
#include "portio/services.h"

namespace {

// A switch bounces for a few milliseconds when it closes or opens: a set
// of lines counts once it has stayed the same this long.  On DOS the clock
// moves in ticks of about 55 ms, so there it takes one tick.
constexpr std::uint32_t kSettleMs = 30;
// How long the user has to push a line, and to let go of it.
constexpr std::uint32_t kWaitMs = 10000;
constexpr int kWaitSeconds = static_cast<int>(kWaitMs / 1000);

enum Outcome { kSettled, kTimedOut, kKeyPressed };

// Samples, with a key test before each sample, until the lines other than
// `ignore` have stayed the same for kSettleMs, at rest when `rest` or away
// from it when not.  *lines is what was last seen.  A person is slow and
// the clock is fine enough to tell a bounce, so there is one sample each
// time the clock moves, and the bus (or a trace of the port) is not
// flooded with readings a millisecond cannot tell apart.
Outcome WaitForLines(int buttons, bool rest, LptPadLineSet ignore, LptPadLineSet* lines)
{
    const std::uint32_t start = ClockMs();
    std::uint32_t sampled_at = start;
    std::uint32_t since = start;
    bool sampled = false;
    LptPadLineSet last = 0;
    for (;;) {
        if (PollKey())
            return kKeyPressed;
        const std::uint32_t t = ClockMs();
        if (sampled && t == sampled_at) {
            IdleBriefly();
            continue;
        }
        sampled_at = t;
        const auto now = static_cast<LptPadLineSet>(ReadLptPadLines(buttons) & ~ignore);
        if (!sampled || now != last) {
            sampled = true;
            last = now;
            since = t;
        }
        *lines = last;
        if ((last == 0) == rest && t - since >= kSettleMs)
            return kSettled;
        if (t - start >= kWaitMs)
            return kTimedOut;
    }
}

int LinesIn(LptPadLineSet set)
{
    int n = 0;
    for (; set != 0; set = static_cast<LptPadLineSet>(set & (set - 1)))
        ++n;
    return n;
}

// The only line in a set of one.
int OnlyLine(LptPadLineSet set)
{
    int i = 0;
    while (set != LptPadLineBit(i))
        ++i;
    return i;
}

const LptSignal& SignalOf(int i)
{
    return *kLptPadLines[i].signal;
}

// "UP, pin 10 (ACK): ", in front of each answer.
void PrintAnswerHead(int i)
{
    Print("%s, pin %d (%s): ", kLptPadLines[i].name, SignalOf(i).pin, SignalOf(i).name);
}

// "pins 10 (ACK), 13 (SELECT) and 15 (ERROR)"
void PrintPins(LptPadLineSet set)
{
    int left = LinesIn(set);
    Print("pins");
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if (!(set & LptPadLineBit(i)))
            continue;
        --left;
        Print("%s%d (%s)", left == 0 ? " and " : " ", SignalOf(i).pin, SignalOf(i).name);
        if (left > 1)
            Print(",");
    }
}

void PrintAnswer(int asked, LptPadLineSet moved)
{
    PrintAnswerHead(asked);
    if (moved == LptPadLineBit(asked)) {
        Print("ok\n");
    } else if (LinesIn(moved) == 1) {
        const int other = OnlyLine(moved);
        Print("pin %d (%s) moved instead: this wire is on %s's pin\n", SignalOf(other).pin,
              SignalOf(other).name, kLptPadLines[other].name);
    } else {
        PrintPins(moved);
        Print(" moved together: two wires touching, or a switch that closes two\n");
    }
}

void PrintPrompt(int i)
{
    if (i < kLptPadDirections)
        Print("Push the stick %s and hold it\n", kLptPadLines[i].name);
    else
        Print("Press %s and hold it\n", kLptPadLines[i].name);
}

// What the steps saw, for the conclusions that only the whole run shows.
struct Run {
    int lines;    // how many lines the port has
    int finished; // lines answered before a key ended the check, or all
    bool right[kLptPadLineCount];
    LptPadLineSet seen[kLptPadLineCount]; // the settled lines of each step
    LptPadLineSet stuck;                  // lines that never came back to rest
};

// Two wires each on the other's pin, or two wires touching: each of the
// two steps saw the same thing.
void PrintPairs(const Run& run)
{
    for (int i = 0; i < run.finished; ++i) {
        for (int j = i + 1; j < run.finished; ++j) {
            const LptPadLineSet a = run.seen[i], b = run.seen[j];
            const auto both = static_cast<LptPadLineSet>(LptPadLineBit(i) | LptPadLineBit(j));
            const char* how = nullptr;
            if (a == LptPadLineBit(j) && b == LptPadLineBit(i))
                how = "are swapped";
            else if (a == both && b == both)
                how = "touch";
            if (how)
                Print("; the wires of %s and %s %s (pins %d and %d)", kLptPadLines[i].name,
                      kLptPadLines[j].name, how, SignalOf(i).pin, SignalOf(j).pin);
        }
    }
}

int LinesRight(const Run& run)
{
    int right = 0;
    for (int i = 0; i < run.lines; ++i)
        right += run.right[i] ? 1 : 0;
    return right;
}

void PrintSummary(const Run& run, int buttons)
{
    Print("\nWiring check: %d of %d lines right", LinesRight(run), run.lines);
    PrintPairs(run);
    if (run.finished < run.lines) {
        Print("; stopped by a key, not checked:");
        for (int i = run.finished; i < run.lines; ++i)
            Print("%s %s", i == run.finished ? "" : ",", kLptPadLines[i].name);
    }
    if (buttons != kLptPadMaxButtons)
        Print("; %s to %s not checked: this port cannot read its control lines",
              kLptPadLines[run.lines].name, kLptPadLines[kLptPadLineCount - 1].name);
    Print(".\n");
}

// Asks for line i and then for letting go.  False when a key ended the
// check, before line i was answered or while it was let go.
bool CheckLine(Run& run, int buttons, int i)
{
    const LptPadLineSet bit = LptPadLineBit(i);
    if (run.stuck & bit) {
        PrintAnswerHead(i);
        Print("not checked: it is still held from an earlier step\n");
        run.finished = i + 1;
        return true;
    }
    PrintPrompt(i);
    LptPadLineSet lines = 0;
    const Outcome held = WaitForLines(buttons, false, run.stuck, &lines);
    if (held == kKeyPressed)
        return false;
    if (held == kTimedOut) {
        lines = 0;
        PrintAnswerHead(i);
        Print("nothing moved within %d s: an open wire, a broken switch, or the joystick not "
              "plugged in\n",
              kWaitSeconds);
    } else {
        PrintAnswer(i, lines);
    }
    run.seen[i] = lines;
    run.right[i] = lines == bit;
    run.finished = i + 1;

    Print("Let go\n");
    const Outcome released = WaitForLines(buttons, true, run.stuck, &lines);
    if (released == kKeyPressed)
        return false;
    if (released == kTimedOut) {
        for (int k = 0; k < run.lines; ++k) {
            if (!(lines & LptPadLineBit(k)))
                continue;
            run.right[k] = false;
            Print("pin %d (%s, %s) is still held after %d s: a stuck switch, or a wire touching "
                  "ground\n",
                  SignalOf(k).pin, SignalOf(k).name, kLptPadLines[k].name, kWaitSeconds);
        }
        run.stuck = static_cast<LptPadLineSet>(run.stuck | lines);
    }
    return true;
}

} // namespace

int CheckWiring(int buttons)
{
    // The user answers each prompt, so each must arrive at once, on a
    // file or a pipe as on a terminal.
    WriteOutEachPrint();
    Print("\nWiring check: do what each line asks and hold it until the answer shows.\n"
          "Hit any key to stop the check.\n\n");
    Run run{};
    run.lines = LptPadLinesRead(buttons);
    for (int i = 0; i < run.lines; ++i) {
        if (!CheckLine(run, buttons, i))
            break;
    }
    PrintSummary(run, buttons);
    return LinesRight(run) == run.lines && run.finished == run.lines ? 0 : 1;
}
