// Driver for a digital joystick interface on a PC printer port.  It owns the
// port from InitLptPad to process exit; clients read the globals directly.
#pragma once

#include <cstdint>

#include "portio/lpt_registers.h"

struct LptPadFlags {
    std::int16_t LEFT;
    std::int16_t RIGHT;
    std::int16_t UP;
    std::int16_t DOWN;
    std::int16_t FIRE_1;
    std::int16_t FIRE_2;
    std::int16_t FIRE_3;
    std::int16_t FIRE_4;
};

// Register addresses of the held port; all 0 while no port is held.
extern std::uint16_t DataRegAddr;
extern std::uint16_t StatusRegAddr;
extern std::uint16_t CtrlRegAddr;

// The control and data registers as found, written back by ExitLptPad.
extern std::uint8_t SavedCtrl;
extern std::uint8_t SavedData;

// Each flag is 0 (idle) or 1 (pushed or pressed).
extern LptPadFlags JoystickState;

// The readings that InitLptPad's verdict rests on, for a client that
// explains it: the status register with the data lines driven to 0xff, and
// the control register after kLptPadCtrlPull and after kLptPadCtrlRelease.
// Each is 0 until InitLptPad gets that far.
extern std::uint8_t PoweredStatus;
extern std::uint8_t PulledCtrl;
extern std::uint8_t ReleasedCtrl;

// The joystick's five status lines, bits 7 to 3, and what they read while
// the stick is centred and no button is pressed: every line high, which
// BUSY's inversion shows as 0 in bit 7.
constexpr std::uint8_t kLptPadLineMask = 0xf8;
constexpr std::uint8_t kLptPadIdleStatus = 0x78;

// Control writes that pull all three extra button lines low and release
// them, and what bits 1 to 3 of a port that reads its pins show after each.
constexpr std::uint8_t kLptPadCtrlPull = 0x0a;
constexpr std::uint8_t kLptPadCtrlRelease = 0x04;
constexpr std::uint16_t kLptPadPulledLines = 5;
constexpr std::uint16_t kLptPadReleasedLines = 2;

// Bits 1 to 3 of a control reading: AUTOFD, INIT and SELECT IN.
constexpr std::uint16_t LptPadCtrlLines(std::uint16_t c)
{
    return (c >> 1) & 7;
}

enum : std::int16_t {
    kLptPadOutOfRange = -1,
    kLptPadNoPort = -2,
    kLptPadNoInterface = -3,
    kLptPadOneButton = 0,
    kLptPadFourButtons = 1,
};

// Takes hold of printer port n and probes the interface.  Returns one of
// the values above; on 0 and 1 ExitLptPad is registered to run at exit.
[[nodiscard]] std::int16_t InitLptPad(std::int16_t n);

// Writes the saved control and then data register back and lets go.
void ExitLptPad();

// Sample the joystick into JoystickState; one shares the other's signature
// so that a client can hold either in one pointer.
void ReadLptPad1Button();
void ReadLptPad4Button();

// v holds status bits 6, 5, 4, 3 as its bits 3, 2, 1, 0.
void DecodeDirections(std::uint16_t v);

// The joystick line that each status line carries, bits 7 to 3.
struct LptPadStatusLine {
    std::uint8_t mask;
    const char* flag;
};
inline constexpr LptPadStatusLine kLptPadStatusLines[] = {
    {kStatusBusy, "FIRE_1"}, {kStatusAck, "UP"},      {kStatusPaperOut, "DOWN"},
    {kStatusSelect, "LEFT"}, {kStatusError, "RIGHT"},
};
