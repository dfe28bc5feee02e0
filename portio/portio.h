// The one layer through which lptpad touches hardware.  Values pass through
// unchanged; every bit decoding happens in the callers.  The DOS program
// links its own port instructions; the Linux program links one dispatch
// that sends every call to the back end chosen at start, the simulated PC
// or the machine's real ports.
#pragma once

#include <cstdint>

#include "portio/lpt_registers.h"

// One 8-bit input cycle at addr, performed when called.  The byte comes back
// widened so that callers' shifts and masks work on 0-255.
[[nodiscard]] std::uint16_t InByte(std::uint16_t addr);

// One 8-bit output cycle, performed before the next access.
void OutByte(std::uint16_t addr, std::uint8_t value);

// One 16-bit input cycle at addr.
std::uint16_t InWord(std::uint16_t addr);

// Base address of printer port n (1-4) from the BIOS data area, read fresh
// on every call; 0 when the port is absent.
[[nodiscard]] std::uint16_t GetLptBase(std::int16_t n);

// The BIOS table's four words and the base-memory size in KiB, for a
// record of the run.  True when they are the table's own, as read; false
// when the platform also found ports elsewhere (Linux fills slots the
// table leaves empty from the kernel's list): then the words are
// GetLptBase's and the size is 640.
bool ReadLptTable(std::uint16_t word[kLptSlots], std::uint16_t* base_kib);
