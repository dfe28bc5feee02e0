#include "driver/lptpad.h"

#include "portio/lpt_port.h"
#include "portio/lpt_registers.h"
#include "portio/services.h"
#include "portio/portio.h"

std::uint16_t DataRegAddr;
std::uint16_t StatusRegAddr;
std::uint16_t CtrlRegAddr;
std::uint8_t SavedCtrl;
std::uint8_t SavedData;
LptPadFlags JoystickState;
std::uint8_t PoweredStatus;
std::uint8_t PulledCtrl;
std::uint8_t ReleasedCtrl;

namespace {

// The four direction lines sit side by side, ERROR (bit 3) to ACK (bit 6).
constexpr int kStatusDirShift = 3;
constexpr std::uint16_t kStatusDirMask = 0x0f;

constexpr std::uint8_t kDataPower = 0xff; // the interface runs off the data lines
constexpr std::uint8_t kDataOff = 0x00;

// Indexed by the four direction bits, a pushed direction reading 0: rows
// by what UP and DOWN read (bits 3 and 2), columns by LEFT and RIGHT (bits
// 1 and 0).  Only one line, or one of UP/DOWN with one of LEFT/RIGHT, is a
// direction; any other combination is read as centred.
constexpr std::uint8_t kUp = 8, kDown = 4, kLeft = 2, kRight = 1;
// clang-format off
constexpr std::uint8_t kDirections[16] = {
    //             both pulled  LEFT pulled     RIGHT pulled     neither
    /* both */     0,           0,              0,               0,
    /* UP */       0,           kUp | kLeft,    kUp | kRight,    kUp,
    /* DOWN */     0,           kDown | kLeft,  kDown | kRight,  kDown,
    /* neither */  0,           kLeft,          kRight,          0,
};
// clang-format on

void ClearState()
{
    JoystickState = LptPadFlags{};
}

void ReadStatus()
{
    const std::uint16_t s = InByte(StatusRegAddr);
    JoystickState.FIRE_1 = (s & kStatusBusy) ? 1 : 0;
    DecodeDirections((s >> kStatusDirShift) & kStatusDirMask);
}

bool StatusIsIdle(std::uint16_t s)
{
    return (s & kLptPadLineMask) == kLptPadIdleStatus;
}

} // namespace

void DecodeDirections(std::uint16_t v)
{
    const std::uint8_t d = kDirections[v & kStatusDirMask];
    JoystickState.UP = (d & kUp) ? 1 : 0;
    JoystickState.DOWN = (d & kDown) ? 1 : 0;
    JoystickState.LEFT = (d & kLeft) ? 1 : 0;
    JoystickState.RIGHT = (d & kRight) ? 1 : 0;
}

std::int16_t InitLptPad(std::int16_t n)
{
    if (n < 1 || n > kLptSlots)
        return kLptPadOutOfRange;
    ClearState();
    DataRegAddr = GetLptBase(n);
    if (DataRegAddr == 0)
        return kLptPadNoPort;
    StatusRegAddr = static_cast<std::uint16_t>(DataRegAddr + kLptStatusOffset);
    CtrlRegAddr = static_cast<std::uint16_t>(DataRegAddr + kLptCtrlOffset);

    // Control first: it decides whether the data lines are driven at all.
    // Found with bit 5 set, a bidirectional port reads its floating lines
    // instead of the latch and would not drive the interface's power, so
    // the lines are turned to output before the latch is read.
    SavedCtrl = static_cast<std::uint8_t>(InByte(CtrlRegAddr));
    if (SavedCtrl & kCtrlInput)
        OutByte(CtrlRegAddr, static_cast<std::uint8_t>(SavedCtrl & ~kCtrlInput));
    SavedData = static_cast<std::uint8_t>(InByte(DataRegAddr));

    OutByte(DataRegAddr, kDataPower);
    PoweredStatus = static_cast<std::uint8_t>(InByte(StatusRegAddr));
    if (!StatusIsIdle(PoweredStatus)) {
        ExitLptPad();
        return kLptPadNoInterface;
    }

    // Unpowered, the interface holds no control line, so a port that reads
    // its pins must show all three pulled low here and all three released
    // below.  A register that reads a constant cannot show both.
    OutByte(DataRegAddr, kDataOff);
    OutByte(CtrlRegAddr, kLptPadCtrlPull);
    PulledCtrl = static_cast<std::uint8_t>(InByte(CtrlRegAddr));

    OutByte(DataRegAddr, kDataPower);
    OutByte(CtrlRegAddr, kLptPadCtrlRelease);
    ReleasedCtrl = static_cast<std::uint8_t>(InByte(CtrlRegAddr));

    const bool four = LptPadCtrlLines(PulledCtrl) == kLptPadPulledLines &&
                      LptPadCtrlLines(ReleasedCtrl) == kLptPadReleasedLines;
    RegisterExitRoutine(ExitLptPad);
    return four ? kLptPadFourButtons : kLptPadOneButton;
}

void ExitLptPad()
{
    RestoreLptPort(DataRegAddr, SavedCtrl, SavedData);
    DataRegAddr = StatusRegAddr = CtrlRegAddr = 0;
    SavedCtrl = SavedData = 0;
}

void ReadLptPad1Button()
{
    ReadStatus();
}

void ReadLptPad4Button()
{
    OutByte(CtrlRegAddr, kLptPadCtrlRelease);
    const std::uint16_t c = InByte(CtrlRegAddr);
    // A button pulls its pin low: AUTOFD and SELECT IN then read 1, INIT 0.
    JoystickState.FIRE_2 = (c & kCtrlAutoFd) ? 1 : 0;
    JoystickState.FIRE_3 = (c & kCtrlInit) ? 0 : 1;
    JoystickState.FIRE_4 = (c & kCtrlSelectIn) ? 1 : 0;
    ReadStatus();
}
