#include "input/debounce.h"

namespace {
constexpr std::int64_t kNsPerMs = 1000000;
}

BounceFilter MakeBounceFilter(int window_ms)
{
    BounceFilter f{};
    f.window_ns = static_cast<std::int64_t>(window_ms) * kNsPerMs;
    return f;
}

LptPadLineSet FilterBounce(BounceFilter* f, LptPadLineSet raw, std::int64_t now_ns)
{
    if (f->window_ns == 0) {
        f->reported = raw;
        return raw;
    }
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
