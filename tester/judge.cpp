#include "tester/judge.h"

#include <cstdint>

#include "driver/lptpad.h"
#include "tester/advice.h"
#include "tester/switch_model.h"
#include "tester/timeline.h"
#include "texts/input_filters.h"

namespace {

LptPadLineSet Add(LptPadLineSet set, LptPadLineSet more)
{
    return static_cast<LptPadLineSet>(set | more);
}

const PhaseRead& ReadOf(const Timeline& t, Phase p)
{
    return t.phase[static_cast<int>(p)];
}

bool Stopped(Ending e)
{
    return e == Ending::kKey || e == Ending::kInterrupt;
}

bool Ran(const Timeline& t, Phase p)
{
    return ReadOf(t, p).ending != Ending::kNotRun;
}

// The lines before change i.
LptPadLineSet Before(const Timeline& t, int i)
{
    return i == 0 ? t.phase[0].start_lines : t.to[i - 1];
}

// The phase whose sampling recorded change i.
Phase PhaseOf(const Timeline& t, int i)
{
    int p = 0;
    for (int q = 1; q < kPhases; ++q) {
        if (t.phase[q].ending != Ending::kNotRun && i >= t.phase[q].first)
            p = q;
    }
    return static_cast<Phase>(p);
}

// The last sample of the step so far.
std::uint32_t EndOf(const Timeline& t)
{
    std::uint32_t end = t.phase[0].end_us;
    for (const PhaseRead& r : t.phase) {
        if (r.ending != Ending::kNotRun)
            end = r.end_us;
    }
    return end;
}

// The next change of line k after change i, or -1.
int NextChange(const Timeline& t, int k, int i)
{
    for (int j = i + 1; j < t.count; ++j) {
        if ((t.to[j] ^ Before(t, j)) & LptPadLineBit(k))
            return j;
    }
    return -1;
}

// Whether a line, changed at change i and next at change `next` (-1 for
// none since), stayed as it was for the settle time in between, or until
// the last sample of the step.
bool SettlesBefore(const Timeline& t, int i, int next)
{
    const std::uint32_t until = next < 0 ? EndOf(t) : t.at_us[next];
    return until - t.at_us[i] >= kSettleUs;
}

bool ActiveAt(const Timeline& t, int k, int i)
{
    return (t.to[i] & LptPadLineBit(k)) != 0;
}

// A burst: the changes of one line from the change `first` until the one
// after which it settles, with how long it was at rest at the longest in
// between.
struct Burst {
    int first;
    int last;
    bool from_active;
    bool to_active;
    std::uint32_t longest_rest_us;
};

// The burst of line k that starts at change `first`; false when the line
// has not settled since, in what was read.
bool BurstFrom(const Timeline& t, int k, int first, Burst* b)
{
    *b = Burst{first, first, (Before(t, first) & LptPadLineBit(k)) != 0, false, 0};
    bool resting = false; // inside the burst, since rest_since
    std::uint32_t rest_since = 0;
    for (int i = first; i >= 0;) {
        if (!ActiveAt(t, k, i)) {
            resting = true;
            rest_since = t.at_us[i];
        } else if (resting && t.at_us[i] - rest_since > b->longest_rest_us) {
            b->longest_rest_us = t.at_us[i] - rest_since;
        }
        const int next = NextChange(t, k, i);
        if (SettlesBefore(t, i, next)) {
            b->last = i;
            b->to_active = ActiveAt(t, k, i);
            return true;
        }
        i = next;
    }
    return false;
}

// Each burst of line k among the changes of phase p, in order: `next`
// starts at -1 and gives the next burst until it returns false.
bool NextBurst(const Timeline& t, int k, Phase p, int* next, Burst* b)
{
    const int from = *next < 0 ? ReadOf(t, p).first - 1 : *next;
    int i = NextChange(t, k, from);
    if (i < 0 || PhaseOf(t, i) != p || !BurstFrom(t, k, i, b))
        return false;
    *next = b->last;
    return true;
}

// The lines named when a wait timed out: each that left rest during it or
// is away from rest at its end; one that has settled away from rest is
// still held, any other never settled.
void Unsettled(const Timeline& t, Phase p, LptPadLineSet* unsteady, LptPadLineSet* held)
{
    const PhaseRead& r = ReadOf(t, p);
    const LptPadLineSet named = Judged(r, Add(r.rose, r.end_lines));
    *held = static_cast<LptPadLineSet>(named & r.end_lines & r.steady);
    *unsteady = static_cast<LptPadLineSet>(named & ~*held);
}

void JudgePush(const Timeline& t, int line, StepFindings* f)
{
    const PhaseRead& r = ReadOf(t, Phase::kPush);
    const LptPadLineSet bit = LptPadLineBit(line);
    switch (r.ending) {
    case Ending::kNotRun:
    case Ending::kKey:
    case Ending::kInterrupt:
        f->answer = Answer::kNotChecked;
        return;
    case Ending::kTimedOut: {
        if (Judged(r, r.ever) == 0) {
            f->answer = Answer::kNothing;
            return;
        }
        LptPadLineSet held = 0;
        LptPadLineSet& unsteady = f->unsteady[static_cast<int>(Phase::kPush)];
        Unsettled(t, Phase::kPush, &unsteady, &held);
        f->answer = (unsteady & bit) ? Answer::kUnsteady : Answer::kOthersUnsteady;
        return;
    }
    case Ending::kSettled:
        break;
    }
    f->seen = Judged(r, r.end_lines);
    f->answer = f->seen == bit                ? Answer::kOk
                : LptPadLinesIn(f->seen) == 1 ? Answer::kInstead
                                              : Answer::kTogether;
    if (f->answer != Answer::kOk || r.lost)
        return;
    // The burst that closed the line, from its first change to its last,
    // after which the line held: a tap that came back and settled before
    // it is no part of its bounce.
    Burst b{};
    for (int next = -1; NextBurst(t, line, Phase::kPush, &next, &b);) {
        if (b.to_active)
            f->close_tenths = Tenths(t.at_us[b.last] - t.at_us[b.first]);
    }
    f->close_long = f->close_tenths > kLongBounceTenths;
}

// While held: each burst that opens and closes again is a drop-out unless
// it is too short to count; one that opens and settles open is a let-go
// before its time.
void JudgeHold(const Timeline& t, int line, StepFindings* f)
{
    Burst b{};
    for (int next = -1; NextBurst(t, line, Phase::kHold, &next, &b);) {
        if (!b.from_active)
            continue;
        if (!b.to_active) {
            f->let_go_early = true;
            continue;
        }
        const int tenths = Tenths(t.at_us[b.last] - t.at_us[b.first]);
        if (tenths <= kLongestIgnoredTenths)
            continue;
        ++f->drop_outs;
        const int opening = Tenths(b.longest_rest_us);
        f->drop_out_tenths = tenths > f->drop_out_tenths ? tenths : f->drop_out_tenths;
        f->opening_tenths = opening > f->opening_tenths ? opening : f->opening_tenths;
    }
}

// The release is the last burst after Let go that opens a line closed and
// settled; a line let go early and not closed again has none.
void JudgeRelease(const Timeline& t, int line, StepFindings* f)
{
    Burst b{};
    for (int next = -1; NextBurst(t, line, Phase::kLetGo, &next, &b);) {
        if (b.from_active && !b.to_active) {
            f->release_timed = true;
            f->open_tenths = Tenths(t.at_us[b.last] - t.at_us[b.first]);
        }
    }
    f->open_long = f->release_timed && f->open_tenths > kLongBounceTenths;
}

// Another line that left rest and came back during the step, for as long
// as from its leaving to the return after which it stayed at rest.
void JudgeOthers(const Timeline& t, int line, StepFindings* f)
{
    auto named =
        static_cast<LptPadLineSet>(LptPadLineBit(line) | f->seen | Unsteady(*f) | f->still_held);
    for (const PhaseRead& r : t.phase)
        named = Add(named, r.ignored);
    for (int k = 0; k < kLptPadLineCount; ++k) {
        if (named & LptPadLineBit(k))
            continue;
        int left = -1;
        for (int i = NextChange(t, k, -1), next; i >= 0; i = next) {
            next = NextChange(t, k, i);
            if (ActiveAt(t, k, i)) {
                left = left < 0 ? i : left;
                continue;
            }
            if (left < 0 || !SettlesBefore(t, i, next))
                continue;
            const int p = static_cast<int>(PhaseOf(t, i));
            const int tenths = Tenths(t.at_us[i] - t.at_us[left]);
            f->moved_too[p] = Add(f->moved_too[p], LptPadLineBit(k));
            if (tenths > f->moved_too_tenths[p][k])
                f->moved_too_tenths[p][k] = tenths;
            left = -1;
        }
    }
}

} // namespace

