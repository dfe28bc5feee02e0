#include "tests/core/judge_table.h"

#include <cstdint>

#include "driver/lptpad.h"
#include "tester/judge.h"
#include "tester/switch_model.h"
#include "tester/timeline.h"

void Add(Text* t, const char* s)
{
    while (*s && t->n < static_cast<int>(sizeof t->s) - 1)
        t->s[t->n++] = *s++;
    t->s[t->n] = '\0';
}

void AddInt(Text* t, int v)
{
    char digits[12];
    int n = 0;
    if (v < 0) {
        Add(t, "-");
        v = -v;
    }
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    char s[2] = {0, 0};
    while (n) {
        s[0] = digits[--n];
        Add(t, s);
    }
}

void AddTenths(Text* t, int tenths)
{
    AddInt(t, tenths / 10);
    Add(t, ".");
    AddInt(t, tenths % 10);
}

bool Same(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

namespace {

void AddLines(Text* t, LptPadLineSet set)
{
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if (set & LptPadLineBit(i)) {
            Add(t, " ");
            Add(t, kLptPadLines[i].name);
        }
    }
}

const char* const kAnswerWords[] = {
    "not-checked",     "ok",         "instead",       "together",         "nothing", "unsteady",
    "others-unsteady", "still-held", "held-at-start", "release-not-seen",
};
const char* const kPhaseWords[] = {"push", "hold", "let-go"};

} // namespace

void DescribeStep(const StepFindings& f, Text* out)
{
    Add(out, kAnswerWords[static_cast<int>(f.answer)]);
    if (f.answer == Answer::kInstead || f.answer == Answer::kTogether)
        AddLines(out, f.seen);
    if (f.lost)
        Add(out, " lost");
    if (f.timed && f.close_tenths) {
        Add(out, " close ");
        AddTenths(out, f.close_tenths);
        Add(out, f.close_long ? " long" : "");
    }
    if (f.drop_outs) {
        Add(out, "; drop ");
        AddInt(out, f.drop_outs);
        Add(out, " ");
        AddTenths(out, f.drop_out_tenths);
        Add(out, " (");
        AddTenths(out, f.opening_tenths);
        Add(out, ")");
    }
    if (f.let_go_early)
        Add(out, "; early");
    if (f.release_timed) {
        Add(out, "; release ");
        AddTenths(out, f.open_tenths);
        Add(out, f.open_long ? " long" : "");
    }
    for (int p = 0; p < kPhases; ++p) {
        for (int k = 0; k < kLptPadLineCount; ++k) {
            if (!(f.moved_too[p] & LptPadLineBit(k)))
                continue;
            Add(out, "; moved ");
            Add(out, kLptPadLines[k].name);
            Add(out, " ");
            AddTenths(out, f.moved_too_tenths[p][k]);
            Add(out, " in ");
            Add(out, kPhaseWords[p]);
        }
    }
    for (int p = 0; p < kPhases; ++p) {
        if (f.unsteady[p]) {
            Add(out, "; unsteady in ");
            Add(out, kPhaseWords[p]);
            AddLines(out, f.unsteady[p]);
        }
    }
    if (f.still_held) {
        Add(out, "; held");
        AddLines(out, f.still_held);
    }
}

void DescribeRun(const CheckRun& run, Text* out)
{
    Add(out, "right ");
    AddInt(out, LinesRight(run));
    for (int i = 0; i < run.lines; ++i) {
        for (int j = i + 1; j < run.lines; ++j) {
            const Pair p = JudgePair(run, i, j);
            if (p == Pair::kNone)
                continue;
            Add(out, p == Pair::kSwapped ? "; swapped " : "; touching ");
            Add(out, kLptPadLines[i].name);
            Add(out, " ");
            Add(out, kLptPadLines[j].name);
        }
    }
    if (NothingMovedAtAll(run))
        Add(out, "; nothing at all");
    if (ExtrasSilent(run))
        Add(out, "; extras silent");
    const Advice a = Advise(run);
    const char* const words[] = {"none",    "stopped", "unsettled", "untimed",
                                 "replace", "default", "window"};
    Add(out, "; ");
    Add(out, words[static_cast<int>(a.window)]);
    if (a.window == Window::kDefault || a.window == Window::kWider) {
        Add(out, " ");
        AddInt(out, a.window_ms);
    }
    if (a.bounce_line >= 0) {
        Add(out, " ");
        Add(out, kLptPadLines[a.bounce_line].name);
        Add(out, " ");
        AddTenths(out, a.bounce_tenths);
    }
    if (a.hides_taps)
        Add(out, " taps");
    if (a.delay_ms) {
        Add(out, "; delay ");
        AddInt(out, a.delay_ms);
        Add(out, " ");
        Add(out, kLptPadLines[a.opening_line].name);
        Add(out, " ");
        AddTenths(out, a.opening_tenths);
    }
}

