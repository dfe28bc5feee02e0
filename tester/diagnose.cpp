#include "tester/diagnose.h"

#include "driver/lptpad.h"
#include "portio/lpt_registers.h"
#include "portio/services.h"

namespace {

// What a printer that is online, idle and has paper shows: BUSY and PAPER
// OUT low, the rest high.
constexpr std::uint8_t kPrinterStatus = 0xd8;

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

const char* LikelyCause(std::uint8_t s, int low)
{
    if ((s & kLptPadLineMask) == kPrinterStatus)
        return "a printer, not the interface, answers on this port";
    if (low > kMostLinesHeld)
        return "nothing powers the interface, or the port does not drive its data lines";
    return "a direction or button held, or a shorted switch or a grounded line in the plug";
}

static_assert(kLptPadCtrlPull == 0x0a && kLptPadCtrlRelease == 0x04, "the texts name both writes");

} // namespace

void ExplainNoInterface()
{
    const std::uint8_t s = PoweredStatus;
    PrintDiagnostic("with 0xff on the data lines the status register reads 0x%x: bits 7 to "
                    "3 are %d %d %d %d %d, an idle interface shows 0 1 1 1 1\n",
                    s, Bit(s, kStatusBusy), Bit(s, kStatusAck), Bit(s, kStatusPaperOut),
                    Bit(s, kStatusSelect), Bit(s, kStatusError));
    int low = 0;
    for (const LptSignal& signal : kLptStatusSignals) {
        const bool pin_high = Bit(s, signal.mask) != (signal.inverted ? 1 : 0);
        if (pin_high)
            continue;
        ++low;
        PrintDiagnostic("pin %d (%s, %s) is low; idle it is high\n", signal.pin, signal.name,
                        FlagOn(signal));
    }
    PrintDiagnostic("likely cause: %s\n", LikelyCause(s, low));
}

void ExplainOneButton()
{
    const bool pulled_wrong = LptPadCtrlLines(PulledCtrl) != kLptPadPulledLines;
    // Written as the texts name them, with both digits.
    const char* written = pulled_wrong ? "0x0a" : "0x04";
    const unsigned read = pulled_wrong ? PulledCtrl : ReleasedCtrl;
    const int want = pulled_wrong ? kLptPadPulledLines : kLptPadReleasedLines;
    PrintDiagnostic("four buttons ruled out: after %s the control register read 0x%x, "
                    "bits 1 to 3 = %d where a port that reads its pins shows %d; it reads a "
                    "constant or drives those lines push-pull, so FIRE_2 to FIRE_4 cannot be "
                    "seen: try another port mode (standard or PS/2) in the firmware setup\n",
                    written, read, static_cast<int>(LptPadCtrlLines(read)), want);
}
