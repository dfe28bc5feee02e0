#include "input/refusals.h"

#include <cstdarg>
#include <cstdio>

#include "texts/held_button.h"
#include "texts/verdicts.h"

namespace {

// One of lptpad's verdicts with its port number filled in.
__attribute__((format(printf, 1, 2))) std::string Verdict(const char* format, ...)
{
    char line[128];
    std::va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    return line;
}

} // namespace

std::string InitFailure(std::int16_t result, int port)
{
    const std::string n = std::to_string(port);
    switch (result) {
    case kLptPadOutOfRange:
        return Verdict(LPTPAD_OUT_OF_RANGE_TEXT, port);
    case kLptPadNoPort:
        return Verdict(LPTPAD_NO_PORT_TEXT, port) + "; `lptpad " + n +
               "` lists the ports the machine has";
    default:
        return Verdict(LPTPAD_NO_INTERFACE_TEXT, port) +
               "; centre the stick, let go of the buttons and try again, or run `lptpad " + n +
               "` to see what the port reads";
    }
}

bool ChooseButtons(Buttons wanted, std::int16_t detected, int port, int* buttons,
                   std::string* error)
{
    const int found = LptPadButtons(detected);
    switch (wanted) {
    case Buttons::kAuto:
        *buttons = found;
        return true;
    case Buttons::kOne:
        *buttons = 1;
        return true;
    case Buttons::kFour:
        break;
    }
    const LptPadLineSet held = found == kLptPadMaxButtons ? 0 : LptPadHeldButtons();
    if (held != 0) {
        // The same reason as lptpad's diagnostic after its verdict.
        const LptPadLine& line = kLptPadLines[LptPadFirstLine(held)];
        *error = "parallel port " + std::to_string(port) + " was detected as one-button: " +
                 Verdict(LPTPAD_HELD_BUTTON_TEXT, line.signal->pin, line.signal->name, line.name) +
                 "; --buttons 4 cannot be honoured until it reads released";
        return false;
    }
    if (found != kLptPadMaxButtons) {
        *error = "parallel port " + std::to_string(port) +
                 " was detected as one-button (" LPTPAD_CANNOT_READ_CONTROL_TEXT "), "
                 "so --buttons 4 cannot be honoured; use --buttons 1 or auto";
        return false;
    }
    *buttons = kLptPadMaxButtons;
    return true;
}
