// The simulated PC itself: its ports, the devices on them, the BIOS
// table and the schedule by which the joystick moves.
#include <algorithm>
#include <ctime>
#include <vector>

#include "formatting/table_text.h"
#include "portio/bios_table.h"
#include "portio/lpt_model.h"
#include "portio/lpt_registers.h"
#include "sim/machine.h"
#include "sim/sim.h"
#include "sim/trace.h"

namespace {

struct SimPort {
    SimPortConfig config;
    std::uint8_t data; // the output latch
    std::uint8_t ctrl; // bits 0-5 as last written
};

struct Machine {
    Scenario scenario;
    std::vector<SimPort> ports;
    // Each kind of event in the order of its moments, and the next one of
    // each to fall due: a key test looks at no more than what it applies.
    std::vector<SimEvent> counted;
    std::vector<SimEvent> timed;
    std::size_t next_counted = 0;
    std::size_t next_timed = 0;
    std::uint16_t base_kib = kFullBaseKiB;
    std::uint8_t lines = 0; // joystick lines held now
    std::uint64_t key_tests = 0;
    std::uint64_t cycle = 0;
    std::uint64_t start_us = 0;   // on the real clock
    std::uint64_t virtual_us = 0; // the clock itself, when the scenario steps it
};

Machine g_machine;

SimPort* Find(std::uint16_t addr)
{
    for (SimPort& p : g_machine.ports) {
        if (static_cast<std::uint16_t>(addr - p.config.base) < kLptRegisters)
            return &p;
    }
    return nullptr;
}

bool DrivesData(const SimPort& p)
{
    return !(p.config.kind == PortKind::kBidirectional && (p.ctrl & kCtrlInput));
}

// The interface runs off the data lines: it pulls nothing unless the port
// drives all eight high.
SimLines Pulled(const SimPort& p)
{
    if (p.config.device != DeviceKind::kJoystick || !DrivesData(p) || p.data != kLptPadDataPower)
        return 0;
    return g_machine.lines & SimLinesWired(p.config.buttons);
}

std::uint8_t ReadData(const SimPort& p)
{
    if (p.config.kind == PortKind::kFaulty)
        return kModelUndrivenData;
    return DrivesData(p) ? p.data : kModelUndrivenData; // nothing drives the lines towards the port
}

std::uint8_t ReadStatus(const SimPort& p)
{
    std::uint8_t s = p.config.status & kStatusUnused;
    switch (p.config.device) {
    case DeviceKind::kNone: // floating inputs read high
        return ModelStatus(s, 0);
    case DeviceKind::kPrinter:
        return s | kStatusPrinterReady;
    case DeviceKind::kJoystick:
        break;
    }
    return ModelStatus(s, LptPadPinsLow(Pulled(p), kLptStatusOffset));
}

std::uint8_t ReadCtrl(const SimPort& p)
{
    switch (p.config.ctrl_mode) {
    case CtrlMode::kConstant:
        return p.config.ctrl_constant;
    case CtrlMode::kLatch:
        return ModelCtrlLatch(p.ctrl);
    case CtrlMode::kPins:
        break;
    }
    return ModelCtrlPins(p.ctrl, LptPadPinsLow(Pulled(p), kLptCtrlOffset));
}

std::uint8_t Read(std::uint16_t addr)
{
    const SimPort* p = Find(addr);
    if (!p)
        return kLptAllHigh; // an empty bus floats high
    switch (addr - p->config.base) {
    case kLptDataOffset:
        return ReadData(*p);
    case kLptStatusOffset:
        return ReadStatus(*p);
    default:
        return ReadCtrl(*p);
    }
}

std::uint64_t NowUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000 +
           static_cast<std::uint64_t>(t.tv_nsec) / 1000;
}

// Worked out at each reading, so that a scenario's microseconds are kept
// however seldom the program looks.
std::uint64_t ElapsedUs()
{
    return g_machine.scenario.clock_step_us ? g_machine.virtual_us : NowUs() - g_machine.start_us;
}

// What moves a stepped clock on: a port access or an idle.
void Step()
{
    g_machine.virtual_us += g_machine.scenario.clock_step_us;
}

bool Reached(const SimWhen& when, std::uint64_t us)
{
    return when.timed ? us >= when.value : g_machine.key_tests >= when.value;
}

// Applies the events of one kind that have fallen due, in the order of
// their moments, so that the latest of them is what the joystick holds.
void ApplyDue(const std::vector<SimEvent>& events, std::size_t* next, std::uint64_t us)
{
    while (*next < events.size() && Reached(events[*next].when, us))
        g_machine.lines = events[(*next)++].lines;
}

