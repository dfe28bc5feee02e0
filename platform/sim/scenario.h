// A simulated PC as described in a scenario file: what the BIOS table
// holds, which printer ports exist and what is plugged into them, how the
// joystick moves and when a key is pressed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "portio/lpt_registers.h"

enum class PortKind { kStandard, kBidirectional, kFaulty };
// How control bits 0-3 read: the open-collector pins, the written latch, or
// a constant for the whole register.
enum class CtrlMode { kPins, kLatch, kConstant };
enum class DeviceKind { kNone, kJoystick, kPrinter };

// Joystick lines, one bit each.
enum : std::uint8_t {
    kLineUp = 0x01,
    kLineDown = 0x02,
    kLineLeft = 0x04,
    kLineRight = 0x08,
    kLineFire1 = 0x10,
    kLineFire2 = 0x20,
    kLineFire3 = 0x40,
    kLineFire4 = 0x80,
};

// A moment of the run: a count of key tests made by the live test, or a
// time since start in milliseconds.
struct SimWhen {
    bool timed = false;
    std::uint64_t value = 0;
};

struct SimPortConfig {
    std::uint16_t base = 0;
    PortKind kind = PortKind::kStandard;
    CtrlMode ctrl_mode = CtrlMode::kPins;
    std::uint8_t ctrl_constant = 0;
    std::uint8_t data = 0x00;
    std::uint8_t ctrl = 0x0c;
    std::uint8_t status = 7; // what status bits 0-2 read
    DeviceKind device = DeviceKind::kNone;
    int buttons = 4;
};

struct SimEvent {
    SimWhen when;
    std::uint8_t lines = 0;
};

struct Scenario {
    std::uint16_t lpt[kLptSlots] = {0, 0, 0, 0};
    bool lpt4_ebda = false;
    std::vector<SimPortConfig> ports;
    std::vector<SimEvent> events;
    bool has_key = false;
    SimWhen key;
    // When non-zero, the timed events start over with this period (ms).
    std::uint64_t repeat_ms = 0;
};

// Base-memory size that goes with "lpt 4 ebda", and a PC's usual one.
constexpr std::uint16_t kEbdaBaseKiB = 639;
constexpr std::uint16_t kFullBaseKiB = 640;

// Parses scenario text.  On failure *error is "NAME:LINE: what is wrong".
[[nodiscard]] bool ParseScenario(std::string_view text, std::string_view name, Scenario* out,
                                 std::string* error);

// The built-in machine behind LPTPAD_SIM=demo.
extern const char kDemoScenario[];
