// Direct access to the printer ports of the machine lptpad runs on.
#pragma once

#include <string>

#include "platform/host/backend.h"

// Gains the right to use the machine's printer ports and fills in the
// backend.  On failure nothing has been touched and *error holds one line
// naming the cause and the remedy.
[[nodiscard]] bool OpenHardware(PortBackend* backend, std::string* error);
