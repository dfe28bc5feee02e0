// The simulated PC: printer ports, the devices on them and the BIOS table,
// behind the same port functions as real hardware.
#pragma once

#include <cstdint>
#include <string>

#include "backend/backend.h"
#include "sim/scenario.h"

struct stat;

// machine is "demo" or the name of a scenario file; trace, when not null,
// names a file that receives one line per port access and, at exit, the
// final register latches.  On failure *error holds one line.
[[nodiscard]] bool OpenSimulatedPc(const char* machine, const char* trace, PortBackend* backend,
                                   std::string* error);
// The scenario file OpenSimulatedPc read, as fstat gave it while open, so
// that an output file can be told apart from it; nullptr for the demo or
// before any.
[[nodiscard]] const struct stat* SimScenarioFile();

// The machine itself, for tests and benchmarks that drive it directly.
void SimLoad(const Scenario& scenario);
// The back end on the loaded scenario, as OpenSimulatedPc gives it.
[[nodiscard]] PortBackend SimBackend(const Scenario& scenario);
[[nodiscard]] std::uint16_t SimInByte(std::uint16_t addr);
void SimOutByte(std::uint16_t addr, std::uint8_t value);
[[nodiscard]] std::uint16_t SimInWord(std::uint16_t addr);
[[nodiscard]] std::uint16_t SimGetLptBase(std::int16_t n);
// The BIOS data area of the loaded scenario, as a program reading memory
// finds it: the four words of the printer-port table as stored (slot 4 may
// hold the extended BIOS data area's segment) and the base-memory size.
void SimBiosData(std::uint16_t lpt[kLptSlots], std::uint16_t* base_kib);
// One key test: advances the joystick's schedule and tells whether the
// scenario's key is waiting, or that it names no key and the keyboard is to
// be asked.
[[nodiscard]] KeyAnswer SimKeyTest();
// Microseconds since the scenario began: the clock of its timed statements,
// real time or the scenario's stepped clock.
[[nodiscard]] std::uint64_t SimElapsedUs();
// True when the scenario steps the clock instead of following real time.
[[nodiscard]] bool SimStepsClock();
// The program waits: a stepped clock moves on one step.
void SimIdle();
// One key test's worth of the schedule, without asking for a key: for a
// program that samples the joystick but never reads the keyboard.
void SimTick();
