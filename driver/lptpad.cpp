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

constexpr const LptPadLine& kUpLine = LptPadLineOf(&LptPadFlags::UP);
constexpr const LptPadLine& kDownLine = LptPadLineOf(&LptPadFlags::DOWN);
constexpr const LptPadLine& kLeftLine = LptPadLineOf(&LptPadFlags::LEFT);
constexpr const LptPadLine& kRightLine = LptPadLineOf(&LptPadFlags::RIGHT);

constexpr bool IsDirection(const LptPadLine& line)
{
    return &line == &kUpLine || &line == &kDownLine || &line == &kLeftLine || &line == &kRightLine;
}

// The direction lines sit side by side in the status register, so one
// read gives them all: DecodeDirections takes them shifted down to bit 0.
constexpr unsigned DirectionLines()
{
    unsigned bits = 0;
    for (const LptPadLine& line : kLptPadLines) {
        if (IsDirection(line) && line.signal->offset == kLptStatusOffset)
            bits |= line.signal->mask;
    }
    return bits;
}
constexpr std::uint16_t kStatusDirBits = DirectionLines();
constexpr int kStatusDirShift = LptPadLowestBit(kStatusDirBits);
constexpr std::uint16_t kStatusDirMask = kStatusDirBits >> kStatusDirShift;
static_assert(kStatusDirMask == 0x0f, "four adjacent status bits, one index of kDirections");

// A direction's bit in the value that DecodeDirections takes.
constexpr std::uint8_t DirectionBit(const LptPadLine& line)
{
    return static_cast<std::uint8_t>(line.signal->mask >> kStatusDirShift);
}

constexpr std::uint8_t kUp = DirectionBit(kUpLine), kDown = DirectionBit(kDownLine),
                       kLeft = DirectionBit(kLeftLine), kRight = DirectionBit(kRightLine);

// The directions that the four lines v gives: only one line, or one of
// UP/DOWN with one of LEFT/RIGHT, is a direction; two opposite lines at
// once are a fault, and the stick is read as centred.
constexpr std::uint8_t DecodedDirections(unsigned v)
{
    const std::uint16_t reading = static_cast<std::uint16_t>(v << kStatusDirShift);
    unsigned d = 0;
    for (const LptPadLine& line : kLptPadLines) {
        if (IsDirection(line) && LptPadLineActive(line, reading))
            d |= DirectionBit(line);
    }
    const bool opposite =
        (d & (kUp | kDown)) == (kUp | kDown) || (d & (kLeft | kRight)) == (kLeft | kRight);
    return static_cast<std::uint8_t>(opposite ? 0 : d);
}

// Indexed by the four direction bits as DecodeDirections takes them.
struct DirectionTable {
    std::uint8_t entry[kStatusDirMask + 1];
};
constexpr DirectionTable DirectionsOfAllReadings()
{
    DirectionTable t{};
    for (unsigned v = 0; v <= kStatusDirMask; ++v)
        t.entry[v] = DecodedDirections(v);
    return t;
}
constexpr DirectionTable kDirections = DirectionsOfAllReadings();

// A one-button port's control lines read the register, not the pins, so
// only a four-button read looks at them.
constexpr bool ReadsCtrl(int buttons)
{
    return buttons == kLptPadMaxButtons;
}

// A one-button port reads the status register alone, and every line it
// lacks is a control line that a four-button read adds.
constexpr bool LinesSplitByRegister()
{
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const bool status = kLptPadLines[i].signal->offset == kLptStatusOffset;
        if (status != (i < LptPadLinesRead(1)))
            return false;
    }
    return true;
}
static_assert(LinesSplitByRegister(), "the one-button lines are the status lines");

void ClearState()
{
    JoystickState = LptPadFlags{};
}

void ReadStatus()
{
    const std::uint16_t s = InByte(StatusRegAddr);
    for (const LptPadLine& line : kLptPadLines) {
        if (line.signal->offset == kLptStatusOffset && !IsDirection(line))
            JoystickState.*line.flag = LptPadLineActive(line, s) ? 1 : 0;
    }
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
    unsigned mask = kLptPadStatusLineMask;
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const LptSignal& signal = *kLptPadLines[i].signal;
        if ((left_out & LptPadLineBit(i)) && signal.offset == kLptStatusOffset)
            mask &= ~static_cast<unsigned>(signal.mask);
    }
    return (s & mask) == (kLptPadIdleStatus & mask);
}

} // namespace

std::int16_t InitLptPadWithout(std::int16_t n, LptPadLineSet left_out)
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

std::int16_t InitLptPad(std::int16_t n)
{
    return InitLptPadWithout(n, 0);
}

void DecodeDirections(std::uint16_t v)
{
    const std::uint8_t d = kDirections.entry[v & kStatusDirMask];
    JoystickState.UP = (d & kUp) ? 1 : 0;
    JoystickState.DOWN = (d & kDown) ? 1 : 0;
    JoystickState.LEFT = (d & kLeft) ? 1 : 0;
    JoystickState.RIGHT = (d & kRight) ? 1 : 0;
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
    for (const LptPadLine& line : kLptPadLines) {
        if (line.signal->offset == kLptCtrlOffset)
            JoystickState.*line.flag = LptPadLineActive(line, c) ? 1 : 0;
    }
    ReadStatus();
}

LptPadReader LptPadReaderFor(int buttons)
{
    return ReadsCtrl(buttons) ? ReadLptPad4Button : ReadLptPad1Button;
}

LptPadLineSet ReadLptPadLines(int buttons)
{
    const std::uint16_t c = ReadsCtrl(buttons) ? ReleasedCtrlReading() : 0;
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
    std::uint16_t directions = 0; // as DecodeDirections takes them, register bits
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const LptPadLine& line = kLptPadLines[i];
        const bool active = (lines & LptPadLineBit(i)) != 0;
        if (!IsDirection(line))
            JoystickState.*line.flag = active ? 1 : 0;
        else if (active == line.signal->inverted)
            directions = static_cast<std::uint16_t>(directions | DirectionBit(line));
    }
    DecodeDirections(directions);
}
