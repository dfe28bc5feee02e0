// Decoding of the BIOS data area's printer-port table, shared by every
// platform so that the rules below are written once.
#pragma once

#include <cstdint>

#include "portio/lpt_registers.h"
#include "texts/bios_table.h"

// Linear address of the table of four little-endian base words (0040:0008).
constexpr std::uint32_t kBiosLptTable = 0x408;
// Linear address of the base-memory size in KiB (0040:0013).
constexpr std::uint32_t kBiosBaseMemoryKiB = 0x413;

// The ISA I/O space below 0x100 belongs to the system board (the DMA and
// interrupt controllers, the timer, the keyboard controller): no printer
// port has ever lived there, and a write to 0x64 can reset the machine.
constexpr std::uint16_t kLptLowestBase = 0x100;
// A port's data, status and control registers must all lie below 0x10000:
// a higher base would wrap its control register round to the DMA
// controller at 0x0000.
constexpr std::uint16_t kLptHighestBase = 0x10000 - kLptRegisters;

[[nodiscard]] constexpr bool LptRegistersFit(std::uint32_t base)
{
    return base >= kLptLowestBase && base <= kLptHighestBase;
}

// A table word that is no port because it points into the system board's
// space (0 is the BIOS's own word for "no port").
[[nodiscard]] constexpr bool LptInSystemBoardSpace(std::uint16_t word)
{
    return word != 0 && word < kLptLowestBase;
}

// On PS/2 and later machines the fourth word (0040:000E) holds the segment
// of the extended BIOS data area, which sits just below the top of
// conventional memory.  Taken for a port, it would send the survey to a
// random I/O address, so a fourth word equal to that segment means no port.
[[nodiscard]] constexpr bool LptIsEbdaSegment(std::int16_t n, std::uint16_t word,
                                              std::uint16_t base_kib)
{
    return n == kLptSlots && word != 0 && word == static_cast<std::uint32_t>(base_kib) * 64u;
}

[[nodiscard]] constexpr std::uint16_t LptBaseFromTable(std::int16_t n, std::uint16_t word,
                                                       std::uint16_t base_kib)
{
    if (!LptRegistersFit(word) || LptIsEbdaSegment(n, word, base_kib))
        return 0;
    return word;
}

// The table's words, then each word that is no port and why, in slot
// order: a line each, a format of texts/bios_table.h's with "\n" at its end,
// to say(format, ...), which formats it as printf does.
template <typename Say>
void ExplainLptTable(const char* where, const std::uint16_t word[kLptSlots], std::uint16_t base_kib,
                     Say say)
{
    say(LPTPAD_TABLE_WORDS_TEXT "\n", where, word[0], word[1], word[2], word[3]);
    for (int i = 0; i < kLptSlots; ++i) {
        const auto n = static_cast<std::int16_t>(i + 1);
        if (LptIsEbdaSegment(n, word[i], base_kib))
            say(LPTPAD_TABLE_EBDA_TEXT "\n");
        else if (LptInSystemBoardSpace(word[i]))
            say(LPTPAD_TABLE_SYSTEM_BOARD_TEXT "\n", n, word[i], kLptLowestBase);
    }
}