namespace {

// A case's changes one by one, each Change's repeats expanded, in the
// order of their times.
struct Script {
    const StepCase* c;
    int change; // the Change being played
    int repeat; // and how many of its repeats have come
    LptPadLineSet before;
};

bool Peek(const Script& s, std::uint32_t* at, LptPadLineSet* lines)
{
    if (s.change >= s.c->count)
        return false;
    const Change& ch = s.c->changes[s.change];
    *at = ch.at_us + static_cast<std::uint32_t>(s.repeat) * ch.every_us;
    *lines = s.repeat % 2 ? s.before : ch.lines;
    return true;
}

void Advance(Script* s)
{
    const Change& ch = s->c->changes[s->change];
    if (s->repeat == 0 && ch.repeat > 0) {
        s->repeat = 1;
        return;
    }
    if (s->repeat > 0 && s->repeat < ch.repeat) {
        ++s->repeat;
        return;
    }
    s->before = s->repeat % 2 ? s->before : ch.lines;
    s->repeat = 0;
    ++s->change;
}

} // namespace

// Each phase samples as it begins, at each change inside it and as it
// ends, which gives the sums that the sampling's passes would.
void BuildTimeline(const StepCase& c, Timeline* t)
{
    StartTimeline(t, c.ignored);
    Script script{&c, 0, 0, 0};
    LptPadLineSet lines = 0;
    std::uint32_t start = 0;
    std::uint32_t at = 0;
    LptPadLineSet next = 0;
    for (int p = 0; p < kPhases; ++p) {
        if (c.ending[p] == Ending::kNotRun)
            continue;
        const Phase phase = static_cast<Phase>(p);
        const std::uint32_t end = c.end_us[p];
        BeginPhase(t, phase, start);
        while (Peek(script, &at, &next) && at <= start) {
            lines = next;
            Advance(&script);
        }
        NoteSample(t, phase, start, lines);
        while (Peek(script, &at, &next) && at <= end) {
            lines = next;
            NoteSample(t, phase, at, lines);
            Advance(&script);
        }
        NoteSample(t, phase, end, lines);
        t->phase[p].ending = c.ending[p];
        start = end;
    }
}

void BuildRun(const RunCase& c, CheckRun* run)
{
    StartRun(run, c.lines, c.held);
    run->moved = c.moved;
    run->stopped = c.stopped;
    run->silent_steps = c.moved == 0 ? c.lines : 0;
    for (int i = 0; i < c.lines; ++i) {
        const LineScript& s = c.line[i];
        StepFindings& f = run->step[i];
        f.answer = s.answer;
        f.seen = c.seen[i];
        f.timed = s.answer == Answer::kOk && !s.lost;
        f.lost = s.answer == Answer::kOk && s.lost;
        f.close_tenths = s.close_tenths;
        f.release_timed = s.open_tenths >= 0;
        f.open_tenths = f.release_timed ? s.open_tenths : 0;
        f.drop_outs = s.opening_tenths > 0 ? 1 : 0;
        f.opening_tenths = f.drop_out_tenths = s.opening_tenths;
        run->found[i] = s.answer;
    }
}

