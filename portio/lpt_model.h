// How a printer port of the simulated PC answers, register by register.
// The simulated PC follows these rules, and a record of a run on a real
// port is held against them, so that what the record cannot reproduce is
// known and said.
#pragma once

#include <cstdint>

#include "portio/lpt_registers.h"

// Control bits 4 and 5 are latches; bits 6 and 7 are not there and read 1.
constexpr std::uint8_t kModelCtrlLatched = kCtrlIrqEnable | kCtrlInput;
constexpr std::uint8_t kModelCtrlWritable =
    kCtrlStrobe | kCtrlAutoFd | kCtrlInit | kCtrlSelectIn | kModelCtrlLatched;
constexpr std::uint8_t kModelCtrlMissing = static_cast<std::uint8_t>(~kModelCtrlWritable);

// The bits of a register that read or drive pins, and those of them whose
// pin is the inverse of the bit.
template <decltype(sizeof 0) N>
constexpr std::uint8_t LptSignalBits(const LptSignal (&signals)[N], bool inverted_only)
{
    unsigned bits = 0;
    for (const LptSignal& signal : signals) {
        if (signal.inverted || !inverted_only)
            bits |= signal.mask;
    }
    return static_cast<std::uint8_t>(bits);
}
constexpr std::uint8_t kModelCtrlPins = LptSignalBits(kLptCtrlSignals, false);
constexpr std::uint8_t kModelCtrlInverted = LptSignalBits(kLptCtrlSignals, true);
// What the status register reads while every pin is high.
constexpr std::uint8_t kModelStatusPinsHigh =
    LptSignalBits(kLptStatusSignals, false) ^ LptSignalBits(kLptStatusSignals, true);

// The status register with the pins of the bits in `low` held low, and
// `unused` in bits 0 to 2.  A pin pulled low turns its bit over, whether
// the bit is inverted or not.
[[nodiscard]] constexpr std::uint8_t ModelStatus(std::uint8_t unused, std::uint8_t low)
{
    return static_cast<std::uint8_t>((unused & kStatusUnused) | (kModelStatusPinsHigh ^ low));
}

// A control register that reads its pins, with `latch` written and the
// pins of the bits in `low` held low from outside.  Open collector: a line
// is high only while neither the port nor the device pulls it low, and
// each bit reads its pin through the same inversion as it drives it.
[[nodiscard]] constexpr std::uint8_t ModelCtrlPins(std::uint8_t latch, std::uint8_t low)
{
    const unsigned driven_high = (latch ^ kModelCtrlInverted) & kModelCtrlPins;
    const unsigned high = driven_high & ~static_cast<unsigned>(low);
    return static_cast<std::uint8_t>(kModelCtrlMissing | (latch & kModelCtrlLatched) |
                                     ((high ^ kModelCtrlInverted) & kModelCtrlPins));
}

// One that reads back its latch, whatever the pins do.
[[nodiscard]] constexpr std::uint8_t ModelCtrlLatch(std::uint8_t latch)
{
    return static_cast<std::uint8_t>(kModelCtrlMissing | (latch & kModelCtrlWritable));
}

// A faulty port's data register, and any port's while nothing drives its
// lines: every line floats high.
constexpr std::uint8_t kModelUndrivenData = kLptAllHigh;

// A port as the BIOS leaves it: INIT high and SELECT IN pulled.
constexpr std::uint8_t kModelCtrlAtStart = kCtrlInit | kCtrlSelectIn;

// The base-memory size that goes with "lpt 4 ebda" (the extended BIOS data
// area in the last KiB), and a PC's usual one.
constexpr std::uint16_t kEbdaBaseKiB = 639;
constexpr std::uint16_t kFullBaseKiB = 640;
