// Start-up shared by the host programs: the back end that the environment
// asks for, opened, in use, and with the exit work registered.
#pragma once

#include <string>

// The simulated PC for LPTPAD_SIM=demo|FILE (refused when the program runs
// with raised privileges), the machine's own printer ports otherwise.
// privileged, when not null, is the caller's own work that needs the
// program's rights, run once the ports are held; after it every capability
// is dropped.  *simulated tells which back end it is.  On failure *error
// holds one line and nothing is held any more.
[[nodiscard]] bool OpenBackend(bool (*privileged)(std::string* error), bool* simulated,
                               std::string* error);
