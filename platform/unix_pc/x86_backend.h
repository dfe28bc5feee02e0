// The back end of a Unix on a PC once its printer ports are granted: the
// processor's port instructions on them, and the table of ports the
// system found at start.  What the system adds (its finish, where it
// looked) it fills in itself.
#pragma once

#include <cstdint>

#include "backend/backend.h"
#include "portio/lpt_registers.h"

// A system's OpenHardware refuses with this where the processor is not a
// PC's: defined only for x86, UsePortInstructions does not exist there.
constexpr const char* kNoPortInstructions =
    "this processor has no I/O port instructions, so it cannot drive a PC printer port; "
    "LPTPAD_SIM=demo runs the simulated PC";

#if defined(__i386__) || defined(__x86_64__)
// backend's port accesses become the port instructions, and its printer
// ports those of base (slots 1-4 as 0-3, 0 for none), which must outlive
// the back end.  With only 1-4 the other ports look absent, since only
// that one was granted; 0 offers every one.
void UsePortInstructions(const std::uint16_t base[kLptSlots], std::int16_t only,
                         PortBackend* backend);
#endif