LptPadLineSet Unsteady(const StepFindings& f)
{
    return Add(Add(f.unsteady[0], f.unsteady[1]), f.unsteady[2]);
}

namespace {

bool IsUnsettled(Answer a)
{
    return a == Answer::kUnsteady || a == Answer::kOthersUnsteady;
}

} // namespace

StepFindings JudgeStep(const Timeline& t, int line)
{
    StepFindings f{};
    const LptPadLineSet bit = LptPadLineBit(line);
    JudgePush(t, line, &f);
    f.timed = f.answer == Answer::kOk && !t.full;
    f.lost = f.answer == Answer::kOk && t.full;
    if (f.answer == Answer::kNotChecked)
        return f;
    const PhaseRead& hold = ReadOf(t, Phase::kHold);
    if (f.answer == Answer::kOk && Ran(t, Phase::kHold)) {
        if (Stopped(hold.ending)) {
            f.answer = Answer::kReleaseNotSeen;
        } else if (hold.ending == Ending::kTimedOut) {
            f.unsteady[static_cast<int>(Phase::kHold)] = bit;
            f.answer = Answer::kUnsteady;
        } else if (f.timed) {
            JudgeHold(t, line, &f);
        }
    }
    const PhaseRead& let_go = ReadOf(t, Phase::kLetGo);
    if (Ran(t, Phase::kLetGo)) {
        if (Stopped(let_go.ending)) {
            if (f.answer == Answer::kOk)
                f.answer = Answer::kReleaseNotSeen;
        } else if (let_go.ending == Ending::kTimedOut) {
            LptPadLineSet& unsteady = f.unsteady[static_cast<int>(Phase::kLetGo)];
            Unsettled(t, Phase::kLetGo, &unsteady, &f.still_held);
            if (unsteady & bit)
                f.answer = Answer::kUnsteady;
            else if (f.still_held & bit)
                f.answer = Answer::kStillHeld;
        } else if (f.answer == Answer::kOk && f.timed) {
            JudgeRelease(t, line, &f);
        }
    }
    if (!t.full)
        JudgeOthers(t, line, &f);
    return f;
}

