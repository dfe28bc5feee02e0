// The record of a wiring check (--record FILE): a scenario of the simulated
// PC that reproduces what the survey, the detection and every step read,
// so that the run can be replayed, and its faults worked on, without the
// hardware.  Nothing is written while a phase is timed: a step's changes
// go out after the step, from its timeline.
#pragma once

#include <cstdint>

#include "driver/lptpad.h"
#include "tester/timeline.h"

// The platform's words for the check and its options, as the record's
// header quotes them.
struct CheckForms {
    const char* check;   // "lptpad --check", "LPTPAD /C"
    const char* buttons; // "--buttons", "/B"
    const char* record;  // "--record", "/R"
};

// What taking the port read, for the record: every reading the verdict
// and the register dump rest on.
struct Detection {
    bool powered;          // the status register was read with the data lines high
    std::uint8_t status;   // that reading; of the first try when the port was taken twice
    bool taken;            // a button count was found, and the readings below made
    std::uint8_t pulled;   // PulledCtrl
    std::uint8_t released; // ReleasedCtrl
    LptPadLineSet extras;  // the extra buttons that read held
    std::uint8_t dump[3];  // the data, status and control registers as dumped
};

// From now on the run is recorded to file, which the platform has opened
// (nullptr: nothing is recorded and the calls below do nothing).  Times
// count from here.
void RecordStart(const char* file, const CheckForms& forms, std::int16_t n, int asked);

// The header, the BIOS table, the ports and the interface as the survey and
// the detection of port n read them, with the lines as the port was taken.
void RecordMachine(std::int16_t n, const Detection& seen);

// A reading of the lines that a port with `buttons` buttons reads, made at
// at_us on the microsecond clock outside a step's timeline.
void RecordReading(std::uint32_t at_us, LptPadLineSet lines, int buttons);

// The readings of the step that asked for `line`, once the step is over.
void RecordStep(const Timeline& t, int line, int buttons);

// A key, or Ctrl-C, stopped the check at at_us.
void RecordStop(std::uint32_t at_us, bool interrupted);

// Ends the record and says on standard output where it is and how far it
// goes.  False, said on the diagnostic stream, when it was not all written.
[[nodiscard]] bool RecordEnd();
