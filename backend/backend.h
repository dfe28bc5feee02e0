// What a back end of the host programs offers: the simulated PC and the
// machine's real ports each fill in this table, the programs' start-up
// picks one once, and from then on every port access goes straight
// through it.
#pragma once

#include <cstdint>
#include <string>

// What a back end's key test says: a key is waiting, none is, or the back
// end has no keyboard of its own and the program's standard input is asked.
enum KeyAnswer : int { kNoKey = 0, kKeyWaiting = 1, kAskKeyboard = -1 };

struct PortBackend {
    std::uint16_t (*in_byte)(std::uint16_t addr);
    void (*out_byte)(std::uint16_t addr, std::uint8_t value);
    std::uint16_t (*in_word)(std::uint16_t addr);
    std::uint16_t (*get_lpt_base)(std::int16_t n);
    // The back end's own key test, or nullptr when it has none.
    KeyAnswer (*key_test)();
    // The back end's own work at exit, after the driver has put the port
    // back, or nullptr.  False, with one line in *error, when it failed.
    bool (*finish)(std::string* error);
    // Where the back end looked for printer ports and what it found, for
    // the lines after "does not exist": text without the program's name,
    // lines apart by "\n".  Or nullptr.
    std::string (*where_looked)();
    // The back end's own clock, microseconds since it started, or nullptr
    // for the system's.  The platform's clocks follow it.
    std::uint64_t (*elapsed_us)();
    // The back end's own way to let time pass while the program idles, or
    // nullptr for a sleep.
    void (*idle)();
    // The BIOS table's words and the base-memory size, when the back end
    // has the table itself, or nullptr.
    void (*lpt_table)(std::uint16_t word[], std::uint16_t* base_kib);
    // The step of the back end's clock, in microseconds, when it moves on
    // at each access instead of following real time; 0 otherwise.
    std::uint32_t clock_step_us;
};

void UseBackend(const PortBackend& backend);
