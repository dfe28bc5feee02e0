// Port access, the BIOS printer-port table, the key test and the
// millisecond clock on a real-mode PC under DOS.  The program runs at I/O
// privilege, so in and out are plain instructions.
#include <cstdint>

#include "platform/dos/bios_data.h"
#include "platform/dos/micro_clock.h"
#include "portio/bios_table.h"
#include "portio/lpt_registers.h"
#include "portio/portio.h"
#include "portio/services.h"
#include "x86/port_instructions.h"

namespace {

// The offsets within the BIOS data area of the printer-port table and the
// base-memory size.
constexpr std::uint16_t kLptTableOffset = kBiosLptTable - kBiosDataSegment * 16;
constexpr std::uint16_t kBaseMemoryOffset = kBiosBaseMemoryKiB - kBiosDataSegment * 16;

constexpr std::uint16_t kDosInputStatus = 0x0b00;

// A tick of the BIOS timer count, to the millisecond.
constexpr std::uint32_t kMsPerTick = 55;

// The BIOS count when ClockMs last read it, and the ticks it has counted.
bool g_ticks_read;
std::uint32_t g_last_ticks;
std::uint32_t g_ticks_counted;

} // namespace

std::uint16_t InByte(std::uint16_t addr)
{
    return X86InByte(addr);
}

void OutByte(std::uint16_t addr, std::uint8_t value)
{
    X86OutByte(addr, value);
}

std::uint16_t InWord(std::uint16_t addr)
{
    return X86InWord(addr);
}

std::uint16_t GetLptBase(std::int16_t n)
{
    if (!LptSlotExists(n))
        return 0;
    const auto slot = static_cast<std::uint16_t>(kLptTableOffset + 2 * (n - 1));
    return LptBaseFromTable(n, ReadBios<std::uint16_t>(slot),
                            ReadBios<std::uint16_t>(kBaseMemoryOffset));
}

bool ReadLptTable(std::uint16_t word[kLptSlots], std::uint16_t* base_kib)
{
    for (int i = 0; i < kLptSlots; ++i)
        word[i] = ReadBios<std::uint16_t>(static_cast<std::uint16_t>(kLptTableOffset + 2 * i));
    *base_kib = ReadBios<std::uint16_t>(kBaseMemoryOffset);
    return true;
}

void ExplainMissingPort(std::int16_t)
{
    std::uint16_t word[kLptSlots];
    std::uint16_t base_kib;
    (void)ReadLptTable(word, &base_kib);
    ExplainLptTable(kLptTableInMemory, word, base_kib, PrintDiagnostic);
}

// DOS function 0x0b: AL is 0xff while a character waits on standard input,
// 0 otherwise; the character stays where it is.
bool PollKey()
{
    std::uint16_t ax;
    __asm__ __volatile__("int $0x21" : "=a"(ax) : "a"(kDosInputStatus));
    return (ax & 0xff) != 0;
}

std::uint32_t ClockMs()
{
    const std::uint32_t ticks = ReadBios<std::uint32_t>(kTimerCountOffset);
    if (!g_ticks_read) {
        g_ticks_read = true;
        g_last_ticks = ticks;
    }
    const std::int32_t gone = TicksBetween(g_last_ticks, ticks);
    if (gone > 0) {
        g_ticks_counted += static_cast<std::uint32_t>(gone);
        g_last_ticks = ticks;
    }
    return g_ticks_counted * kMsPerTick;
}

void IdleBriefly() {}

std::uint32_t ClockStepUs()
{
    return 0;
}

bool InterruptAsked()
{
    return false;
}

bool ResumedFromStop()
{
    return false;
}
