#include "driver/lptpad.h"

#include "portio/platform.h"
#include "portio/portio.h"

std::uint16_t DataRegAddr;
std::uint16_t StatusRegAddr;
std::uint16_t CtrlRegAddr;
std::uint8_t SavedCtrl;
std::uint8_t SavedData;
LptPadFlags JoystickState;

namespace {

// Status register: a pushed direction pulls its line low; BUSY is inverted
// in the register, so a pressed FIRE_1 reads 1.
constexpr std::uint16_t kStatusBusy = 0x80; // FIRE_1
constexpr int kStatusDirShift = 3;          // ERROR, SELECT, PAPER OUT, ACK
constexpr std::uint16_t kStatusDirMask = 0x0f;
constexpr std::uint16_t kStatusIdle = 0x0f; // bits 7..3 = 0 1 1 1 1

// Control register: AUTOFD and SELECT IN are inverted between pin and
// register, INIT is not, so a button pulling its pin low reads 1, 0, 1.
constexpr std::uint16_t kCtrlAutoFd = 0x02;   // FIRE_2
constexpr std::uint16_t kCtrlInit = 0x04;     // FIRE_3
constexpr std::uint16_t kCtrlSelectIn = 0x08; // FIRE_4
constexpr std::uint8_t kCtrlInput = 0x20;     // data lines turned to input

// 0x04 releases all three button lines; 0x0a pulls all three low.
constexpr std::uint8_t kCtrlRelease = 0x04;
constexpr std::uint8_t kCtrlPull = 0x0a;
constexpr std::uint8_t kDataPower = 0xff; // the interface runs off the data lines
constexpr std::uint8_t kDataOff = 0x00;

constexpr std::uint16_t CtrlLines(std::uint16_t c)
{
    return (c >> 1) & 7;
}

// Bit 3 UP, 2 DOWN, 1 LEFT, 0 RIGHT, indexed by the four direction bits.
// Only one line, or one of UP/DOWN with one of LEFT/RIGHT, is a direction;
// any other combination is read as centred.
constexpr std::uint8_t kUp = 8, kDown = 4, kLeft = 2, kRight = 1;
constexpr std::uint8_t kDirections[16] = {
    0,     0, 0,     0,      0, kUp | kLeft, kUp | kRight, kUp, 0, kDown | kLeft, kDown | kRight,
    kDown, 0, kLeft, kRight, 0,
};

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

} // namespace

void DecodeDirections(std::uint16_t v)
{
    const std::uint8_t d = kDirections[v & 0x0f];
    JoystickState.UP = (d & kUp) ? 1 : 0;
    JoystickState.DOWN = (d & kDown) ? 1 : 0;
    JoystickState.LEFT = (d & kLeft) ? 1 : 0;
    JoystickState.RIGHT = (d & kRight) ? 1 : 0;
}

std::int16_t InitLptPad(std::int16_t n)
{
    if (n < 1 || n > 4)
        return kLptPadOutOfRange;
    ClearState();
    DataRegAddr = GetLptBase(n);
    if (DataRegAddr == 0)
        return kLptPadNoPort;
    StatusRegAddr = static_cast<std::uint16_t>(DataRegAddr + 1);
    CtrlRegAddr = static_cast<std::uint16_t>(DataRegAddr + 2);

    // Control first: it decides whether the data lines are driven at all.
    // Found with bit 5 set, a bidirectional port reads its floating lines
    // instead of the latch and would not drive the interface's power, so
    // the lines are turned to output before the latch is read.
    SavedCtrl = static_cast<std::uint8_t>(InByte(CtrlRegAddr));
    if (SavedCtrl & kCtrlInput)
        OutByte(CtrlRegAddr, static_cast<std::uint8_t>(SavedCtrl & ~kCtrlInput));
    SavedData = static_cast<std::uint8_t>(InByte(DataRegAddr));

    OutByte(DataRegAddr, kDataPower);
    const std::uint16_t s = InByte(StatusRegAddr);
    if (((s >> kStatusDirShift) & 0x1f) != kStatusIdle) {
        ExitLptPad();
        return kLptPadNoInterface;
    }

    // Unpowered, the interface holds no control line, so a port that reads
    // its pins must show all three pulled low here and all three released
    // below.  A register that reads a constant cannot show both.
    OutByte(DataRegAddr, kDataOff);
    OutByte(CtrlRegAddr, kCtrlPull);
    const std::uint16_t pulled = InByte(CtrlRegAddr);

    OutByte(DataRegAddr, kDataPower);
    OutByte(CtrlRegAddr, kCtrlRelease);
    const std::uint16_t released = InByte(CtrlRegAddr);

    const bool four = CtrlLines(pulled) == 5 && CtrlLines(released) == 2;
    RegisterExitRoutine(ExitLptPad);
    return four ? kLptPadFourButtons : kLptPadOneButton;
}

void ExitLptPad()
{
    OutByte(CtrlRegAddr, SavedCtrl);
    OutByte(DataRegAddr, SavedData);
    DataRegAddr = StatusRegAddr = CtrlRegAddr = 0;
    SavedCtrl = SavedData = 0;
}

void ReadLptPad1Button()
{
    ReadStatus();
}

void ReadLptPad4Button()
{
    OutByte(CtrlRegAddr, kCtrlRelease);
    const std::uint16_t c = InByte(CtrlRegAddr);
    JoystickState.FIRE_2 = (c & kCtrlAutoFd) ? 1 : 0;
    JoystickState.FIRE_3 = (c & kCtrlInit) ? 0 : 1;
    JoystickState.FIRE_4 = (c & kCtrlSelectIn) ? 1 : 0;
    ReadStatus();
}
