#include "platform/linux/hardware.h"

bool OpenHardware(PortBackend*, std::string* error)
{
    *error = "hardware access is not available in this build; set LPTPAD_SIM=demo to run on the "
             "simulated PC";
    return false;
}
