#include "driver/lptpad.h"

#include "portio/lpt_port.h"
#include "portio/lpt_registers.h"
#include "portio/portio.h"
#include "portio/services.h"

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

// The four direction lines sit side by side, ERROR (bit 3) to ACK (bit 6):
// DecodeDirections takes them shifted down to bits 0 to 3.
constexpr std::uint16_t kStatusDirBits =
    kStatusAck | kStatusPaperOut | kStatusSelect | kStatusError;
constexpr int kStatusDirShift = 3;
constexpr std::uint16_t kStatusDirMask = kStatusDirBits >> kStatusDirShift;
static_assert(kStatusDirMask << kStatusDirShift == kStatusDirBits, "four adjacent bits from bit 3");

constexpr const LptPadLine& kUpLine = LptPadLineOf(&LptPadFlags::UP);
constexpr const LptPadLine& kDownLine = LptPadLineOf(&LptPadFlags::DOWN);
constexpr const LptPadLine& kLeftLine = LptPadLineOf(&LptPadFlags::LEFT);
constexpr const LptPadLine& kRightLine = LptPadLineOf(&LptPadFlags::RIGHT);
constexpr const LptPadLine& kFire1Line = LptPadLineOf(&LptPadFlags::FIRE_1);
constexpr const LptPadLine& kFire2Line = LptPadLineOf(&LptPadFlags::FIRE_2);
constexpr const LptPadLine& kFire3Line = LptPadLineOf(&LptPadFlags::FIRE_3);
constexpr const LptPadLine& kFire4Line = LptPadLineOf(&LptPadFlags::FIRE_4);

// A direction's bit in the value that DecodeDirections takes.
constexpr std::uint8_t DirectionBit(const LptPadLine& line)
{
    return static_cast<std::uint8_t>(line.signal->mask >> kStatusDirShift);
}

// Indexed by the four direction bits, a pushed direction reading 0: rows
// by what UP and DOWN read (bits 3 and 2), columns by LEFT and RIGHT (bits
// 1 and 0).  Only one line, or one of UP/DOWN with one of LEFT/RIGHT, is a
// direction; any other combination is read as centred.
constexpr std::uint8_t kUp = DirectionBit(kUpLine), kDown = DirectionBit(kDownLine),
                       kLeft = DirectionBit(kLeftLine), kRight = DirectionBit(kRightLine);
static_assert(kUp == 8 && kDown == 4 && kLeft == 2 && kRight == 1, "the rows and columns below");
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
    JoystickState.FIRE_1 = LptPadLineActive(kFire1Line, s) ? 1 : 0;
    DecodeDirections((s >> kStatusDirShift) & kStatusDirMask);
}

// The control lines as a four-button read sees them: released first, so
// that only a held button pulls its pin low.
std::uint16_t ReleasedCtrlReading()
{
    OutByte(CtrlRegAddr, kLptPadCtrlRelease);
    return InByte(CtrlRegAddr);
}

// Idle but for the lines in left_out, which may read either way.
bool StatusIsIdle(std::uint16_t s, LptPadLineSet left_out)
{
    unsigned mask = kLptPadLineMask;
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const LptSignal& signal = *kLptPadLines[i].signal;
        if ((left_out & LptPadLineBit(i)) && signal.offset == kLptStatusOffset)
            mask &= ~static_cast<unsigned>(signal.mask);
    }
    return (s & mask) == (kLptPadIdleStatus & mask);
}

std::int16_t TakeLptPad(std::int16_t n, LptPadLineSet left_out)
{
    if (!LptSlotExists(n))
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

    OutByte(DataRegAddr, kLptPadDataPower);
    PoweredStatus = static_cast<std::uint8_t>(InByte(StatusRegAddr));
    if (!StatusIsIdle(PoweredStatus, left_out)) {
        ExitLptPad();
        return kLptPadNoInterface;
    }

    // Unpowered, the interface holds no control line, so a port that reads
    // its pins must show all three pulled low here and all three released
    // below.  A register that reads a constant cannot show both.
    OutByte(DataRegAddr, kLptAllLow);
    OutByte(CtrlRegAddr, kLptPadCtrlPull);
    PulledCtrl = static_cast<std::uint8_t>(InByte(CtrlRegAddr));

    OutByte(DataRegAddr, kLptPadDataPower);
    ReleasedCtrl = static_cast<std::uint8_t>(ReleasedCtrlReading());

    const bool reads_pins = LptPadCtrlLines(PulledCtrl) == kLptPadPulledLines &&
                            LptPadCtrlLines(ReleasedCtrl) == kLptPadReleasedLines;
    RegisterExitRoutine(ExitLptPad);
    return reads_pins ? kLptPadFourButtons : kLptPadOneButton;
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
    return TakeLptPad(n, 0);
}

std::int16_t InitLptPadWithout(std::int16_t n, LptPadLineSet left_out)
{
    return TakeLptPad(n, left_out);
}

LptPadLineSet LptPadHeldButtons()
{
    // A held button pulls its pin low after either write, so only the
    // released reading shows it; a pulled reading that is wrong, or every
    // line reading pulled after the release too, is the register itself.
    if (LptPadCtrlLines(PulledCtrl) != kLptPadPulledLines ||
        LptPadCtrlLines(ReleasedCtrl) == kLptPadPulledLines)
        return 0;
    LptPadLineSet held = 0;
    for (int i = LptPadLinesRead(1); i < kLptPadLineCount; ++i) {
        if (LptPadLineActive(kLptPadLines[i], ReleasedCtrl))
            held = static_cast<LptPadLineSet>(held | LptPadLineBit(i));
    }
    return held;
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
    const std::uint16_t c = ReleasedCtrlReading();
    JoystickState.FIRE_2 = LptPadLineActive(kFire2Line, c) ? 1 : 0;
    JoystickState.FIRE_3 = LptPadLineActive(kFire3Line, c) ? 1 : 0;
    JoystickState.FIRE_4 = LptPadLineActive(kFire4Line, c) ? 1 : 0;
    ReadStatus();
}

LptPadLineSet ReadLptPadLines(int buttons)
{
    const std::uint16_t c = buttons == kLptPadMaxButtons ? ReleasedCtrlReading() : 0;
    const std::uint16_t s = InByte(StatusRegAddr);
    LptPadLineSet lines = 0;
    for (int i = 0; i < LptPadLinesRead(buttons); ++i) {
        const LptPadLine& line = kLptPadLines[i];
        if (LptPadLineActive(line, line.signal->offset == kLptStatusOffset ? s : c))
            lines = static_cast<LptPadLineSet>(lines | LptPadLineBit(i));
    }
    return lines;
}

void DecodeLptPadLines(LptPadLineSet lines)
{
    std::uint16_t directions = 0; // as DecodeDirections takes them: 1 at rest
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const LptPadLine& line = kLptPadLines[i];
        const bool active = (lines & LptPadLineBit(i)) != 0;
        const bool direction =
            line.signal->offset == kLptStatusOffset && (line.signal->mask & kStatusDirBits) != 0;
        if (!direction)
            JoystickState.*line.flag = active ? 1 : 0;
        else if (!active)
            directions = static_cast<std::uint16_t>(directions | DirectionBit(line));
    }
    DecodeDirections(directions);
}
