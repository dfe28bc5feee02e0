#include "tester/survey.h"

#include "portio/lpt_port.h"
#include "portio/lpt_registers.h"
#include "portio/portio.h"
#include "portio/services.h"

namespace {

PortSurvey g_survey[kLptSlots];

// The 16-bit read stands between each write and its read-back; its value
// is not used.
bool ReadsBack(std::uint16_t base, std::uint8_t pattern)
{
    OutByte(base, pattern);
    InWord(base);
    return InByte(base) == pattern;
}

} // namespace

bool TestDataReadback(std::uint16_t base)
{
    return ReadsBack(base, 0x55) && ReadsBack(base, 0xaa);
}

const PortSurvey& SurveyOf(std::int16_t n)
{
    return g_survey[n - 1];
}

void ReportPort(std::int16_t n)
{
    const std::uint16_t base = GetLptBase(n);
    PortSurvey& found = g_survey[n - 1];
    found = PortSurvey{base, PortMode::kAbsent, 0, 0};
    if (base == 0) {
        Print("Parallel port %d does not exist\n", n);
        return;
    }
    const auto ctrl = static_cast<std::uint16_t>(base + kLptCtrlOffset);
    const auto c = static_cast<std::uint8_t>(InByte(ctrl));
    OutByte(ctrl, static_cast<std::uint8_t>(c & ~kCtrlInput));
    InWord(base);
    const auto d = static_cast<std::uint8_t>(InByte(base));

    const bool works = TestDataReadback(base);
    bool turns = false;
    if (works) {
        OutByte(ctrl, static_cast<std::uint8_t>(c | kCtrlInput));
        turns = !TestDataReadback(base);
    }
    // The port goes back before its line is printed: a write that fails
    // ends the program, and the survey has no exit routine of its own.
    RestoreLptPort(base, c, d);
    found.ctrl = c;
    found.data = d;
    found.mode = !works  ? PortMode::kFaulty
                 : turns ? PortMode::kBidirectional
                         : PortMode::kStandard;
    if (found.mode == PortMode::kFaulty)
        Print("Parallel port %d (0x%x) is faulty or set to input mode\n", n, base);
    else if (found.mode == PortMode::kBidirectional)
        Print("Parallel port %d (0x%x) is bidirectional using control port bit 5\n", n, base);
    else
        Print("Parallel port %d (0x%x) is non-bidirectional or in standard mode\n", n, base);
}

void ReportAllPorts()
{
    for (std::int16_t n = 1; n <= kLptSlots; ++n)
        ReportPort(n);
    Print("\n");
}
