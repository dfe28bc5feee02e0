// Decoding of the BIOS data area's printer-port table, shared by every
// platform so that the rules below are written once.
#pragma once

#include <cstdint>

// Linear address of the table of four little-endian base words (0040:0008).
constexpr std::uint32_t kBiosLptTable = 0x408;
// Linear address of the base-memory size in KiB (0040:0013).
constexpr std::uint32_t kBiosBaseMemoryKiB = 0x413;

// A port's data, status and control registers must all lie below 0x10000:
// a base above 0xfffd would wrap its control register round to the DMA
// controller at 0x0000.
[[nodiscard]] constexpr bool LptRegistersFit(std::uint32_t base)
{
    return base != 0 && base <= 0xfffd;
}

// On PS/2 and later machines the fourth word (0040:000E) holds the segment
// of the extended BIOS data area, which sits just below the top of
// conventional memory.  Taken for a port, it would send the survey to a
// random I/O address, so a fourth word equal to that segment means no port.
[[nodiscard]] constexpr std::uint16_t LptBaseFromTable(std::int16_t n, std::uint16_t word,
                                                       std::uint16_t base_kib)
{
    const std::uint32_t ebda_segment = static_cast<std::uint32_t>(base_kib) * 64u;
    if (!LptRegistersFit(word) || (n == 4 && word == ebda_segment))
        return 0;
    return word;
}

// What the platforms say of the table when a port is missing: its four
// words, and what the fourth one is when it holds the EBDA's segment.
#define LPTPAD_TABLE_WORDS_TEXT "the BIOS table at 0040:0008 holds 0x%x, 0x%x, 0x%x, 0x%x"
#define LPTPAD_TABLE_EBDA_TEXT                                                                     \
    "its fourth word is the segment of the extended BIOS data area, not a port"
