#include "tester/lptpad_main.h"

#include "driver/lptpad.h"
#include "portio/portio.h"
#include "portio/services.h"
#include "tester/diagnose.h"
#include "tester/record.h"
#include "tester/survey.h"
#include "tester/wiring_check.h"
#include "texts/held_button.h"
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

// The registers as the last dump read them, for a record of the run.
std::uint8_t g_dumped[3];

void DumpRegisters()
{
    const std::uint16_t addr[] = {DataRegAddr, StatusRegAddr, CtrlRegAddr};
    for (int i = 0; i < 3; ++i)
        g_dumped[i] = static_cast<std::uint8_t>(InByte(addr[i]));
    Print("DataRegAddr   = 0x%x (0x%x)\n", DataRegAddr, g_dumped[0]);
    Print("StatusRegAddr = 0x%x (0x%x)\n", StatusRegAddr, g_dumped[1]);
    Print("CtrlRegAddr   = 0x%x (0x%x)\n", CtrlRegAddr, g_dumped[2]);
}

bool SameFlags(const LptPadFlags& a, const LptPadFlags& b)
{
    for (const LptPadLine& line : kLptPadLines) {
        if (a.*line.flag != b.*line.flag)
            return false;
    }
    return true;
}

// The live test's status lines: each line's name as a port with that many
// buttons prints it and its flag, in the order of kLptPadLines.  Literals,
// so that the compiler checks each print's arguments against them.
#define LPTPAD_FOUR_BUTTON_LINE                                                                    \
    "UP %d DOWN %d LEFT %d RIGHT %d FIRE_1 %d FIRE_2 %d FIRE_3 %d FIRE_4 %d\r"
#define LPTPAD_ONE_BUTTON_LINE "UP %d DOWN %d LEFT %d RIGHT %d FIRE %d\r"

constexpr bool SameText(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

constexpr int TextLength(const char* s)
{
    int n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

// Whether format is "NAME %d" for each line that a port with `buttons`
// buttons reads, by the name it prints, blank-separated and ended by a
// carriage return.
constexpr bool StatusLineMatches(const char* format, int buttons)
{
    constexpr char kField[] = " %d";
    constexpr int kFieldLength = sizeof kField - 1;
    for (int i = 0; i < LptPadLinesRead(buttons); ++i) {
        const LptPadLine& line = kLptPadLines[i];
        const char* name = buttons == kLptPadMaxButtons ? line.name : line.one_button_name;
        if (i > 0 && *format++ != ' ')
            return false;
        const int n = TextLength(name);
        if (!SameText(format, name, n) || !SameText(format + n, kField, kFieldLength))
            return false;
        format += n + kFieldLength;
    }
    return SameText(format, "\r", 2);
}
static_assert(StatusLineMatches(LPTPAD_FOUR_BUTTON_LINE, kLptPadMaxButtons), "the table's lines");
static_assert(StatusLineMatches(LPTPAD_ONE_BUTTON_LINE, 1), "the table's lines");

// The flag of the i-th line.
#define LPTPAD_FLAG(i) (js.*kLptPadLines[i].flag)

void LiveTest(int buttons)
{
    const LptPadReader reader = LptPadReaderFor(buttons);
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
        // One formatted print per pass.
        if (buttons == kLptPadMaxButtons)
            Print(LPTPAD_FOUR_BUTTON_LINE, LPTPAD_FLAG(0), LPTPAD_FLAG(1), LPTPAD_FLAG(2),
                  LPTPAD_FLAG(3), LPTPAD_FLAG(4), LPTPAD_FLAG(5), LPTPAD_FLAG(6), LPTPAD_FLAG(7));
        else
            Print(LPTPAD_ONE_BUTTON_LINE, LPTPAD_FLAG(0), LPTPAD_FLAG(1), LPTPAD_FLAG(2),
                  LPTPAD_FLAG(3), LPTPAD_FLAG(4));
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

namespace {

// The run as far as the check: the survey, taking the port and, when it
// cannot be used as asked, the refusal.  0 with *plan when the check is to
// run, the exit code otherwise; *seen holds what taking the port read.
int PrepareCheck(std::int16_t n, int asked, const char* option, CheckPlan* plan, Detection* seen)
{
    PrintBanner();
    PrintIntroduction();
    ReportAllPorts();
    std::int16_t r = InitLptPad(n);
    *seen = Detection{};
    seen->powered = r != kLptPadOutOfRange && r != kLptPadNoPort;
    seen->status = PoweredStatus;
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
    *seen = Detection{true,
                      seen->status,
                      true,
                      PulledCtrl,
                      ReleasedCtrl,
                      extras,
                      {g_dumped[0], g_dumped[1], g_dumped[2]}};
    if (asked == kLptPadMaxButtons && found != kLptPadMaxButtons) {
        if (extras != 0) {
            const LptPadLine& line = kLptPadLines[LptPadFirstLine(extras)];
            PrintDiagnostic("%s %d refused: " LPTPAD_HELD_BUTTON_TEXT "\n", option, asked,
                            line.signal->pin, line.signal->name, line.name);
        } else {
            PrintDiagnostic("%s %d refused: " LPTPAD_CANNOT_READ_CONTROL_TEXT "\n", option, asked);
        }
        return 1;
    }
    *plan = CheckPlan{found, FewerLines::kNone, static_cast<LptPadLineSet>(held | extras), option};
    if (asked == 1)
        *plan = CheckPlan{1, FewerLines::kAskedOne, plan->held, option};
    else if (found != kLptPadMaxButtons)
        plan->fewer = extras != 0 ? FewerLines::kHeldButton : FewerLines::kCannotRead;
    return 0;
}

} // namespace

int LptPadCheckMain(std::int16_t n, int asked, const CheckForms& forms, const char* record)
{
    RecordStart(record, forms, n, asked);
    CheckPlan plan{};
    Detection seen{};
    int code = PrepareCheck(n, asked, forms.buttons, &plan, &seen);
    RecordMachine(n, seen);
    if (code == 0)
        code = CheckWiring(plan);
    return RecordEnd() ? code : 1;
}
