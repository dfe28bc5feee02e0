// Direct access to the printer ports of the machine lptpad runs on.
#pragma once

#include <string>

#include "platform/backend/backend.h"

// Gains the right to use the machine's printer ports and fills in the
// backend.  On failure nothing has been touched and *error holds one line
// naming the cause and the remedy; name is the program's, as the remedy
// calls it.
[[nodiscard]] bool OpenHardware(const char* name, PortBackend* backend, std::string* error);

// Drops every capability the program holds, once all that needs them is
// done: from then on it can open nothing its user could not.  On failure
// the ports are let go and *error holds one line.
[[nodiscard]] bool DropHardwareRights(const char* name, std::string* error);
