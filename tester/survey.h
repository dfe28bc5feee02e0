// Report on the four printer ports of the BIOS table: present or not, data
// register working, data lines switchable to input by control bit 5.
#pragma once

#include <cstdint>

void ReportAllPorts();
void ReportPort(std::int16_t n);

// What the survey found of one port, as its line says.
enum class PortMode : std::uint8_t { kAbsent, kFaulty, kStandard, kBidirectional };

struct PortSurvey {
    std::uint16_t base; // 0 for no port
    PortMode mode;
    std::uint8_t ctrl; // the control and data registers as found
    std::uint8_t data;
};

// The last survey of port n (1-4); all 0 before any.
[[nodiscard]] const PortSurvey& SurveyOf(std::int16_t n);

// True when 0x55 and then 0xaa read back from the data register.
[[nodiscard]] bool TestDataReadback(std::uint16_t base);
