// The bound on a scenario file of the simulated PC, which the simulated PC
// reads and the wiring check's record writes: every record the check can
// write is one that the simulated PC reads.
#pragma once

#include <cstdint>

constexpr std::uint32_t kLptPadScenarioMaxBytes = 1024 * 1024;
#define LPTPAD_SCENARIO_MAX_TEXT "1 MiB"
