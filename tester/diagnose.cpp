#include "tester/diagnose.h"

#include "driver/lptpad.h"
#include "portio/lpt_registers.h"
#include "portio/services.h"
#include "texts/held_button.h"
#include "texts/no_interface.h"

namespace {

// A stick holds one or two directions and a button one line more, so more
// low lines than that point at power rather than at switches.
constexpr int kMostLinesHeld = 2;

int Bit(std::uint8_t s, std::uint8_t mask)
{
    return (s & mask) ? 1 : 0;
}

const char* FlagOn(const LptSignal& signal)
{
    for (const LptPadLine& line : kLptPadLines) {
        if (line.signal == &signal)
            return line.name;
    }
    return "?";
}

bool PrinterAnswers(std::uint8_t s)
{
    return (s & kLptPadStatusLineMask) == kStatusPrinterReady;
}

const char* LikelyCause(std::uint8_t s, int low)
{
    if (PrinterAnswers(s))
        return LPTPAD_PRINTER_ANSWERS_TEXT;
    if (low > kMostLinesHeld)
        return LPTPAD_NO_POWER_TEXT;
    return LPTPAD_LINE_HELD_TEXT;
}

// Of the status signals from bit 7 down, the i-th one's bit in s.
int StatusBit(std::uint8_t s, int i)
{
    return Bit(s, kLptStatusSignals[i].mask);
}

const LptPadLine& kFirstExtraButton = kLptPadLines[LptPadLinesRead(1)];
const LptPadLine& kLastButton = kLptPadLines[kLptPadLineCount - 1];

} // namespace

void ExplainNoInterface()
{
    const std::uint8_t s = PoweredStatus;
    constexpr std::uint8_t idle = kLptPadIdleStatus;
    PrintDiagnostic(LPTPAD_POWERED_STATUS_TEXT "\n", static_cast<unsigned>(kLptPadDataPower), s,
                    StatusBit(s, 0), StatusBit(s, 1), StatusBit(s, 2), StatusBit(s, 3),
                    StatusBit(s, 4), StatusBit(idle, 0), StatusBit(idle, 1), StatusBit(idle, 2),
                    StatusBit(idle, 3), StatusBit(idle, 4));
    int low = 0;
    for (const LptSignal& signal : kLptStatusSignals) {
        const bool pin_high = Bit(s, signal.mask) != (signal.inverted ? 1 : 0);
        if (pin_high)
            continue;
        ++low;
        PrintDiagnostic(LPTPAD_LOW_PIN_TEXT "\n", signal.pin, signal.name, FlagOn(signal));
    }
    PrintDiagnostic(LPTPAD_LIKELY_CAUSE_TEXT "\n", LikelyCause(s, low));
}

LptPadLineSet HeldStatusLines()
{
    const std::uint8_t s = PoweredStatus;
    LptPadLineSet held = 0;
    int low = 0;
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const LptSignal& signal = *kLptPadLines[i].signal;
        if (signal.offset == kLptStatusOffset && LptPadLineActive(kLptPadLines[i], s)) {
            held = static_cast<LptPadLineSet>(held | LptPadLineBit(i));
            ++low;
        }
    }
    if (PrinterAnswers(s) || low > kMostLinesHeld)
        return 0;
    return held;
}

void ExplainOneButton()
{
    const LptPadLineSet held = LptPadHeldButtons();
    if (held != 0) {
        for (int i = 0; i < kLptPadLineCount; ++i) {
            const LptPadLine& line = kLptPadLines[i];
            if (held & LptPadLineBit(i))
                PrintDiagnostic(LPTPAD_HELD_BUTTON_TEXT "\n", line.signal->pin, line.signal->name,
                                line.name);
        }
        return;
    }
    const bool pulled_wrong = LptPadCtrlLines(PulledCtrl) != kLptPadPulledLines;
    const unsigned written = pulled_wrong ? kLptPadCtrlPull : kLptPadCtrlRelease;
    const unsigned read = pulled_wrong ? PulledCtrl : ReleasedCtrl;
    const int want = pulled_wrong ? kLptPadPulledLines : kLptPadReleasedLines;
    PrintDiagnostic("four buttons ruled out: after 0x%02x the control register read 0x%x, "
                    "bits %d to %d = %d where a port that reads its pins shows %d; it reads a "
                    "constant or drives those lines push-pull, so %s to %s cannot be "
                    "seen: try another port mode (standard or PS/2) in the firmware setup\n",
                    written, read, kLptPadCtrlLowBit, kLptPadCtrlHighBit,
                    static_cast<int>(LptPadCtrlLines(read)), want, kFirstExtraButton.name,
                    kLastButton.name);
}
