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

enum : std::int16_t {
    kLptPadOutOfRange = -1,
    kLptPadNoPort = -2,
    kLptPadNoInterface = -3,
    kLptPadOneButton = 0,
    kLptPadFourButtons = 1,
};

// The joystick's lines, one entry each.  Every switch pulls its pin to
// ground, so a line is active while its register bit reads 1 if the signal
// is inverted and 0 if it is not.
struct LptPadLine {
    std::int16_t LptPadFlags::*flag;
    const char* name; // the flag's own, as a four-button port's status line prints it
    // As a one-button port's status line prints it; nullptr for a line
    // that such a port cannot read.
    const char* one_button_name;
    const LptSignal* signal; // the register and bit it is read from, its pin and signal
};

// In the order of the status line.  The lines that a one-button port
// lacks come last, so a port with B buttons reads the first
// LptPadLinesRead(B).
inline constexpr LptPadLine kLptPadLines[] = {
    {&LptPadFlags::UP, "UP", "UP", &LptSignalOf(kLptStatusOffset, kStatusAck)},
    {&LptPadFlags::DOWN, "DOWN", "DOWN", &LptSignalOf(kLptStatusOffset, kStatusPaperOut)},
    {&LptPadFlags::LEFT, "LEFT", "LEFT", &LptSignalOf(kLptStatusOffset, kStatusSelect)},
    {&LptPadFlags::RIGHT, "RIGHT", "RIGHT", &LptSignalOf(kLptStatusOffset, kStatusError)},
    {&LptPadFlags::FIRE_1, "FIRE_1", "FIRE", &LptSignalOf(kLptStatusOffset, kStatusBusy)},
    {&LptPadFlags::FIRE_2, "FIRE_2", nullptr, &LptSignalOf(kLptCtrlOffset, kCtrlAutoFd)},
    {&LptPadFlags::FIRE_3, "FIRE_3", nullptr, &LptSignalOf(kLptCtrlOffset, kCtrlInit)},
    {&LptPadFlags::FIRE_4, "FIRE_4", nullptr, &LptSignalOf(kLptCtrlOffset, kCtrlSelectIn)},
};
constexpr int kLptPadLineCount = sizeof kLptPadLines / sizeof kLptPadLines[0];

// The button counts a port can have, and how many of kLptPadLines it reads.
constexpr int kLptPadDirections = 4;
constexpr int kLptPadMaxButtons = kLptPadLineCount - kLptPadDirections;
[[nodiscard]] constexpr int LptPadLinesRead(int buttons)
{
    return kLptPadDirections + buttons;
}

// A one-button port reads exactly the first LptPadLinesRead(1) lines.
[[nodiscard]] constexpr bool LptPadLinesInOrder()
{
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const LptPadLine& line = kLptPadLines[i];
        if ((line.one_button_name != nullptr) != (i < LptPadLinesRead(1)))
            return false;
    }
    return true;
}
static_assert(LptPadLinesInOrder(), "the one-button lines come first");

// The button count that goes with a result of 0 or 1 from InitLptPad.
[[nodiscard]] constexpr int LptPadButtons(std::int16_t verdict)
{
    return verdict == kLptPadFourButtons ? kLptPadMaxButtons : 1;
}

// The entry of a flag.
[[nodiscard]] constexpr const LptPadLine& LptPadLineOf(std::int16_t LptPadFlags::*flag)
{
    for (const LptPadLine& line : kLptPadLines) {
        if (line.flag == flag)
            return line;
    }
    return kLptPadLines[0]; // never reached: every flag has an entry
}

// Whether line is active in reading, a value of its signal's register.
[[nodiscard]] constexpr bool LptPadLineActive(const LptPadLine& line, std::uint16_t reading)
{
    return ((reading & line.signal->mask) != 0) == line.signal->inverted;
}

// The bits of one register that carry joystick lines, and what they read
// while every one of them is at rest.
[[nodiscard]] constexpr std::uint8_t LptPadLinesOn(std::uint16_t offset)
{
    unsigned bits = 0;
    for (const LptPadLine& line : kLptPadLines) {
        if (line.signal->offset == offset)
            bits |= line.signal->mask;
    }
    return static_cast<std::uint8_t>(bits);
}
[[nodiscard]] constexpr std::uint8_t LptPadRestReading(std::uint16_t offset)
{
    unsigned bits = 0;
    for (const LptPadLine& line : kLptPadLines) {
        if (line.signal->offset == offset && !line.signal->inverted)
            bits |= line.signal->mask;
    }
    return static_cast<std::uint8_t>(bits);
}

// The joystick's five status lines, bits 7 to 3, and what they read while
// the stick is centred and no button is pressed: every line high, which
// BUSY's inversion shows as 0 in bit 7.
constexpr std::uint8_t kLptPadStatusLineMask = LptPadLinesOn(kLptStatusOffset);
constexpr std::uint8_t kLptPadIdleStatus = LptPadRestReading(kLptStatusOffset);

// The data register powering the interface, which runs off the data lines.
constexpr std::uint8_t kLptPadDataPower = kLptAllHigh;

// The lowest and the highest set bit of a nonzero mask, by number.
[[nodiscard]] constexpr int LptPadLowestBit(unsigned mask)
{
    int bit = 0;
    while (!(mask & (1u << bit)))
        ++bit;
    return bit;
}
[[nodiscard]] constexpr int LptPadHighestBit(unsigned mask)
{
    int bit = LptPadLowestBit(mask);
    while (mask >> (bit + 1))
        ++bit;
    return bit;
}

