// On a Linux host one program serves both the simulated PC and the real
// hardware.  Which one is decided once at start; from then on every port
// access goes straight through this table.
#pragma once

#include <cstdint>
#include <string>

struct PortBackend {
    std::uint16_t (*in_byte)(std::uint16_t addr);
    void (*out_byte)(std::uint16_t addr, std::uint8_t value);
    std::uint16_t (*in_word)(std::uint16_t addr);
    std::uint16_t (*get_lpt_base)(std::int16_t n);
    // Key test of the backend's own, or nullptr to ask standard input.
    bool (*poll_key)();
    // The back end's own work at exit, after the driver has put the port
    // back, or nullptr.  False, with one line in *error, when it failed.
    bool (*finish)(std::string* error);
    // Where the back end looked for printer ports and what it found, for
    // the lines after "does not exist": text without the program's name,
    // lines apart by "\n".  Or nullptr.
    std::string (*where_looked)();
};

void UseBackend(const PortBackend& backend);
