// A simulated PC as described in a scenario file: what the BIOS table
// holds, which printer ports exist and what is plugged into them, how the
// joystick moves and when a key is pressed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/lptpad.h"
#include "portio/lpt_model.h"
#include "portio/lpt_registers.h"

enum class PortKind { kStandard, kBidirectional, kFaulty };
// How control bits 0-3 read: the open-collector pins, the written latch, or
// a constant for the whole register.
enum class CtrlMode { kPins, kLatch, kConstant };
enum class DeviceKind { kNone, kJoystick, kPrinter };

// A set of the joystick's lines held, bit i for kLptPadLines[i]; a
// scenario names each line as the driver's table does.
using SimLines = std::uint8_t;
static_assert(kLptPadLineCount <= 8, "every line has a bit");
[[nodiscard]] constexpr SimLines SimLine(int i)
{
    return static_cast<SimLines>(1u << i);
}
// The lines a joystick with this many buttons (1 or 4) has wired.
[[nodiscard]] constexpr SimLines SimLinesWired(int buttons)
{
    return static_cast<SimLines>((1u << LptPadLinesRead(buttons)) - 1u);
}

// A moment of the run: a count of key tests made by the live test, or a
// time since start in microseconds.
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
    std::uint8_t ctrl = kModelCtrlAtStart; // as the BIOS leaves a port
    std::uint8_t status = kStatusUnused;   // what status bits 0-2 read
    DeviceKind device = DeviceKind::kNone;
    int buttons = kLptPadMaxButtons;
};

struct SimEvent {
    SimWhen when;
    SimLines lines = 0;
};

struct Scenario {
    std::uint16_t lpt[kLptSlots] = {0, 0, 0, 0};
    bool lpt4_ebda = false;
    std::vector<SimPortConfig> ports;
    std::vector<SimEvent> events;
    bool has_key = false;
    SimWhen key;
    // When non-zero, the timed events start over with this period (us).
    std::uint64_t repeat_us = 0;
    // When non-zero, the machine's clock does not follow real time: it
    // moves on by this many microseconds at each port access and each
    // time the program idles.
    std::uint64_t clock_step_us = 0;
};

// The most changes the toggle statements of one scenario may stand for.
constexpr std::uint64_t kMaxToggleChanges = 100000;

// Parses scenario text.  On failure *error is "NAME:LINE: what is wrong".
[[nodiscard]] bool ParseScenario(std::string_view text, std::string_view name, Scenario* out,
                                 std::string* error);

// A statement of the scenario language as the parser knows it: its first
// word, and the form that an error quotes after "expected ".
struct ScenarioStatement {
    std::string_view verb;
    std::string_view usage;
};
// Every statement, in the parser's order, for the documents' checks.
[[nodiscard]] std::vector<ScenarioStatement> ScenarioStatements();

// The built-in machine behind LPTPAD_SIM=demo.
extern const char kDemoScenario[];
