#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/host/keyboard.h"
#include "portio/bios_table.h"
#include "sim/sim.h"

namespace {

// Register bits as the hardware defines them.
constexpr std::uint8_t kStatusError = 0x08;
constexpr std::uint8_t kStatusSelect = 0x10;
constexpr std::uint8_t kStatusPaperOut = 0x20;
constexpr std::uint8_t kStatusAck = 0x40;
constexpr std::uint8_t kStatusNotBusy = 0x80; // reads the inverse of BUSY
constexpr std::uint8_t kCtrlStrobe = 0x01;    // inverted at the pin
constexpr std::uint8_t kCtrlAutoFd = 0x02;    // inverted at the pin
constexpr std::uint8_t kCtrlInit = 0x04;
constexpr std::uint8_t kCtrlSelectIn = 0x08; // inverted at the pin
constexpr std::uint8_t kCtrlInput = 0x20;
constexpr std::uint8_t kCtrlWritable = 0x3f; // bits 6 and 7 are not there
constexpr std::uint8_t kCtrlMissing = 0xc0;

struct SimPort {
    SimPortConfig config;
    std::uint8_t data; // the output latch
    std::uint8_t ctrl; // bits 0-5 as last written
};

struct Machine {
    Scenario scenario;
    std::vector<SimPort> ports;
    std::vector<bool> fired;
    std::size_t unfired = 0; // once 0, a key test has no event to look at
    bool timed_events = false;
    std::uint16_t base_kib = kFullBaseKiB;
    std::uint8_t lines = 0; // joystick lines held now
    std::uint64_t key_tests = 0;
    std::uint64_t cycle = 0;
    std::uint64_t start_ms = 0;
    std::FILE* trace = nullptr;
};

Machine g;

SimPort* Find(std::uint16_t addr)
{
    for (SimPort& p : g.ports) {
        if (static_cast<std::uint16_t>(addr - p.config.base) < 3)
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
std::uint8_t Pulled(const SimPort& p)
{
    if (p.config.device != DeviceKind::kJoystick || !DrivesData(p) || p.data != 0xff)
        return 0;
    return p.config.buttons == 4 ? g.lines : static_cast<std::uint8_t>(g.lines & 0x1f);
}

std::uint8_t ReadData(const SimPort& p)
{
    if (p.config.kind == PortKind::kFaulty)
        return 0xff;
    return DrivesData(p) ? p.data : 0xff; // nothing drives the lines towards the port
}

std::uint8_t ReadStatus(const SimPort& p)
{
    std::uint8_t s = p.config.status & 7;
    switch (p.config.device) {
    case DeviceKind::kNone: // floating inputs read high
        return s | kStatusError | kStatusSelect | kStatusPaperOut | kStatusAck;
    case DeviceKind::kPrinter: // online, idle, paper in
        return s | kStatusError | kStatusSelect | kStatusAck | kStatusNotBusy;
    case DeviceKind::kJoystick:
        break;
    }
    const std::uint8_t pulled = Pulled(p);
    if (!(pulled & kLineRight))
        s |= kStatusError;
    if (!(pulled & kLineLeft))
        s |= kStatusSelect;
    if (!(pulled & kLineDown))
        s |= kStatusPaperOut;
    if (!(pulled & kLineUp))
        s |= kStatusAck;
    if (pulled & kLineFire1)
        s |= kStatusNotBusy;
    return s;
}

std::uint8_t ReadCtrl(const SimPort& p)
{
    switch (p.config.ctrl_mode) {
    case CtrlMode::kConstant:
        return p.config.ctrl_constant;
    case CtrlMode::kLatch:
        return kCtrlMissing | p.ctrl;
    case CtrlMode::kPins:
        break;
    }
    // Open collector: a line is high only while neither the port nor the
    // device pulls it low.
    const std::uint8_t w = p.ctrl;
    const std::uint8_t pulled = Pulled(p);
    const bool strobe = !(w & kCtrlStrobe);
    const bool autofd = !(w & kCtrlAutoFd) && !(pulled & kLineFire2);
    const bool init = (w & kCtrlInit) && !(pulled & kLineFire3);
    const bool selectin = !(w & kCtrlSelectIn) && !(pulled & kLineFire4);
    std::uint8_t c = kCtrlMissing | (w & 0x30);
    if (!strobe)
        c |= kCtrlStrobe;
    if (!autofd)
        c |= kCtrlAutoFd;
    if (init)
        c |= kCtrlInit;
    if (!selectin)
        c |= kCtrlSelectIn;
    return c;
}

std::uint8_t Read(std::uint16_t addr)
{
    const SimPort* p = Find(addr);
    if (!p)
        return 0xff; // an empty bus floats high
    switch (addr - p->config.base) {
    case 0:
        return ReadData(*p);
    case 1:
        return ReadStatus(*p);
    default:
        return ReadCtrl(*p);
    }
}

void Trace(const char* op, unsigned a, unsigned v)
{
    std::fprintf(g.trace, "%s 0x%x 0x%x\n", op, a, v);
}

// Scenario times are milliseconds: the coarse clock is fine enough for them
// and costs a fraction of the precise one.
std::uint64_t NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000 +
           static_cast<std::uint64_t>(t.tv_nsec) / 1000000;
}

std::uint64_t ElapsedMs()
{
    return NowMs() - g.start_ms;
}

bool Reached(const SimWhen& when, std::uint64_t ms)
{
    return when.timed ? ms >= when.value : g.key_tests >= when.value;
}

// Runs at power-on and on every key test, the only moments times are
// looked at: the live test is the one observer that lasts long enough.
void Advance()
{
    std::uint64_t ms = g.timed_events ? ElapsedMs() : 0;
    if (g.scenario.repeat_ms) {
        const std::uint64_t cycle = ms / g.scenario.repeat_ms;
        if (cycle != g.cycle) {
            g.cycle = cycle;
            for (std::size_t i = 0; i < g.fired.size(); ++i) {
                if (g.fired[i] && g.scenario.events[i].when.timed) {
                    g.fired[i] = false;
                    ++g.unfired;
                }
            }
        }
        ms %= g.scenario.repeat_ms;
    }
    for (std::size_t i = 0; g.unfired && i < g.fired.size(); ++i) {
        if (!g.fired[i] && Reached(g.scenario.events[i].when, ms)) {
            g.fired[i] = true;
            --g.unfired;
            g.lines = g.scenario.events[i].lines;
        }
    }
}

void WriteFinal()
{
    if (!g.trace)
        return;
    for (const SimPort& p : g.ports)
        std::fprintf(g.trace, "final 0x%x data=0x%x ctrl=0x%x\n", p.config.base, p.data, p.ctrl);
    std::fclose(g.trace);
    g.trace = nullptr;
}

bool ReadFile(const char* path, std::string* text, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = std::string("cannot open scenario file '") + path + "': " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        *error = std::string("cannot read scenario file '") + path + "'";
        return false;
    }
    *text = s.str();
    return true;
}

} // namespace

