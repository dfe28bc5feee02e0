#include "tester/timeline.h"

#include <cstdint>

#include "driver/lptpad.h"
#include "portio/services.h"
#include "tester/switch_model.h"

namespace {

PhaseRead& ReadOf(Timeline* t, Phase p)
{
    return t->phase[static_cast<int>(p)];
}

// Whether phase p has what it waits for: the judged lines settled away
// from rest, the asked line held long enough and settled, or every judged
// line settled at rest.
bool Done(const Timeline& t, Phase p, int line)
{
    const PhaseRead& r = t.phase[static_cast<int>(p)];
    const LptPadLineSet judged = Judged(r, t.lines);
    const LptPadLineSet all = Judged(r, static_cast<LptPadLineSet>((1u << kLptPadLineCount) - 1));
    switch (p) {
    case Phase::kPush:
        return judged != 0 && (r.steady & all) == all;
    case Phase::kHold:
        return r.end_us - r.start_us >= kHoldUs && (r.steady & LptPadLineBit(line)) != 0;
    case Phase::kLetGo:
        return judged == 0 && (r.steady & all) == all;
    }
    return false;
}

} // namespace

void StartTimeline(Timeline* t, LptPadLineSet ignored)
{
    t->ignored = ignored;
    t->count = 0;
    t->full = false;
    t->read = false;
    t->lines = 0;
    t->stop_us = 0;
    for (PhaseRead& r : t->phase)
        r = PhaseRead{};
}

void BeginPhase(Timeline* t, Phase p, std::uint32_t now_us)
{
    PhaseRead& r = ReadOf(t, p);
    r = PhaseRead{};
    r.ignored = t->ignored;
    r.start_us = r.end_us = now_us;
    r.first = t->count;
    r.start_lines = r.end_lines = r.ever = t->lines;
    for (std::uint32_t& s : t->since_us)
        s = now_us;
}

void NoteSample(Timeline* t, Phase p, std::uint32_t now_us, LptPadLineSet lines)
{
    PhaseRead& r = ReadOf(t, p);
    if (!t->read) {
        // The first reading of the step is where its changes start from.
        t->read = true;
        t->lines = r.start_lines = r.end_lines = r.ever = lines;
    }
    const auto changed = static_cast<LptPadLineSet>(lines ^ t->lines);
    if (changed != 0) {
        if (t->count < kTimelineChanges) {
            t->at_us[t->count] = now_us;
            t->to[t->count] = lines;
            ++t->count;
        } else {
            t->full = r.lost = true;
        }
        for (int k = 0; k < kLptPadLineCount; ++k) {
            if (changed & LptPadLineBit(k))
                t->since_us[k] = now_us;
        }
        r.changed = static_cast<LptPadLineSet>(r.changed | changed);
        r.rose = static_cast<LptPadLineSet>(r.rose | (changed & lines));
    }
    t->lines = r.end_lines = lines;
    r.ever = static_cast<LptPadLineSet>(r.ever | lines);
    r.end_us = now_us;
    r.steady = 0;
    for (int k = 0; k < kLptPadLineCount; ++k) {
        if (now_us - t->since_us[k] >= kSettleUs)
            r.steady = static_cast<LptPadLineSet>(r.steady | LptPadLineBit(k));
    }
}

Ending SamplePhase(Timeline* t, Phase p, int buttons, int line)
{
    PhaseRead& r = ReadOf(t, p);
    const int first = t->count;
    const LptPadLineSet before = t->lines;
    const bool read = t->read;
    const bool full = t->full;
    bool started = false;
    for (;;) {
        std::uint32_t now_us = ClockUs();
        const bool interrupted = InterruptAsked();
        if (interrupted || PollKey()) {
            if (!started)
                BeginPhase(t, p, now_us);
            t->stop_us = now_us;
            r.ending = interrupted ? Ending::kInterrupt : Ending::kKey;
            return r.ending;
        }
        if (ResumedFromStop() && started) {
            // The time stopped was no time to answer in, nor to time.
            t->count = first;
            t->lines = before;
            t->read = read;
            t->full = full;
            started = false;
            now_us = ClockUs();
        }
        const LptPadLineSet lines = ReadLptPadLines(buttons);
        if (!started) {
            started = true;
            BeginPhase(t, p, now_us);
        }
        NoteSample(t, p, now_us, lines);
        if (Done(*t, p, line)) {
            r.ending = Ending::kSettled;
            return r.ending;
        }
        if (now_us - r.start_us >= kWaitUs) {
            r.ending = Ending::kTimedOut;
            return r.ending;
        }
        IdleBriefly();
    }
}
