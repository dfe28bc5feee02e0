// Report on the four printer ports of the BIOS table: present or not, data
// register working, data lines switchable to input by control bit 5.
#pragma once

#include <cstdint>

void ReportAllPorts();
void ReportPort(std::int16_t n);

// True when 0x55 and then 0xaa read back from the data register.
[[nodiscard]] bool TestDataReadback(std::uint16_t base);
