// Driver for a digital joystick interface on a PC printer port.  It owns the
// port from InitLptPad to process exit; clients read the globals directly.
#pragma once

#include <cstdint>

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
