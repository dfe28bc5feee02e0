#include "input/refusals.h"

std::string InitFailure(std::int16_t result, int port)
{
    const std::string n = std::to_string(port);
    switch (result) {
    case kLptPadOutOfRange:
        return "command error, port number " + n + " is out of range (1-4)";
    case kLptPadNoPort:
        return "error, parallel port " + n + " does not exist; `lptpad " + n +
               "` lists the ports the machine has";
    default:
        return "sorry, your parallel port " + n +
               " does not support the interface; centre the stick, let go of the buttons "
               "and try again, or run `lptpad " +
               n + "` to see what the port reads";
    }
}

bool ChooseButtons(Buttons wanted, std::int16_t detected, int port, bool* four, std::string* error)
{
    const bool can_four = detected == kLptPadFourButtons;
    switch (wanted) {
    case Buttons::kAuto:
        *four = can_four;
        return true;
    case Buttons::kOne:
        *four = false;
        return true;
    case Buttons::kFour:
        break;
    }
    if (!can_four) {
        *error = "parallel port " + std::to_string(port) +
                 " was detected as one-button (its control lines do not read the buttons), "
                 "so --buttons 4 cannot be honoured; use --buttons 1 or auto";
        return false;
    }
    *four = true;
    return true;
}
