/*
 * Answers the core's port, clock, key and printing calls from the one global g_fake, so a test
 * needs no hardware and no real time. A test calls ResetFake, fills in fields or calls Script,
 * runs the code and then compares log, printed, diagnosed or record. Port accesses are logged
 * before they are answered. Time moves only in PollKey, so a wait that tests no key sees the clock
 * stand still.
 */
#include "tests/support/fake_port.h"

#include <cstdarg>
#include <cstdio>

#include "driver/lptpad.h"
#include "formatting/hex.h"
#include "portio/portio.h"
#include "portio/services.h"

FakePort g_fake;

namespace {

std::uint8_t Next(std::uint16_t addr)
{
    auto& q = g_fake.script[addr];
    // An address never given to Script reads 0xff, as an undriven bus would.
    if (q.empty())
        return g_fake.value.count(addr) ? g_fake.value[addr] : 0xff;
    const std::uint8_t v = q.front();
    q.pop_front();
    return v;
}

int AppendFormatted(std::string* out, const char* format, std::va_list ap)
{
    char buf[512];
    // Text past 511 characters is cut, while the count returned is that of the whole text.
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    *out += buf;
    return n;
}

} // namespace

void ResetFake()
{
    g_fake = FakePort{};
    DataRegAddr = StatusRegAddr = CtrlRegAddr = 0;
    SavedCtrl = SavedData = 0;
    JoystickState = LptPadFlags{};
}

void Script(std::uint16_t addr, std::vector<std::uint8_t> values, std::uint8_t then)
{
    // Values left from an earlier Script are dropped. After {0x10, 0x20} with then 0x30, reads
    // give 0x10, 0x20, 0x30, 0x30.
    g_fake.script[addr].assign(values.begin(), values.end());
    g_fake.value[addr] = then;
}

std::uint16_t InByte(std::uint16_t addr)
{
    g_fake.log.push_back("in " + Hex(addr));
    return Next(addr);
}

void OutByte(std::uint16_t addr, std::uint8_t value)
{
    g_fake.log.push_back("out " + Hex(addr) + " " + Hex(value));
}

std::uint16_t InWord(std::uint16_t addr)
{
    g_fake.log.push_back("inw " + Hex(addr));
    // A word read takes nothing from the script.
    return 0xffff;
}

std::uint16_t GetLptBase(std::int16_t n)
{
    g_fake.log.push_back("lpt " + std::to_string(n));
    // Ports count from 1: n must be 1 to 4.
    return g_fake.lpt[n - 1];
}

bool ReadLptTable(std::uint16_t word[4], std::uint16_t* base_kib)
{
    // A table that is set must hold at least four words.
    for (int i = 0; i < 4; ++i)
        word[i] = g_fake.table.empty() ? g_fake.lpt[i] : g_fake.table[static_cast<std::size_t>(i)];
    *base_kib = g_fake.base_kib;
    return g_fake.table_own;
}

int PrintRecord(const char* format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    const int n = AppendFormatted(&g_fake.record, format, ap);
    va_end(ap);
    return n;
}

void FlushRecord() {}

bool CloseRecord()
{
    return true;
}

std::uint32_t ClockStepUs()
{
    return 0;
}

bool PollKey()
{
    // With keys_after 3 and 1 ms a test, the third call says yes, at clock_ms 3.
    g_fake.clock_ms += g_fake.ms_per_key_test;
    return ++g_fake.key_tests >= g_fake.keys_after;
}

std::uint32_t ClockMs()
{
    return g_fake.clock_ms;
}

std::uint32_t ClockUs()
{
    return g_fake.clock_ms * 1000u;
}

void IdleBriefly() {}

bool InterruptAsked()
{
    return false;
}

bool ResumedFromStop()
{
    return false;
}

int Print(const char* format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    const int n = AppendFormatted(&g_fake.printed, format, ap);
    va_end(ap);
    return n;
}

int PrintDiagnostic(const char* format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    const int n = AppendFormatted(&g_fake.diagnosed, format, ap);
    va_end(ap);
    return n;
}

void ExplainMissingPort(std::int16_t n)
{
    g_fake.diagnosed += "missing port " + std::to_string(n) + "\n";
}

bool OutputIsDevice()
{
    return g_fake.output_device;
}

// What the fake prints is in g_fake.printed at once: nothing to write out.
void WriteOutEachPrint() {}

int RegisterExitRoutine(void (*routine)())
{
    // Kept but not run: a test calls them itself.
    g_fake.exit_routines.push_back(routine);
    return 0;
}
