// Putting a printer port back as it was found, shared by the survey and the
// driver so that both do it in the one safe order.
#pragma once

#include <cstdint>

#include "portio/lpt_registers.h"
#include "portio/portio.h"

// Control first: it decides whether the data lines are driven, so the data
// byte of a port found in input mode goes to its latch while the lines stay
// inputs, and that of any other port goes out on lines that already drive.
inline void RestoreLptPort(std::uint16_t base, std::uint8_t ctrl, std::uint8_t data)
{
    OutByte(static_cast<std::uint16_t>(base + kLptCtrlOffset), ctrl);
    OutByte(base, data);
}