namespace {

constexpr Ending S = Ending::kSettled, T = Ending::kTimedOut, K = Ending::kKey, N = Ending::kNotRun;

// UP pushed at 500 ms and let go at 1100 ms, in the order of its phases:
// settled 30 ms after its last change, held for 500 ms.
#define UP_STEP(name, push_end, hold_end, let_go_end, changes, want)                               \
    {                                                                                              \
        name, kUp, 0, {S, S, S}, {push_end, hold_end, let_go_end}, changes,                        \
            sizeof changes / sizeof changes[0], want                                               \
    }

constexpr Change kClean[] = {{500000, U, 0, 0}, {1100000, 0, 0, 0}};
// 1 ms of bounce each way.
constexpr Change kBounce1[] = {{500000, U, 2, 500}, {1100000, 0, 2, 500}};
// 5.04 ms, printed 5.0, is not over 5 ms; 5.05 ms, printed 5.1, is.
constexpr Change kBounce504[] = {
    {500000, U, 0, 0}, {502000, 0, 0, 0}, {505040, U, 0, 0}, {1100000, 0, 0, 0}};
constexpr Change kBounce505[] = {
    {500000, U, 0, 0}, {502000, 0, 0, 0}, {505050, U, 0, 0}, {1100000, 0, 0, 0}};
// A tap of 5 ms that settles back at rest, then the push 300 ms later:
// the tap is no part of the push's bounce.
constexpr Change kTapThenPush[] = {{300000, U, 1, 5000}, {600000, U, 2, 400}, {1200000, 0, 0, 0}};
// A chatter of 60 ms: every 5 ms for 12 changes.
constexpr Change kChatter60[] = {{500000, U, 12, 5000}, {1200000, 0, 0, 0}};
// While held: an opening of 0.5 ms; one of 0.05 ms, too short to count,
// and one of 0.15 ms, which counts; a run of openings of 2.7 ms whose
// longest single opening is 1.5 ms.
constexpr Change kDropOut[] = {{500000, U, 0, 0}, {800000, 0, 1, 500}, {1100000, 0, 0, 0}};
constexpr Change kFlicker[] = {
    {500000, U, 0, 0}, {700000, 0, 1, 50}, {800000, 0, 1, 150}, {1100000, 0, 0, 0}};
constexpr Change kDropOutRun[] = {{500000, U, 0, 0}, {800000, 0, 0, 0}, {801000, U, 0, 0},
                                  {801200, 0, 0, 0}, {802700, U, 0, 0}, {1100000, 0, 0, 0}};
// Let go for 40 ms while held, then held again and let go clean: the
// early let-go claims nothing of the release.
constexpr Change kEarly[] = {
    {500000, U, 0, 0}, {700000, 0, 0, 0}, {740000, U, 0, 0}, {1300000, 0, 0, 0}};
// Let go while held and not pushed again: no release to time.
constexpr Change kEarlyGone[] = {{500000, U, 0, 0}, {700000, 0, 0, 0}};
// A bounce of 3.3 ms as it is let go only.
constexpr Change kReleaseOnly[] = {
    {500000, U, 0, 0}, {1100000, 0, 0, 0}, {1101000, U, 0, 0}, {1103300, 0, 0, 0}};
// FIRE_1 pulses for 2 ms as UP closes, and DOWN for 0.4 ms as it opens.
constexpr Change kPulse[] = {{500000, U, 0, 0},  {500500, U | F1, 0, 0}, {502500, U, 0, 0},
                             {1100000, 0, 0, 0}, {1100100, D, 0, 0},     {1100500, 0, 0, 0}};
// LEFT, left out of the readings, moves with UP: neither waited for nor
// named.
constexpr Change kIgnored[] = {{500000, U | L, 0, 0}, {520000, U, 0, 0}, {1100000, 0, 0, 0}};
constexpr Change kInstead[] = {{500000, D, 0, 0}, {1100000, 0, 0, 0}};
constexpr Change kTogether[] = {{500000, R | F1, 0, 0}, {1100000, 0, 0, 0}};
constexpr Change kNone[] = {{0, 0, 0, 0}};
// Changing every 10 ms for longer than the check waits.
constexpr Change kLoose[] = {{500000, U, 1200, 10000}};
// Held and never let go.
constexpr Change kStuck[] = {{500000, U, 0, 0}};
// More changes than a timeline keeps, while pushed: every 0.2 ms for
// 0.22 s, then held.
constexpr Change kTooMany[] = {{500000, U, 1100, 200}, {1300000, 0, 0, 0}};

} // namespace