void SimLoad(const Scenario& scenario)
{
    if (g.trace)
        std::fclose(g.trace);
    g = Machine{};
    g.scenario = scenario;
    g.base_kib = scenario.lpt4_ebda ? kEbdaBaseKiB : kFullBaseKiB;
    for (const SimPortConfig& c : scenario.ports)
        g.ports.push_back(SimPort{c, c.data, static_cast<std::uint8_t>(c.ctrl & kCtrlWritable)});
    g.fired.assign(scenario.events.size(), false);
    g.unfired = scenario.events.size();
    for (const SimEvent& e : scenario.events)
        g.timed_events = g.timed_events || e.when.timed;
    g.start_ms = NowMs();
    Advance();
}

std::uint16_t SimInByte(std::uint16_t addr)
{
    const std::uint8_t v = Read(addr);
    if (g.trace)
        Trace("in", addr, v);
    return v;
}

void SimOutByte(std::uint16_t addr, std::uint8_t value)
{
    if (g.trace)
        Trace("out", addr, value);
    SimPort* p = Find(addr);
    if (!p)
        return;
    switch (addr - p->config.base) {
    case 0:
        p->data = value; // the latch takes it even while the lines are inputs
        break;
    case 2:
        p->ctrl = value & kCtrlWritable;
        break;
    default:
        break; // the status register is read-only
    }
}

std::uint16_t SimInWord(std::uint16_t addr)
{
    const auto v =
        static_cast<std::uint16_t>(Read(addr) | Read(static_cast<std::uint16_t>(addr + 1)) << 8);
    if (g.trace)
        Trace("inw", addr, v);
    return v;
}

std::uint16_t SimGetLptBase(std::int16_t n)
{
    const std::uint16_t base = LptBaseFromTable(n, g.scenario.lpt[n - 1], g.base_kib);
    if (g.trace)
        std::fprintf(g.trace, "lpt %d 0x%x\n", n, base);
    return base;
}

void SimTick()
{
    ++g.key_tests;
    Advance();
}

bool SimPollKey()
{
    SimTick();
    if (g.scenario.has_key)
        return Reached(g.scenario.key, g.scenario.key.timed ? ElapsedMs() : 0);
    return StdinKeyWaiting();
}

bool OpenSimulatedPc(const char* spec, const char* trace, PortBackend* backend, std::string* error)
{
    std::string text;
    std::string name = spec;
    if (name == "demo") {
        text = kDemoScenario;
    } else if (!ReadFile(spec, &text, error)) {
        return false;
    }
    Scenario scenario;
    if (!ParseScenario(text, name, &scenario, error))
        return false;
    std::FILE* out = nullptr;
    if (trace && *trace) {
        out = std::fopen(trace, "w");
        if (!out) {
            *error =
                std::string("cannot write trace file '") + trace + "': " + std::strerror(errno);
            return false;
        }
    }
    SimLoad(scenario);
    g.trace = out;
    // Registered before the driver's exit routine, so it runs after it and
    // records the registers as the program leaves them.
    std::atexit(WriteFinal);
    *backend = PortBackend{SimInByte, SimOutByte, SimInWord, SimGetLptBase, SimPollKey, nullptr};
    return true;
}