// Control writes that pull all the extra button lines low and release
// them, and what those bits of a port that reads its pins show after each.
constexpr std::uint8_t kLptPadCtrlLineMask = LptPadLinesOn(kLptCtrlOffset);
constexpr std::uint8_t kLptPadCtrlRelease = LptPadRestReading(kLptCtrlOffset);
constexpr std::uint8_t kLptPadCtrlPull = kLptPadCtrlLineMask ^ kLptPadCtrlRelease;

// The control bits from the lowest to the highest of the button lines,
// numbered as a diagnostic names them; the lines leave no gap.
constexpr int kLptPadCtrlLowBit = LptPadLowestBit(kLptPadCtrlLineMask);
constexpr int kLptPadCtrlHighBit = LptPadHighestBit(kLptPadCtrlLineMask);
static_assert(kLptPadCtrlLineMask >> kLptPadCtrlLowBit ==
                  (1u << (kLptPadCtrlHighBit - kLptPadCtrlLowBit + 1)) - 1,
              "adjacent control lines");

// The button lines of a control reading, moved down to bit 0.
[[nodiscard]] constexpr std::uint16_t LptPadCtrlLines(std::uint16_t c)
{
    return static_cast<std::uint16_t>((c & kLptPadCtrlLineMask) >> kLptPadCtrlLowBit);
}
constexpr std::uint16_t kLptPadPulledLines = LptPadCtrlLines(kLptPadCtrlPull);
constexpr std::uint16_t kLptPadReleasedLines = LptPadCtrlLines(kLptPadCtrlRelease);

// Takes hold of printer port n and probes the interface.  Returns one of
// the values above; on 0 and 1 ExitLptPad is registered to run at exit.
[[nodiscard]] std::int16_t InitLptPad(std::int16_t n);

// Writes the saved control and then data register back and lets go.
void ExitLptPad();

// Sample the joystick into JoystickState; one shares the other's signature
// so that a client can hold either in one pointer.
void ReadLptPad1Button();
void ReadLptPad4Button();

// The read operation for a port with `buttons` buttons, as LptPadButtons
// gives them: ReadLptPad4Button for four, ReadLptPad1Button otherwise.
using LptPadReader = void (*)();
[[nodiscard]] LptPadReader LptPadReaderFor(int buttons);

// v holds status bits 6, 5, 4, 3 as its bits 3, 2, 1, 0.
void DecodeDirections(std::uint16_t v);

// The joystick's lines before any decoding, one bit per entry of
// kLptPadLines: bit i is set while kLptPadLines[i] is active.
// JoystickState reads UP with DOWN, or LEFT with RIGHT, as centred, which
// would hide two wires touching; these bits do not.
using LptPadLineSet = std::uint16_t;
[[nodiscard]] constexpr LptPadLineSet LptPadLineBit(int i)
{
    return static_cast<LptPadLineSet>(1u << i);
}
static_assert(kLptPadLineCount <= 16, "one bit per line");

// How many lines a set holds, and the first of a set that is not empty.
[[nodiscard]] constexpr int LptPadLinesIn(LptPadLineSet set)
{
    int n = 0;
    for (; set != 0; set = static_cast<LptPadLineSet>(set & (set - 1)))
        ++n;
    return n;
}
[[nodiscard]] constexpr int LptPadFirstLine(LptPadLineSet set)
{
    int i = 0;
    while (!(set & LptPadLineBit(i)))
        ++i;
    return i;
}

// The bits of the register at offset whose pins the lines in the set hold
// low, as a device pulling them does.
[[nodiscard]] constexpr std::uint8_t LptPadPinsLow(LptPadLineSet lines, std::uint16_t offset)
{
    unsigned bits = 0;
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const LptSignal& signal = *kLptPadLines[i].signal;
        if ((lines & LptPadLineBit(i)) && signal.offset == offset)
            bits |= signal.mask;
    }
    return static_cast<std::uint8_t>(bits);
}

// Samples the lines that a port with `buttons` buttons reads (the first
// LptPadLinesRead(buttons) entries), with the port accesses of the read
// operation that goes with that count: ReadLptPad4Button's for four,
// ReadLptPad1Button's otherwise.  JoystickState is left as it is.
[[nodiscard]] LptPadLineSet ReadLptPadLines(int buttons);

// Sets JoystickState from raw lines as the read operations would from the
// registers that give them: UP with DOWN, or LEFT with RIGHT, as centred.
// For a client that filters the lines before they are decoded.
void DecodeLptPadLines(LptPadLineSet lines);

// InitLptPad for a port whose lines in left_out read held from the start:
// the idle check passes whatever those status lines read, and the rest is
// InitLptPad's, saving, restoring and ExitLptPad's registration included.
// The client leaves those lines out of what it reads.
[[nodiscard]] std::int16_t InitLptPadWithout(std::int16_t n, LptPadLineSet left_out);

// After a one-button verdict, the extra buttons that it rests on reading
// pressed: the control register answered the pull as a port that reads
// its pins does and the release with only these lines still low.  0 when
// the readings are the register's own (a constant, or push-pull lines),
// which no held button explains.
[[nodiscard]] LptPadLineSet LptPadHeldButtons();