void StartRun(CheckRun* run, int lines, LptPadLineSet held)
{
    *run = CheckRun{};
    run->lines = lines;
    run->held = run->left_out = held;
    for (int i = lines; i < kLptPadLineCount; ++i) {
        if (held & LptPadLineBit(i))
            run->found[i] = Answer::kHeldAtStart;
    }
}

void NoteStep(CheckRun* run, int line, const Timeline& t, const StepFindings& f)
{
    run->step[line] = f;
    run->found[line] = f.answer;
    for (int k = 0; k < run->lines; ++k) {
        if (k == line)
            continue;
        if (Unsteady(f) & LptPadLineBit(k))
            run->found[k] = Answer::kUnsteady;
        else if (f.still_held & LptPadLineBit(k))
            run->found[k] = Answer::kStillHeld;
    }
    run->left_out = Add(run->left_out, Add(Unsteady(f), f.still_held));
    for (const PhaseRead& r : t.phase) {
        if (r.ending != Ending::kNotRun)
            run->moved = Add(run->moved, Judged(r, r.ever));
    }
    const PhaseRead& push = ReadOf(t, Phase::kPush);
    const bool silent = push.ending == Ending::kTimedOut && Judged(push, push.ever) == 0;
    run->silent = silent ? run->silent + 1 : 0;
    run->silent_steps += silent ? 1 : 0;
}

bool SilentTwice(const CheckRun& run)
{
    return run.silent >= 2 && !run.hinted;
}

Pair JudgePair(const CheckRun& run, int i, int j)
{
    const LptPadLineSet a = run.step[i].seen, b = run.step[j].seen;
    const auto both = static_cast<LptPadLineSet>(LptPadLineBit(i) | LptPadLineBit(j));
    if (run.found[i] == Answer::kInstead && a == LptPadLineBit(j) && b == LptPadLineBit(i))
        return Pair::kSwapped;
    if (run.found[i] == Answer::kTogether && a == both && b == both)
        return Pair::kTouching;
    return Pair::kNone;
}

