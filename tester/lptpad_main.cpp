#include "tester/lptpad_main.h"

#include "driver/lptpad.h"
#include "portio/portio.h"
#include "portio/services.h"
#include "tester/diagnose.h"
#include "tester/survey.h"
#include "tester/wiring_check.h"
#include "texts/usage.h"
#include "texts/verdicts.h"
#include "texts/version.h"

namespace {

void PrintBanner()
{
    Print("lptpad " LPTPAD_VERSION ", digital joystick interface test for the printer port\n\n");
}

void PrintIntroduction()
{
    Print("This program will test the digital joystick interface. Make sure the\n");
    Print("joystick is centred and that the fire button(s) are not pressed before\n");
    Print("running this program. Read the documentation for troubleshooting tips.\n\n");
}

void DumpRegisters()
{
    Print("DataRegAddr   = 0x%x (0x%x)\n", DataRegAddr, InByte(DataRegAddr));
    Print("StatusRegAddr = 0x%x (0x%x)\n", StatusRegAddr, InByte(StatusRegAddr));
    Print("CtrlRegAddr   = 0x%x (0x%x)\n", CtrlRegAddr, InByte(CtrlRegAddr));
}

bool SameFlags(const LptPadFlags& a, const LptPadFlags& b)
{
    for (const LptPadLine& line : kLptPadLines) {
        if (a.*line.flag != b.*line.flag)
            return false;
    }
    return true;
}

void LiveTest(int buttons)
{
    void (*const reader)() = buttons == kLptPadMaxButtons ? ReadLptPad4Button : ReadLptPad1Button;
    const LptPadFlags& js = JoystickState;
    // A file or a pipe keeps every line, so there a line is written only
    // when the flags that make it change: `lptpad 1 >report.txt` would
    // otherwise fill the disk at the full sampling rate until a key.
    const bool every_pass = OutputIsDevice();
    WriteOutEachPrint();
    LptPadFlags shown{};
    bool first = true;
    while (!PollKey()) {
        reader();
        if (!every_pass && !first && SameFlags(js, shown))
            continue;
        first = false;
        shown = js;
        // One formatted print per pass, in the order and with the names of
        // kLptPadLines: the live-test tests hold the two to each other.
        if (buttons == kLptPadMaxButtons)
            Print("UP %d DOWN %d LEFT %d RIGHT %d FIRE_1 %d FIRE_2 %d FIRE_3 %d FIRE_4 %d\r", js.UP,
                  js.DOWN, js.LEFT, js.RIGHT, js.FIRE_1, js.FIRE_2, js.FIRE_3, js.FIRE_4);
        else
            Print("UP %d DOWN %d LEFT %d RIGHT %d FIRE %d\r", js.UP, js.DOWN, js.LEFT, js.RIGHT,
                  js.FIRE_1);
    }
    Print("\n");
}

// A result of InitLptPad for port n in words, with the register dump.
// The button count of the port now held, or 0 after a refusal, already
// reported.
int ReportVerdict(std::int16_t r, std::int16_t n)
{
    switch (r) {
    case kLptPadOutOfRange:
        Print(LPTPAD_OUT_OF_RANGE_TEXT "\n", n);
        return 0;
    case kLptPadNoPort:
        Print(LPTPAD_NO_PORT_TEXT "\n", n);
        ExplainMissingPort(n);
        return 0;
    case kLptPadNoInterface:
        Print(LPTPAD_NO_INTERFACE_TEXT "\n", n);
        ExplainNoInterface();
        return 0;
    default:
        break;
    }
    const int buttons = LptPadButtons(r);
    Print("Support for %d button joystick detected\n", buttons);
    if (buttons != kLptPadMaxButtons)
        ExplainOneButton();
    DumpRegisters();
    return buttons;
}

int TakePort(std::int16_t n)
{
    return ReportVerdict(InitLptPad(n), n);
}

} // namespace

int LptPadMain(int argc, char** argv)
{
    PrintBanner();
    if (argc < 2) {
        Print(LPTPAD_USAGE_TEXT "\n");
        PrintIntroduction();
        ReportAllPorts();
        Print("command error, missing parallel port number 1 - 4\n");
        return 1;
    }
    PrintIntroduction();
    ReportAllPorts();

    // Only the first character counts, taken as a signed byte, so "12" is
    // port 1 and an empty argument is -48.
    const auto n = static_cast<std::int16_t>(static_cast<signed char>(argv[1][0]) - '0');
    const int buttons = TakePort(n);
    if (buttons == 0)
        return 1;
    Print("\nTest the joystick functions. Hit any key to exit program.\n\n");
    LiveTest(buttons);
    return 0;
}

int LptPadCheckMain(std::int16_t n, int asked, const char* option)
{
    PrintBanner();
    PrintIntroduction();
    ReportAllPorts();
    std::int16_t r = InitLptPad(n);
    LptPadLineSet held = 0;
    if (r == kLptPadNoInterface) {
        // One or two lines held from the start are the very faults the
        // check is for: it goes on with them left out.
        (void)ReportVerdict(r, n);
        held = HeldStatusLines();
        if (held == 0)
            return 1;
        for (int i = 0; i < kLptPadLineCount; ++i) {
            const LptPadLine& line = kLptPadLines[i];
            if (held & LptPadLineBit(i))
                Print("pin %d (%s, %s) reads held: the check goes on without it\n",
                      line.signal->pin, line.signal->name, line.name);
        }
        r = InitLptPadWithout(n, held);
    }
    const int found = ReportVerdict(r, n);
    if (found == 0)
        return 1;
    const LptPadLineSet extras = found == kLptPadMaxButtons ? 0 : LptPadHeldButtons();
    if (asked == kLptPadMaxButtons && found != kLptPadMaxButtons) {
        if (extras != 0) {
            const LptPadLine& line = kLptPadLines[FirstLine(extras)];
            PrintDiagnostic("%s %d refused: " LPTPAD_HELD_BUTTON_TEXT "\n", option, asked,
                            line.signal->pin, line.signal->name, line.name);
        } else {
            PrintDiagnostic("%s %d refused: this port cannot read its control lines\n", option,
                            asked);
        }
        return 1;
    }
    CheckPlan plan{found, FewerLines::kNone, static_cast<LptPadLineSet>(held | extras), option};
    if (asked == 1)
        plan = CheckPlan{1, FewerLines::kAskedOne, plan.held, option};
    else if (found != kLptPadMaxButtons)
        plan.fewer = extras != 0 ? FewerLines::kHeldButton : FewerLines::kCannotRead;
    return CheckWiring(plan);
}
