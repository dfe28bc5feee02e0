// The wiring check's model of a switch: how long a line must stay as it
// reads to count, how long the user is given, and what each timing figure
// means.  Every figure is judged as it is printed, in tenths of a
// millisecond, so that a comparison and the text shown can never disagree.
#pragma once

#include <cstdint>

#include "texts/input_filters.h"

// A line counts as it reads once it has stayed so for this long: a switch
// rattles for a few milliseconds as it closes or opens.
constexpr std::uint32_t kSettleUs = 30000;
// How long the user has to push a line, and to let go of it.
constexpr std::uint32_t kWaitUs = 10000000;
constexpr int kWaitSeconds = static_cast<int>(kWaitUs / 1000000);
// How long a line is watched, at the least, while the user keeps holding.
constexpr std::uint32_t kHoldUs = 500000;

// A time as printed: tenths of a millisecond, rounded half up.  Integers
// only, the same on every build: DOS has no floating point here.
[[nodiscard]] constexpr int Tenths(std::uint32_t us)
{
    return static_cast<int>((us + 50) / 100);
}

// An opening of 0.1 ms or less while held is no drop-out: a contact under
// a steady hand may flicker that briefly, and it is within the sampling.
constexpr int kLongestIgnoredTenths = 1;
// A bounce longer than this turns one push into two for a game that reads
// its joystick every few milliseconds.
constexpr int kLongBounceTenths = 50;
// The check's stated error: two samples of 0.1 ms, and the rounding.
constexpr int kErrorTenths = 3;
// A bounce window longer than this also hides a quick push and let go.
constexpr int kFastTapMs = 30;

// The smallest whole number of milliseconds at or above `tenths` plus the
// check's error: a filter window that holds a switch's longest bounce, or
// bridges its longest opening, as measured.
[[nodiscard]] constexpr int CoveringMs(int tenths)
{
    return (tenths + kErrorTenths + 9) / 10;
}

// A bounce of 49.7 ms or more, as printed, gets no window: with the
// check's error it reaches the longest window lptpad-input takes, which
// would then hold every line for as long as a quick push lasts.
constexpr int kLongestCoveredTenths = kMaxDebounceMs * 10 - kErrorTenths - 1;
static_assert(CoveringMs(kLongestCoveredTenths) == kMaxDebounceMs, "the longest window");