// Runs at power-on and on every key test, the only moments times are
// looked at: the live test is the one observer that lasts long enough.
// Counted events go first, so that a time due at the same key test has
// the last word; the order is documented with the scenario statements.
void Advance()
{
    ApplyDue(g_machine.counted, &g_machine.next_counted, 0);
    const std::uint64_t period = g_machine.scenario.repeat_us;
    if (g_machine.timed.empty() || (g_machine.next_timed == g_machine.timed.size() && !period))
        return; // no clock to read
    std::uint64_t us = ElapsedUs();
    if (period) {
        const std::uint64_t cycle = us / period;
        if (cycle != g_machine.cycle) {
            // A cycle ends on its last moment, even when no key test saw
            // it; the new one starts from its beginning.
            if (g_machine.next_timed < g_machine.timed.size() || cycle > g_machine.cycle + 1)
                g_machine.lines = g_machine.timed.back().lines;
            g_machine.cycle = cycle;
            g_machine.next_timed = 0;
        }
        us %= period;
    }
    ApplyDue(g_machine.timed, &g_machine.next_timed, us);
}

std::vector<SimEvent> SortedEvents(const std::vector<SimEvent>& events, bool timed)
{
    std::vector<SimEvent> out;
    for (const SimEvent& e : events) {
        if (e.when.timed == timed)
            out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(), [](const SimEvent& a, const SimEvent& b) {
        return a.when.value < b.when.value;
    });
    return out;
}

} // namespace

// What the scenario put in the table, for the lines after "does not
// exist".  Each slot is looked up once more, as a program on the real
// machine reads the table again, so the trace shows it.
std::string SimWhereLooked()
{
    for (std::int16_t n = 1; n <= kLptSlots; ++n)
        (void)SimGetLptBase(n);
    return LptTableText(kLptTableInMemory, g_machine.scenario.lpt, g_machine.base_kib);
}

// Writes the registers as the program leaves them, after the driver's exit
// routine has put them back, and closes the trace.
bool SimFinish(std::string* error)
{
    for (const SimPort& p : g_machine.ports)
        SimTrace("final 0x%x data=0x%x ctrl=0x%x\n", p.config.base, p.data, p.ctrl);
    return SimTraceClose(error);
}

void SimLoad(const Scenario& scenario)
{
    SimTraceDrop();
    g_machine = Machine{};
    g_machine.scenario = scenario;
    g_machine.base_kib = scenario.lpt4_ebda ? kEbdaBaseKiB : kFullBaseKiB;
    for (const SimPortConfig& c : scenario.ports)
        g_machine.ports.push_back(
            SimPort{c, c.data, static_cast<std::uint8_t>(c.ctrl & kModelCtrlWritable)});
    g_machine.counted = SortedEvents(scenario.events, false);
    g_machine.timed = SortedEvents(scenario.events, true);
    g_machine.start_us = NowUs();
    Advance();
}

std::uint16_t SimInByte(std::uint16_t addr)
{
    Step();
    const std::uint8_t v = Read(addr);
    SimTrace("in 0x%x 0x%x\n", addr, v);
    return v;
}

void SimOutByte(std::uint16_t addr, std::uint8_t value)
{
    Step();
    SimTrace("out 0x%x 0x%x\n", addr, value);
    SimPort* p = Find(addr);
    if (!p)
        return;
    switch (addr - p->config.base) {
    case kLptDataOffset:
        p->data = value; // the latch takes it even while the lines are inputs
        break;
    case kLptCtrlOffset:
        p->ctrl = value & kModelCtrlWritable;
        break;
    default:
        break; // the status register is read-only
    }
}

std::uint16_t SimInWord(std::uint16_t addr)
{
    Step();
    const auto v =
        static_cast<std::uint16_t>(Read(addr) | Read(static_cast<std::uint16_t>(addr + 1)) << 8);
    SimTrace("inw 0x%x 0x%x\n", addr, v);
    return v;
}

std::uint16_t SimGetLptBase(std::int16_t n)
{
    const std::uint16_t base =
        LptSlotExists(n) ? LptBaseFromTable(n, g_machine.scenario.lpt[n - 1], g_machine.base_kib)
                         : 0;
    SimTrace("lpt %d 0x%x\n", n, base);
    return base;
}

void SimBiosData(std::uint16_t lpt[kLptSlots], std::uint16_t* base_kib)
{
    for (int i = 0; i < kLptSlots; ++i)
        lpt[i] = g_machine.scenario.lpt[i];
    *base_kib = g_machine.base_kib;
}

std::uint64_t SimElapsedUs()
{
    return ElapsedUs();
}

bool SimStepsClock()
{
    return g_machine.scenario.clock_step_us != 0;
}

void SimIdle()
{
    Step();
}

void SimTick()
{
    ++g_machine.key_tests;
    Advance();
}

KeyAnswer SimKeyTest()
{
    SimTick();
    if (!g_machine.scenario.has_key)
        return kAskKeyboard;
    return Reached(g_machine.scenario.key, g_machine.scenario.key.timed ? ElapsedUs() : 0)
               ? kKeyWaiting
               : kNoKey;
}
