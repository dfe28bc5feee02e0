// Microseconds from the system timer: what one reading of channel 0 and
// the BIOS tick count around it say, worked out in 32-bit arithmetic (the
// DOS build has no 64-bit division).  Plain logic, so that the host can
// test it with readings a real board gives only by chance.
#pragma once

#include <cstdint>

// The 8254's channel 0 counts 1,193,182 Hz; the BIOS reloads it with 0
// (65536), so a tick of its count at 0040:006C is 65536 periods.
// The count is raised about 18.2 times a second and set back to 0 once it
// reaches a day's worth of ticks.
constexpr std::uint32_t kTimerPeriodsPerTick = 65536;
constexpr std::uint32_t kTicksPerDay = 0x1800b0;

// The status byte of the read-back command: OUT, and the counting mode.
constexpr std::uint8_t kTimerStatusOut = 0x80;
constexpr std::uint8_t kTimerStatusModeMask = 0x0e;
constexpr int kTimerStatusModeShift = 1;

struct TimerReading {
    std::uint32_t ticks_before; // the BIOS count, read before the latch
    std::uint8_t status;        // channel 0's latched status
    std::uint16_t count;        // and its count; 0 stands for 65536
    std::uint32_t ticks_after;  // the BIOS count, read after the count
};

// Ticks from one BIOS count to another, which may have gone round at
// midnight: negative when `to` is the earlier.  The one midnight rule of
// both clocks, the microsecond clock's and ClockMs's.
[[nodiscard]] std::int32_t TicksBetween(std::uint32_t from, std::uint32_t to);

// The periods of the timer gone by in the tick that a reading fell in, 0
// to 65535.  In mode 3, the BIOS's, the count runs down by two through its
// range twice a tick, OUT high in the first half; in mode 2, which some
// firmware sets, it runs down by one once.
[[nodiscard]] std::uint16_t TimerPeriodsIntoTick(std::uint8_t status, std::uint16_t count);

// Where the clock's last reading fell: its tick, as the BIOS counts them,
// the microseconds from the start to that tick and the periods into it.
// All zero before the first reading.
struct MicroClock {
    bool started;
    std::uint32_t ticks;
    std::uint16_t periods;
    std::uint32_t tick_us;
    std::uint32_t tick_frac; // hundred-thousandths of a microsecond over tick_us
    std::uint32_t last_us;   // the last time given
};

// The microseconds since the start of the first reading's tick, wrapping
// round, never fewer than the last reading's.  A count whose tick the
// BIOS has not yet counted (its interrupt still pending) is taken for the
// tick it belongs to, not for a jump back.  Readings at most a tick apart
// are exact whatever the BIOS count says near a tick's edge.
[[nodiscard]] std::uint32_t MicroClockRead(MicroClock* clock, const TimerReading& reading);
