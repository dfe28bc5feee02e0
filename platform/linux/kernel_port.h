// What lptpad-input alone asks of Linux's printer ports, beyond os.h: the
// kernel's name for a port it claimed, which the input device's physical
// path carries.
#pragma once

#include <cstdint>

// N of the /dev/parportN through which the port at base is claimed, or -1
// when the program drives it without the kernel's parport driver.
[[nodiscard]] int ClaimedKernelPort(std::uint16_t base);
