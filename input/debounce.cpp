#include "input/debounce.h"

namespace {
constexpr std::int64_t kNsPerMs = 1000000;

std::int64_t NsOfMs(int ms)
{
    return static_cast<std::int64_t>(ms) * kNsPerMs;
}
} // namespace

ReleaseDelay MakeReleaseDelay(int delay_ms)
{
    return ReleaseDelay{NsOfMs(delay_ms), 0, 0, {}};
}

LptPadLineSet DelayRelease(ReleaseDelay* d, LptPadLineSet raw, std::int64_t now_ns)
{
    if (d->delay_ns == 0)
        return d->passed = raw;
    // Whatever reads active passes; of the lines passed as active, those
    // that read at rest are open, and an opening that closed is forgotten.
    auto passed = static_cast<LptPadLineSet>(d->passed | raw);
    const auto open = static_cast<LptPadLineSet>(d->passed & ~raw);
    d->opening = static_cast<LptPadLineSet>(d->opening & open);
    for (LptPadLineSet left = open; left != 0;
         left = static_cast<LptPadLineSet>(left & (left - 1))) {
        const int i = LptPadFirstLine(left);
        const LptPadLineSet bit = LptPadLineBit(i);
        if (!(d->opening & bit)) {
            d->opening = static_cast<LptPadLineSet>(d->opening | bit);
            d->since_ns[i] = now_ns;
        }
        if (now_ns - d->since_ns[i] >= d->delay_ns) {
            passed = static_cast<LptPadLineSet>(passed & ~bit);
            d->opening = static_cast<LptPadLineSet>(d->opening & ~bit);
        }
    }
    d->passed = passed;
    return passed;
}

BounceFilter MakeBounceFilter(int window_ms)
{
    return BounceFilter{NsOfMs(window_ms), 0, 0, {}};
}

LptPadLineSet FilterBounce(BounceFilter* f, LptPadLineSet raw, std::int64_t now_ns)
{
    if (f->window_ns == 0)
        return f->reported = raw;
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const LptPadLineSet bit = LptPadLineBit(i);
        if (f->in_window & bit) {
            if (now_ns - f->since_ns[i] < f->window_ns)
                continue;
            f->in_window = static_cast<LptPadLineSet>(f->in_window & ~bit);
        }
        if ((raw ^ f->reported) & bit) {
            f->reported = static_cast<LptPadLineSet>(f->reported ^ bit);
            f->in_window = static_cast<LptPadLineSet>(f->in_window | bit);
            f->since_ns[i] = now_ns;
        }
    }
    return f->reported;
}

LineFilters MakeLineFilters(int release_delay_ms, int debounce_ms)
{
    return LineFilters{MakeReleaseDelay(release_delay_ms), MakeBounceFilter(debounce_ms)};
}

LptPadLineSet FilterLines(LineFilters* f, LptPadLineSet raw, std::int64_t now_ns)
{
    return FilterBounce(&f->bounce, DelayRelease(&f->release, raw, now_ns), now_ns);
}
