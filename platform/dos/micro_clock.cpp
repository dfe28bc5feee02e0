#include "platform/dos/micro_clock.h"

namespace {

// 65536 periods of 1,193,182 Hz: 54,925.40115 microseconds, off by less
// than 10 us a day.
constexpr std::uint32_t kUsPerTick = 54925;
constexpr std::uint32_t kTickFrac = 40115;
constexpr std::uint32_t kFracOne = 100000;

constexpr std::uint32_t kHalfTick = kTimerPeriodsPerTick / 2;
constexpr std::uint32_t kQuarterTick = kTimerPeriodsPerTick / 4;

constexpr std::uint8_t kRateGenerator = 2;
constexpr std::uint8_t kRateGeneratorAlias = 6; // mode bits 1x0 mean mode 2 too

std::uint32_t TickAfter(std::uint32_t ticks, std::int32_t by)
{
    if (by < 0)
        return ticks == 0 ? kTicksPerDay - 1 : ticks - 1;
    return (ticks + static_cast<std::uint32_t>(by)) % kTicksPerDay;
}

// Whole ticks as microseconds and hundred-thousandths, split so that
// neither product can overflow however many ticks have gone by.
void AddTicks(MicroClock* clock, std::uint32_t ticks)
{
    const std::uint32_t frac = clock->tick_frac + ticks % kFracOne * kTickFrac;
    clock->tick_us += ticks * kUsPerTick + ticks / kFracOne * kTickFrac + frac / kFracOne;
    clock->tick_frac = frac % kFracOne;
}

} // namespace

std::int32_t TicksBetween(std::uint32_t from, std::uint32_t to)
{
    std::uint32_t ahead = to >= from ? to - from : to + kTicksPerDay - from;
    return ahead > kTicksPerDay / 2 ? -static_cast<std::int32_t>(kTicksPerDay - ahead)
                                    : static_cast<std::int32_t>(ahead);
}

std::uint16_t TimerPeriodsIntoTick(std::uint8_t status, std::uint16_t count)
{
    const std::uint32_t left = count == 0 ? kTimerPeriodsPerTick : count;
    const auto mode =
        static_cast<std::uint8_t>((status & kTimerStatusModeMask) >> kTimerStatusModeShift);
    if (mode == kRateGenerator || mode == kRateGeneratorAlias)
        return static_cast<std::uint16_t>(kTimerPeriodsPerTick - left);
    const std::uint32_t into_half = (kTimerPeriodsPerTick - left) / 2;
    return static_cast<std::uint16_t>((status & kTimerStatusOut) ? into_half
                                                                 : kHalfTick + into_half);
}

std::uint32_t MicroClockRead(MicroClock* clock, const TimerReading& reading)
{
    const std::uint16_t periods = TimerPeriodsIntoTick(reading.status, reading.count);
    // A tick counted between the two readings of the BIOS count came
    // before the latch if the count is early in its tick, after it if late.
    const std::uint32_t counted = reading.ticks_before == reading.ticks_after || periods < kHalfTick
                                      ? reading.ticks_after
                                      : reading.ticks_before;
    if (!clock->started) {
        *clock = MicroClock{true, counted, periods, 0, 0, 0};
        clock->last_us = periods * kUsPerTick / kTimerPeriodsPerTick;
        return clock->last_us;
    }
    // Near the start of a tick its interrupt may not have been served yet
    // (or, on an emulator, near its end may come a little early), so the
    // count there may be one short (or one over).  Of the ticks it can be,
    // the first that is not before the last reading is the one.
    const std::int32_t lowest = periods >= kTimerPeriodsPerTick - kQuarterTick ? -1 : 0;
    const std::int32_t highest = periods < kQuarterTick ? 1 : 0;
    for (std::int32_t off = lowest; off <= highest; ++off) {
        const std::uint32_t ticks = TickAfter(counted, off);
        const std::int32_t gone = TicksBetween(clock->ticks, ticks);
        if (gone < 0 || (gone == 0 && periods < clock->periods))
            continue;
        AddTicks(clock, static_cast<std::uint32_t>(gone));
        clock->ticks = ticks;
        clock->periods = periods;
        clock->last_us = clock->tick_us + periods * kUsPerTick / kTimerPeriodsPerTick;
        return clock->last_us;
    }
    // A reading no tick can make later than the last one: the clock stands.
    return clock->last_us;
}
