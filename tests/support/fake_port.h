// A recording stand-in for the port layer and the platform services, so
// that tests can see every access the core makes, in order, and script
// what each read returns.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

struct FakePort {
    // Every access as "in 0x37a", "out 0x378 0xff", "inw 0x378" or "lpt 1".
    std::vector<std::string> log;
    std::uint16_t lpt[4] = {0, 0, 0, 0};
    // Reads of an address take the next scripted value, then the default.
    std::map<std::uint16_t, std::deque<std::uint8_t>> script;
    std::map<std::uint16_t, std::uint8_t> value;
    std::string printed;
    std::string diagnosed; // what went to the diagnostic stream
    std::vector<void (*)()> exit_routines;
    bool output_device = true; // what OutputIsDevice says
    int keys_after = 1;        // PollKey says yes from this call on
    int key_tests = 0;
    // What ClockMs says, and ClockUs in microseconds: it moves by
    // ms_per_key_test at every key test.
    std::uint32_t clock_ms = 0;
    std::uint32_t ms_per_key_test = 1;
    std::string record; // what PrintRecord was given
    // What ReadLptTable gives: lpt's words unless table is set, and whether
    // they are the BIOS table's own.
    std::vector<std::uint16_t> table;
    std::uint16_t base_kib = 640;
    bool table_own = true;
};

extern FakePort g_fake;

// Clears the fake and the driver's globals.
void ResetFake();

// Reads of addr return these values in turn, then `then` for ever.
void Script(std::uint16_t addr, std::vector<std::uint8_t> values, std::uint8_t then);