LptPadLineSet ExtrasHeld(const CheckRun& run)
{
    LptPadLineSet set = 0;
    for (int i = run.lines; i < kLptPadLineCount; ++i)
        set = Add(set, static_cast<LptPadLineSet>(run.held & LptPadLineBit(i)));
    return set;
}

int LinesRight(const CheckRun& run)
{
    int right = 0;
    for (int i = 0; i < run.lines; ++i)
        right += run.found[i] == Answer::kOk ? 1 : 0;
    return right;
}

bool NothingMovedAtAll(const CheckRun& run)
{
    return run.moved == 0 && run.silent_steps > 0;
}

bool ExtrasSilent(const CheckRun& run)
{
    if (run.lines != kLptPadLineCount)
        return false;
    for (int i = LptPadLinesRead(1); i < kLptPadLineCount; ++i) {
        if (run.found[i] != Answer::kNothing || (run.moved & LptPadLineBit(i)))
            return false;
    }
    return true;
}

std::uint32_t PinsAtFault(const CheckRun& run)
{
    LptPadLineSet lines = 0;
    const LptPadLineSet extras = ExtrasHeld(run);
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if (i >= run.lines && !(extras & LptPadLineBit(i)))
            continue;
        const StepFindings& s = run.step[i];
        switch (run.found[i]) {
        case Answer::kOk:
        case Answer::kNotChecked:
        case Answer::kOthersUnsteady:
        case Answer::kReleaseNotSeen:
            break;
        default:
            lines = Add(lines, Add(LptPadLineBit(i), s.seen));
            break;
        }
        if (s.drop_outs > 0)
            lines = Add(lines, LptPadLineBit(i));
        for (LptPadLineSet moved : s.moved_too) {
            if (moved)
                lines = Add(lines, Add(LptPadLineBit(i), moved));
        }
    }
    std::uint32_t pins = 0;
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if (lines & LptPadLineBit(i))
            pins |= 1u << kLptPadLines[i].signal->pin;
    }
    return pins;
}

Advice Advise(const CheckRun& run)
{
    Advice a{};
    a.bounce_line = a.opening_line = -1;
    AdviceFacts facts{};
    facts.stopped = run.stopped;
    for (int i = 0; i < run.lines; ++i) {
        facts.unsettled = facts.unsettled || IsUnsettled(run.found[i]);
        const StepFindings& s = run.step[i];
        facts.lost = facts.lost || s.lost;
        if (!s.timed)
            continue;
        facts.timed = true;
        const int bounce =
            s.release_timed && s.open_tenths > s.close_tenths ? s.open_tenths : s.close_tenths;
        if (bounce > a.bounce_tenths) {
            a.bounce_tenths = bounce;
            a.bounce_line = i;
        }
        if (s.drop_outs > 0 && s.opening_tenths > a.opening_tenths) {
            a.opening_tenths = s.opening_tenths;
            a.opening_line = i;
        }
    }
    const int covering = CoveringMs(a.bounce_tenths);
    facts.bounce_tenths = a.bounce_tenths;
    facts.window_ms = covering > kDefaultDebounceMs ? covering : kDefaultDebounceMs;
    int rule = 0;
    while (!kAdviceRules[rule].holds(facts))
        ++rule;
    a.window = kAdviceRules[rule].window;
    if (!kAdviceRules[rule].longest) {
        // Without a window, no figure of the run is advice either.
        a.bounce_line = a.opening_line = -1;
        a.bounce_tenths = a.opening_tenths = 0;
        return a;
    }
    if (a.window == Window::kReplace) {
        a.window_ms = kMaxDebounceMs; // the longest there is, which falls short
    } else {
        a.window_ms = facts.window_ms;
        a.hides_taps = a.window_ms > kFastTapMs;
    }
    if (a.opening_line >= 0) {
        const int delay = CoveringMs(a.opening_tenths);
        a.delay_ms = delay > kMaxReleaseDelayMs ? kMaxReleaseDelayMs : delay;
    }
    return a;
}
