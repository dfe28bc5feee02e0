// The PC printer port's registers as the hardware defines them: offsets
// from the base address, and the status and control bits by the names of
// their signals, with the DB-25 pin each one reads.  Nothing here knows
// what is plugged into the port.
#pragma once

#include <cstdint>

// The port's DB-25 socket, and the plug that goes into it: pins 1 to 13 in
// the wider row, 14 to 25 in the other, and pins 18 to 25 ground.
constexpr int kLptPins = 25;
constexpr int kLptWiderRowPins = 13;
constexpr int kLptFirstGroundPin = 18;

// Slots of the BIOS table, and the registers at base, base + 1, base + 2.
constexpr int kLptSlots = 4;
constexpr unsigned kLptRegisters = 3;
constexpr std::uint16_t kLptDataOffset = 0;
constexpr std::uint16_t kLptStatusOffset = 1;
constexpr std::uint16_t kLptCtrlOffset = 2;

// A port number with a slot in the BIOS table: every back end answers 0
// for any other, without looking.
[[nodiscard]] constexpr bool LptSlotExists(std::int16_t n)
{
    return n >= 1 && n <= kLptSlots;
}

// Eight lines low, and eight lines high: the data register driving every
// line one way, or a register that nothing drives.
constexpr std::uint8_t kLptAllLow = 0x00;
constexpr std::uint8_t kLptAllHigh = 0xff;

// Status register.  Bits 0 to 2 carry no signal.
constexpr std::uint8_t kStatusUnused = 0x07;
constexpr std::uint8_t kStatusError = 0x08;
constexpr std::uint8_t kStatusSelect = 0x10;
constexpr std::uint8_t kStatusPaperOut = 0x20;
constexpr std::uint8_t kStatusAck = 0x40;
constexpr std::uint8_t kStatusBusy = 0x80;
// What a printer that is online, idle and has paper in shows: the pins of
// BUSY and PAPER OUT low, the rest high.
constexpr std::uint8_t kStatusPrinterReady =
    kStatusBusy | kStatusAck | kStatusSelect | kStatusError;

// Control register.  Bit 4 lets ACK raise the port's interrupt, bit 5
// turns the data lines of a bidirectional port to input; bits 6 and 7 are
// not defined.
constexpr std::uint8_t kCtrlStrobe = 0x01;
constexpr std::uint8_t kCtrlAutoFd = 0x02;
constexpr std::uint8_t kCtrlInit = 0x04;
constexpr std::uint8_t kCtrlSelectIn = 0x08;
constexpr std::uint8_t kCtrlIrqEnable = 0x10;
constexpr std::uint8_t kCtrlInput = 0x20;

// A register bit that reads or drives a pin, by the signal's name.
struct LptSignal {
    std::uint16_t offset; // kLptStatusOffset or kLptCtrlOffset
    std::uint8_t mask;
    std::uint8_t pin;
    bool inverted; // the register bit reads 1 while the pin is low
    const char* name;
};

// From bit 7 down to bit 3.  BUSY reads the inverse of its pin; the others
// read their pins as they are.
inline constexpr LptSignal kLptStatusSignals[] = {
    {kLptStatusOffset, kStatusBusy, 11, true, "BUSY"},
    {kLptStatusOffset, kStatusAck, 10, false, "ACK"},
    {kLptStatusOffset, kStatusPaperOut, 12, false, "PAPER OUT"},
    {kLptStatusOffset, kStatusSelect, 13, false, "SELECT"},
    {kLptStatusOffset, kStatusError, 15, false, "ERROR"},
};

// From bit 0 up to bit 3, the open-collector lines: STROBE, AUTOFD and
// SELECT IN are inverted between register and pin, INIT is not.  A
// written 1 of an inverted bit, or 0 of INIT, pulls the pin low.
inline constexpr LptSignal kLptCtrlSignals[] = {
    {kLptCtrlOffset, kCtrlStrobe, 1, true, "STROBE"},
    {kLptCtrlOffset, kCtrlAutoFd, 14, true, "AUTOFD"},
    {kLptCtrlOffset, kCtrlInit, 16, false, "INIT"},
    {kLptCtrlOffset, kCtrlSelectIn, 17, true, "SELECT IN"},
};

// Not defined: a constant that names a bit without a signal calls it and
// so fails to compile.
const LptSignal& LptNoSuchSignal();

// The signal of one bit of the status or control register.
[[nodiscard]] constexpr const LptSignal& LptSignalOf(std::uint16_t offset, std::uint8_t mask)
{
    for (const LptSignal& s : kLptStatusSignals) {
        if (s.offset == offset && s.mask == mask)
            return s;
    }
    for (const LptSignal& s : kLptCtrlSignals) {
        if (s.offset == offset && s.mask == mask)
            return s;
    }
    return LptNoSuchSignal();
}