extern const StepCase kStepCases[] = {
    UP_STEP("clean", 530000, 1030000, 1130000, kClean, "ok; release 0.0"),
    UP_STEP("bounce_1ms", 531000, 1031000, 1131000, kBounce1, "ok close 1.0; release 1.0"),
    UP_STEP("bounce_5_04ms_is_not_over_5", 535040, 1035040, 1130000, kBounce504,
            "ok close 5.0; release 0.0"),
    UP_STEP("bounce_5_05ms_is", 535050, 1035050, 1130000, kBounce505,
            "ok close 5.1 long; release 0.0"),
    UP_STEP("tap_then_push", 630800, 1130800, 1230000, kTapThenPush, "ok close 0.8; release 0.0"),
    UP_STEP("chatter_60ms", 590000, 1090000, 1230000, kChatter60,
            "ok close 60.0 long; release 0.0"),
    UP_STEP("drop_out", 530000, 1030000, 1130000, kDropOut, "ok; drop 1 0.5 (0.5); release 0.0"),
    UP_STEP("flicker_under_0_1ms_ignored", 530000, 1030000, 1130000, kFlicker,
            "ok; drop 1 0.2 (0.2); release 0.0"),
    UP_STEP("drop_out_run", 530000, 1030000, 1130000, kDropOutRun,
            "ok; drop 1 2.7 (1.5); release 0.0"),
    UP_STEP("early_let_go_then_clean", 530000, 1030000, 1330000, kEarly, "ok; early; release 0.0"),
    UP_STEP("early_let_go_not_pushed_again", 530000, 1030000, 1060000, kEarlyGone, "ok; early"),
    UP_STEP("release_only_bounce", 530000, 1030000, 1133300, kReleaseOnly, "ok; release 3.3"),
    UP_STEP("other_lines_pulse", 532500, 1032500, 1130500, kPulse,
            "ok; release 0.0; moved FIRE_1 2.0 in push; moved DOWN 0.4 in let-go"),
    {"ignored_line", kUp, L, {S, S, S}, {550000, 1050000, 1130000}, kIgnored, 3, "ok; release 0.0"},
    {"instead", kUp, 0, {S, N, S}, {530000, 0, 1130000}, kInstead, 2, "instead DOWN"},
    {"together", kRight, 0, {S, N, S}, {530000, 0, 1130000}, kTogether, 2, "together RIGHT FIRE_1"},
    {"nothing", kUp, 0, {T, N, S}, {10000000, 0, 10030000}, kNone, 0, "nothing"},
    {"never_settled",
     kUp,
     0,
     {T, N, N},
     {10000000, 0, 0},
     kLoose,
     1,
     "unsteady; unsteady in push UP"},
    {"still_held",
     kUp,
     0,
     {S, S, T},
     {530000, 1030000, 11030000},
     kStuck,
     1,
     "still-held; held UP"},
    {"key_while_pushed", kUp, 0, {K, N, N}, {300000, 0, 0}, kNone, 0, "not-checked"},
    {"key_while_held", kUp, 0, {S, K, N}, {530000, 800000, 0}, kClean, 2, "release-not-seen"},
    {"too_many_changes", kUp, 0, {S, S, S}, {750000, 1250000, 1330000}, kTooMany, 2, "ok lost"},
};
extern const int kStepCaseCount = sizeof kStepCases / sizeof kStepCases[0];

namespace {

constexpr LineScript kOk = {Answer::kOk, 0, 0, 0, false};
#define OK(close, open)                                                                            \
    {                                                                                              \
        Answer::kOk, close, open, 0, false                                                         \
    }
#define OK_DROP(opening)                                                                           \
    {                                                                                              \
        Answer::kOk, 0, 0, opening, false                                                          \
    }
constexpr LineScript kNothing = {Answer::kNothing, 0, -1, 0, false};
constexpr LineScript kInsteadLine = {Answer::kInstead, 0, -1, 0, false};
constexpr LineScript kUnsteadyLine = {Answer::kUnsteady, 0, -1, 0, false};
constexpr LineScript kLostLine = {Answer::kOk, 0, 0, 0, true};
constexpr LptPadLineSet kAll = 0xff;
constexpr LptPadLineSet kFive = U | D | L | R | F1;

// Five lines, the last with the given script, the rest clean.
#define FIVE(name, last, want)                                                                     \
    {                                                                                              \
        name, 5, 0, kFive, false, {kOk, kOk, kOk, kOk, last}, {U, D, L, R, F1}, want               \
    }

} // namespace

