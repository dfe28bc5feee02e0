// The PC printer port's registers as the hardware defines them: offsets
// from the base address, and the status and control bits by the names of
// their signals, with the DB-25 pin each one reads.  Nothing here knows
// what is plugged into the port.
#pragma once

#include <cstdint>

// Slots of the BIOS table, and the registers at base, base + 1, base + 2.
constexpr int kLptSlots = 4;
constexpr unsigned kLptRegisters = 3;
constexpr std::uint16_t kLptStatusOffset = 1;
constexpr std::uint16_t kLptCtrlOffset = 2;

// Status register.  BUSY reads the inverse of its pin; the others read
// their pins as they are.
constexpr std::uint8_t kStatusError = 0x08;    // pin 15
constexpr std::uint8_t kStatusSelect = 0x10;   // pin 13
constexpr std::uint8_t kStatusPaperOut = 0x20; // pin 12
constexpr std::uint8_t kStatusAck = 0x40;      // pin 10
constexpr std::uint8_t kStatusBusy = 0x80;     // pin 11, inverted

// Control register.  STROBE, AUTOFD and SELECT IN are inverted between
// register and pin, INIT is not.  Bit 5 turns the data lines of a
// bidirectional port to input.
constexpr std::uint8_t kCtrlStrobe = 0x01;   // pin 1, inverted
constexpr std::uint8_t kCtrlAutoFd = 0x02;   // pin 14, inverted
constexpr std::uint8_t kCtrlInit = 0x04;     // pin 16
constexpr std::uint8_t kCtrlSelectIn = 0x08; // pin 17, inverted
constexpr std::uint8_t kCtrlInput = 0x20;

// A status line by name, for texts that point at a pin.
struct LptStatusSignal {
    std::uint8_t mask;
    std::uint8_t pin;
    bool inverted; // the register bit reads 1 while the pin is low
    const char* name;
};

// From bit 7 down to bit 3.
inline constexpr LptStatusSignal kLptStatusSignals[] = {
    {kStatusBusy, 11, true, "BUSY"},           {kStatusAck, 10, false, "ACK"},
    {kStatusPaperOut, 12, false, "PAPER OUT"}, {kStatusSelect, 13, false, "SELECT"},
    {kStatusError, 15, false, "ERROR"},
};
