// Costs measured inside one process: a sample of the joystick against the
// counting port layer, and one access to the simulated PC.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/counting_port.h"
#include "driver/lptpad.h"
#include "portio/portio.h"
#include "sim/scenario.h"
#include "sim/sim.h"

namespace {

void HoldPort()
{
    DataRegAddr = 0x378;
    StatusRegAddr = 0x379;
    CtrlRegAddr = 0x37a;
}

template <void (*Read)()> void BM_Read(benchmark::State& state)
{
    HoldPort();
    const std::uint64_t before = g_port_accesses;
    for (auto _ : state) {
        Read();
        benchmark::ClobberMemory();
    }
    state.counters["accesses"] = benchmark::Counter(static_cast<double>(g_port_accesses - before),
                                                    benchmark::Counter::kAvgIterations);
}

// The same calls into the counting layer as each read makes, with no
// driver around them: what the stand-in itself costs.
void BM_CountingPort1(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(InByte(0x379));
        benchmark::ClobberMemory();
    }
}

void BM_CountingPort4(benchmark::State& state)
{
    for (auto _ : state) {
        OutByte(0x37a, 0x04);
        benchmark::DoNotOptimize(InByte(0x37a));
        benchmark::DoNotOptimize(InByte(0x379));
        benchmark::ClobberMemory();
    }
}

void LoadDemo()
{
    Scenario s;
    std::string error;
    if (!ParseScenario(kDemoScenario, "demo", &s, &error))
        std::abort();
    SimLoad(s);
}

// Data, status and control in turn, so each register's path is included.
void BM_SimInByte(benchmark::State& state)
{
    LoadDemo();
    std::uint16_t offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SimInByte(static_cast<std::uint16_t>(0x378 + offset)));
        offset = offset == 2 ? 0 : offset + 1;
    }
}

void BM_SimOutByte(benchmark::State& state)
{
    LoadDemo();
    std::uint8_t value = 0;
    for (auto _ : state) {
        SimOutByte(0x37a, value);
        value ^= 0x04;
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_Read<ReadLptPad1Button>)->Name("ReadLptPad1Button/counting_port");
BENCHMARK(BM_Read<ReadLptPad4Button>)->Name("ReadLptPad4Button/counting_port");
BENCHMARK(BM_CountingPort1)->Name("counting_port_alone/1_access");
BENCHMARK(BM_CountingPort4)->Name("counting_port_alone/3_accesses");
BENCHMARK(BM_SimInByte)->Name("SimInByte/demo");
BENCHMARK(BM_SimOutByte)->Name("SimOutByte/demo");