extern const RunCase kRunCases[] = {
    FIVE("clean", kOk, "right 5; default 5"),
    FIVE("4_0ms_within_the_default", OK(40, 0), "right 5; default 5 FIRE_1 4.0"),
    FIVE("4_7ms_within_the_default", OK(47, 0), "right 5; default 5 FIRE_1 4.7"),
    FIVE("4_8ms_past_it", OK(48, 0), "right 5; window 6 FIRE_1 4.8"),
    FIVE("5_0ms", OK(50, 0), "right 5; window 6 FIRE_1 5.0"),
    FIVE("12_0ms", OK(120, 0), "right 5; window 13 FIRE_1 12.0"),
    FIVE("12_8ms", OK(128, 0), "right 5; window 14 FIRE_1 12.8"),
    FIVE("the_release_when_longer", OK(10, 73), "right 5; window 8 FIRE_1 7.3"),
    FIVE("29_7ms_within_30", OK(297, 0), "right 5; window 30 FIRE_1 29.7"),
    FIVE("29_8ms_hides_taps", OK(298, 0), "right 5; window 31 FIRE_1 29.8 taps"),
    FIVE("49_6ms_the_longest_window", OK(496, 0), "right 5; window 50 FIRE_1 49.6 taps"),
    FIVE("49_7ms_no_window", OK(497, 0), "right 5; replace FIRE_1 49.7"),
    FIVE("drop_out_0_7ms", OK_DROP(7), "right 5; default 5; delay 1 FIRE_1 0.7"),
    FIVE("drop_out_0_8ms", OK_DROP(8), "right 5; default 5; delay 2 FIRE_1 0.8"),
    FIVE("drop_out_29_9ms", OK_DROP(299), "right 5; default 5; delay 31 FIRE_1 29.9"),
    FIVE("never_settled", kUnsteadyLine, "right 4; unsettled"),
    FIVE("lost_changes", kLostLine, "right 5; untimed"),
    {"stopped_by_a_key", 5, 0, kFive, true, {OK(120, 0), kOk}, {U, D}, "right 2; stopped"},
    {"swapped",
     5,
     0,
     kFive,
     false,
     {kInsteadLine, kInsteadLine, kOk, kOk, kOk},
     {D, U, L, R, F1},
     "right 3; swapped UP DOWN; default 5"},
    {"nothing_at_all",
     5,
     0,
     0,
     false,
     {kNothing, kNothing, kNothing, kNothing, kNothing},
     {},
     "right 0; nothing at all; none"},
    {"extras_silent",
     8,
     0,
     kFive,
     false,
     {kOk, kOk, kOk, kOk, kOk, kNothing, kNothing, kNothing},
     {U, D, L, R, F1},
     "right 5; extras silent; default 5"},
    // DOWN, LEFT and RIGHT wired to the extras' pins: those moved, in the
    // directions' steps, so the extras are no silent buttons.
    {"extras_moved_in_other_steps",
     8,
     0,
     U | F1 | F2 | F3 | F4,
     false,
     {kOk, kInsteadLine, kInsteadLine, kInsteadLine, kOk, kNothing, kNothing, kNothing},
     {U, F2, F3, F4, F1},
     "right 2; default 5"},
    {"nothing_timed",
     5,
     0,
     kFive,
     false,
     {kInsteadLine, kInsteadLine, kNothing, kNothing, kNothing},
     {D, U},
     "right 0; swapped UP DOWN; none"},
    {"touching",
     8,
     0,
     kAll,
     false,
     {kOk,
      kOk,
      kOk,
      {Answer::kTogether, 0, -1, 0, false},
      {Answer::kTogether, 0, -1, 0, false},
      kOk,
      kOk,
      kOk},
     {U, D, L, R | F1, R | F1, F2, F3, F4},
     "right 6; touching RIGHT FIRE_1; default 5"},
};
extern const int kRunCaseCount = sizeof kRunCases / sizeof kRunCases[0];
