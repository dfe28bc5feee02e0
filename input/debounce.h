// The bounce filter: a switch that closes or opens rattles for a few
// milliseconds, which a driver sampling every millisecond would pass on as
// several presses.  Each raw line is filtered on its own, before the
// lines are decoded into directions and buttons.
#pragma once

#include <cstdint>

#include "driver/lptpad.h"
#include "texts/input_filters.h"

struct BounceFilter {
    std::int64_t window_ns;  // 0: every change passes at once
    LptPadLineSet reported;  // each line as last passed on
    LptPadLineSet in_window; // the lines whose window runs
    std::int64_t since_ns[kLptPadLineCount];
};

// A filter with every line at rest, as detection found the stick.
[[nodiscard]] BounceFilter MakeBounceFilter(int window_ms);

// The lines to report for a sample of `raw` taken at now_ns.  A line's
// first change passes at once and opens its window, so nothing waits;
// until the window ends that line stays as reported, whatever it does.
// At the first sample after the window a line that differs from what was
// reported passes then, and opens a window of its own.
[[nodiscard]] LptPadLineSet FilterBounce(BounceFilter* filter, LptPadLineSet raw,
                                         std::int64_t now_ns);
