// The microsecond clock on DOS: the system timer's channel 0 read with the
// 8254's read-back command, and the BIOS tick count around it.  These are
// the only system-board ports the program touches, fixed here: nothing a
// table or the user gives can make them others.
#include <cstdint>

#include "platform/dos/bios_data.h"
#include "platform/dos/micro_clock.h"
#include "portio/services.h"
#include "x86/port_instructions.h"

namespace {

constexpr std::uint16_t kTimerChannel0 = 0x40;
constexpr std::uint16_t kTimerCommand = 0x43;
// Read-back: latch channel 0's status and count at once.
constexpr std::uint8_t kReadBackChannel0 = 0xc2;

MicroClock g_clock;

} // namespace

std::uint32_t ClockUs()
{
    TimerReading r;
    r.ticks_before = ReadBios<std::uint32_t>(kTimerCountOffset);
    X86OutByte(kTimerCommand, kReadBackChannel0);
    r.status = X86InByte(kTimerChannel0);
    const std::uint8_t low = X86InByte(kTimerChannel0);
    const std::uint8_t high = X86InByte(kTimerChannel0);
    r.count = static_cast<std::uint16_t>(low | high << 8);
    r.ticks_after = ReadBios<std::uint32_t>(kTimerCountOffset);
    return MicroClockRead(&g_clock, r);
}
