// The line filters: a switch that closes or opens rattles for a few
// milliseconds, which a driver sampling every millisecond would pass on as
// several presses, and a worn or loose contact opens for a moment while
// it is held, which it would pass on as a let go and a new push.  Each raw
// line is filtered on its own, before the lines are decoded into
// directions and buttons: first by the release delay, then by the bounce
// window, which opens on what the delay passes.
#pragma once

#include <cstdint>

#include "driver/lptpad.h"
#include "texts/input_filters.h"

// The release delay, --release-delay: a raw line's bit set is the line
// active (pressed), clear is the line at rest.
struct ReleaseDelay {
    std::int64_t delay_ns;                   // 0: every change passes at once
    LptPadLineSet passed;                    // each line as last passed on
    LptPadLineSet opening;                   // the lines passed as active that read at rest
    std::int64_t since_ns[kLptPadLineCount]; // an opening's first sample
};

// A delay with every line at rest, as detection found the stick.
[[nodiscard]] ReleaseDelay MakeReleaseDelay(int delay_ms);

// The lines to pass on for a sample of `raw` taken at now_ns.  A line that
// reads active passes at once, so a press is never delayed.  A line passed
// as active that reads at rest passes at rest only at the first sample
// taken delay_ns or more after the first sample of that opening; a line
// that reads active again before then ends the opening, which passes as
// nothing at all.
[[nodiscard]] LptPadLineSet DelayRelease(ReleaseDelay* delay, LptPadLineSet raw,
                                         std::int64_t now_ns);

// The bounce window, --debounce.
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

// Both, in their order: the release delay on the raw lines, the bounce
// window on what the delay passes.  A drop-out shorter than the delay so
// never reaches the bounce window, which would otherwise hold the line
// released for the whole window.
struct LineFilters {
    ReleaseDelay release;
    BounceFilter bounce;
};

[[nodiscard]] LineFilters MakeLineFilters(int release_delay_ms, int debounce_ms);

// The lines to report for a sample of `raw` taken at now_ns.
[[nodiscard]] LptPadLineSet FilterLines(LineFilters* filters, LptPadLineSet raw,
                                        std::int64_t now_ns);
