// Start-up of what lptpad-input reads and writes: the simulated PC or the
// machine's own printer ports, as for lptpad, and the uinput device node.
#pragma once

#include <cstdint>
#include <string>

struct StartedInput {
    // Run once before each sample, or nullptr: the simulated PC moves its
    // joystick only when asked, and lptpad-input never tests for a key.
    void (*tick)();
    // /dev/uinput, opened while the program still had its rights.
    int uinput_fd;
    // The kernel's parportN through which the port at base is claimed, or
    // -1; nullptr on the simulated PC, which has no kernel ports.
    int (*kernel_port)(std::uint16_t base);
};

// Chooses and opens the back end (LPTPAD_SIM=demo|FILE with
// LPTPAD_SIM_TRACE, or the machine's printer port 1-4 given and no other),
// opens /dev/uinput, drops every capability and routes the port functions
// to the back end.  On failure
// *error holds one line and no register has been touched.
[[nodiscard]] bool StartInput(std::int16_t port, StartedInput* started, std::string* error);
