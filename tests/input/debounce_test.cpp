// The line filters on a fake clock: each sample's time is given, so the
// cases show to the sample where a change passes and where it waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/lptpad.h"
#include "input/debounce.h"

namespace {

constexpr LptPadLineSet kUp = LptPadLineBit(0);
constexpr LptPadLineSet kFire1 = LptPadLineBit(4);
constexpr LptPadLineSet kFire4 = LptPadLineBit(7);
constexpr LptPadLineSet kNone = 0;

struct Sample {
    int at_us;
    LptPadLineSet raw;
    LptPadLineSet reported;
};

struct Case {
    const char* name;
    int window_ms;
    std::vector<Sample> samples;
};

TEST(BounceFilter, EachLinesFirstChangePassesAtOnceAndItsWindowHoldsIt)
{
    const Case cases[] = {
        {"a press passes at once", 5, {{0, kNone, kNone}, {1000, kUp, kUp}, {2000, kUp, kUp}}},
        {"a bounce inside the window is one press",
         5,
         {{0, kUp, kUp},
          {1000, kNone, kUp},
          {2000, kUp, kUp},
          {3000, kNone, kUp},
          {4000, kUp, kUp},
          {4999, kNone, kUp},
          {5000, kUp, kUp},
          {9000, kUp, kUp}}},
        {"a release and a press after the window each pass at once",
         5,
         {{0, kUp, kUp},
          {10000, kNone, kNone},
          {11000, kUp, kNone}, // the release's own bounce
          {14000, kNone, kNone},
          {20000, kUp, kUp},
          {21000, kNone, kUp}}},
        {"a release inside the window that outlasts it passes when the window ends",
         5,
         {{0, kUp, kUp},
          {2000, kNone, kUp},
          {4000, kNone, kUp},
          {5000, kNone, kNone},
          {9000, kNone, kNone},
          {10000, kUp, kUp}}},
        {"a change at the window's end opens a window of its own",
         5,
         {{0, kUp, kUp},
          {3000, kNone, kUp},
          {6000, kNone, kNone}, // 1 ms late: the sample after the window
          {7000, kUp, kNone},
          {11000, kUp, kUp}}},
        {"each line has its own window",
         5,
         {{0, kUp, kUp},
          {1000, kFire1, kUp | kFire1}, // UP bounces open, FIRE_1 closes
          {2000, kUp | kFire1 | kFire4, kUp | kFire1 | kFire4},
          {5000, kFire1 | kFire4, kFire1 | kFire4},
          {5999, kFire4, kFire1 | kFire4},
          {6000, kFire4, kFire4}}},
        {"the longest window", 50, {{0, kUp, kUp}, {49999, kNone, kUp}, {50000, kNone, kNone}}},
        {"window 0 passes every sample",
         0,
         {{0, kUp, kUp}, {1, kNone, kNone}, {2, kUp, kUp}, {3, kUp | kFire4, kUp | kFire4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BounceFilter filter = MakeBounceFilter(c.window_ms);
        // A clock far from 0, as CLOCK_MONOTONIC is.
        const std::int64_t base_ns = 123456789000000;
        for (const Sample& s : c.samples)
            EXPECT_EQ(FilterBounce(&filter, s.raw, base_ns + s.at_us * 1000ll), s.reported)
                << "at " << s.at_us << " us";
    }
}

struct FiltersCase {
    const char* name;
    int release_delay_ms;
    int window_ms;
    std::vector<Sample> samples;
};

// The release delay on the raw lines, then the bounce window on what the
// delay passes, sampled every millisecond as lptpad-input's default rate.
TEST(LineFilters, AReleasePassesOnceTheLineHasRestedTheDelayAndAPressAtOnce)
{
    const FiltersCase cases[] = {
        {"a press passes at once", 3, 0, {{0, kNone, kNone}, {1000, kUp, kUp}, {2000, kUp, kUp}}},
        {"a press passes at once through both",
         3,
         5,
         {{0, kNone, kNone}, {1000, kUp, kUp}, {2000, kUp, kUp}}},
        {"a bounce as the switch closes is one press",
         3,
         5,
         {{0, kUp, kUp},
          {1000, kNone, kUp},
          {2000, kUp, kUp},
          {3000, kNone, kUp},
          {4000, kUp, kUp},
          {9000, kUp, kUp}}},
        {"a drop-out inside the delay is no release",
         3,
         0,
         {{0, kUp, kUp},
          {10000, kNone, kUp},
          {11000, kNone, kUp},
          {12000, kNone, kUp},
          {12999, kNone, kUp}, // 1 us short of the delay
          {13000, kUp, kUp},
          {20000, kUp, kUp}}},
        {"a drop-out outside the delay is a release, the delay after its first sample",
         3,
         0,
         {{0, kUp, kUp},
          {10000, kNone, kUp},
          {11000, kNone, kUp},
          {12000, kNone, kUp},
          {13000, kNone, kNone},
          {14000, kUp, kUp}}}, // and the push after it is a press at once
        {"a release that outlasts the delay passes the delay late",
         3,
         0,
         {{0, kUp, kUp}, {20000, kNone, kUp}, {23000, kNone, kNone}, {60000, kNone, kNone}}},
        {"an opening counts from its own first sample: a release that bounces passes the "
         "delay after its last opening",
         3,
         0,
         {{0, kUp, kUp},
          {10000, kNone, kUp},
          {11000, kUp, kUp},
          {12000, kNone, kUp},
          {14000, kNone, kUp},
          {15000, kNone, kNone}}},
        {"with the delay off, a drop-out through the bounce window is a release held for the "
         "whole window",
         0,
         5,
         {{0, kUp, kUp},
          {10000, kNone, kNone},
          {11000, kNone, kNone},
          {12000, kUp, kNone},
          {14999, kUp, kNone},
          {15000, kUp, kUp}}},
        {"the same drop-out inside the delay never reaches the bounce window",
         3,
         5,
         {{0, kUp, kUp},
          {10000, kNone, kUp},
          {11000, kNone, kUp},
          {12000, kUp, kUp},
          {15000, kUp, kUp}}},
        {"a drop-out outside the delay passes late and the bounce window opens on it",
         3,
         5,
         {{0, kUp, kUp},
          {10000, kNone, kUp},
          {12000, kNone, kUp},
          {13000, kNone, kNone}, // the delay passes it: the window runs to 18000
          {15000, kUp, kNone},
          {17999, kUp, kNone},
          {18000, kUp, kUp}}},
        {"a release that the delay passes inside the press's window waits for the window",
         3,
         5,
         {{0, kUp, kUp}, {1000, kNone, kUp}, {4000, kNone, kUp}, {5000, kNone, kNone}}},
        {"each line has its own delay",
         3,
         5,
         {{0, kUp | kFire1, kUp | kFire1},
          {10000, kUp, kUp | kFire1},             // FIRE_1 opens
          {11000, kFire4, kUp | kFire1 | kFire4}, // UP opens, FIRE_4 closes
          {12000, kFire1 | kFire4, kUp | kFire1 | kFire4},
          {13000, kFire1 | kFire4, kUp | kFire1 | kFire4},
          {14000, kFire1 | kFire4, kFire1 | kFire4}}}, // UP's delay is over
        {"the longest delay",
         kMaxReleaseDelayMs,
         5,
         {{0, kUp, kUp}, {10000, kNone, kUp}, {59999, kNone, kUp}, {60000, kNone, kNone}}},
        {"both off pass every sample",
         0,
         0,
         {{0, kUp, kUp}, {1, kNone, kNone}, {2, kUp, kUp}, {3, kUp | kFire4, kUp | kFire4}}},
    };
    for (const FiltersCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineFilters filters = MakeLineFilters(c.release_delay_ms, c.window_ms);
        const std::int64_t base_ns = 123456789000000;
        for (const Sample& s : c.samples)
            EXPECT_EQ(FilterLines(&filters, s.raw, base_ns + s.at_us * 1000ll), s.reported)
                << "at " << s.at_us << " us";
    }
}

TEST(BounceFilter, TheDefaultAndTheRange)
{
    EXPECT_EQ(kDefaultDebounceMs, 5);
    EXPECT_EQ(kMinDebounceMs, 0);
    EXPECT_EQ(kMaxDebounceMs, 50);
    const BounceFilter filter = MakeBounceFilter(kMaxDebounceMs);
    EXPECT_EQ(filter.window_ns, 50000000);
    EXPECT_EQ(filter.reported, 0) << "every line starts at rest, as detection found it";
}

TEST(ReleaseDelay, TheDefaultAndTheRange)
{
    EXPECT_EQ(kDefaultReleaseDelayMs, 0) << "off unless asked for: a release is never late";
    EXPECT_EQ(kMinReleaseDelayMs, 0);
    EXPECT_EQ(kMaxReleaseDelayMs, 50);
    const ReleaseDelay delay = MakeReleaseDelay(kMaxReleaseDelayMs);
    EXPECT_EQ(delay.delay_ns, 50000000);
    EXPECT_EQ(delay.passed, 0) << "every line starts at rest, as detection found it";
    EXPECT_EQ(delay.opening, 0);
}

} // namespace
