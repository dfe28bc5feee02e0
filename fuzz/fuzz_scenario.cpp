// Scenario text, then a run of the simulated PC it describes.  The input is
// the scenario up to the first NUL byte; the bytes after it, three at a
// time, are port accesses, idles and key tests.  Without a NUL the machine gets a
// fixed run that touches every register of every port it has.
//
// Beyond not crashing, leaking or hanging, a parse failure must give one
// short line of printable text that starts with the file name, a colon, a
// line number of the text and a colon: that line is all a user sees.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "sim/scenario.h"
#include "sim/sim.h"

namespace {

constexpr char kName[] = "fuzz.scn";
constexpr std::size_t kMaxAccesses = 4096;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_scenario: %s\n", what);
        std::abort();
    }
}

void CheckError(std::string_view text, const std::string& error)
{
    Check(error.find('\n') == std::string::npos && error.find('\r') == std::string::npos,
          "parse error spans more than one line");
    // Whatever the text holds, what the line quotes of it is short and
    // printable: the name here is, and so must be the rest.
    Check(error.size() <= 512, "parse error is longer than any quoting allows");
    for (char c : error)
        Check(c >= 0x20 && c <= 0x7e, "parse error holds a byte outside printable ASCII");
    const std::string prefix = std::string(kName) + ":";
    Check(error.compare(0, prefix.size(), prefix) == 0, "parse error does not name the file");
    std::size_t i = prefix.size();
    unsigned long line = 0;
    while (i < error.size() && error[i] >= '0' && error[i] <= '9')
        line = line * 10 + static_cast<unsigned long>(error[i++] - '0');
    Check(i > prefix.size() && i < error.size() && error[i] == ':',
          "parse error does not give a line number");
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    Check(line >= 1 && line <= lines, "parse error names a line the text does not have");
}

void CheckRead(std::uint16_t v)
{
    Check(v <= 0xff, "a byte read is wider than a byte");
}

std::uint16_t Base(const Scenario& s, std::uint8_t pick)
{
    if (s.ports.empty() || pick >= 0xf0) // sometimes an address with no port
        return static_cast<std::uint16_t>(pick << 4);
    return s.ports[pick % s.ports.size()].base;
}

void FixedRun(const Scenario& s)
{
    for (std::int16_t n = 1; n <= 4; ++n) {
        const std::uint16_t base = SimGetLptBase(n);
        Check(base == 0 || base == s.lpt[n - 1], "GetLptBase invents a port");
    }
    for (const SimPortConfig& p : s.ports) {
        for (std::uint16_t r = 0; r < 3; ++r) {
            const auto a = static_cast<std::uint16_t>(p.base + r);
            CheckRead(SimInByte(a));
            SimOutByte(a, 0xff);
            CheckRead(SimInByte(a));
            SimOutByte(a, 0x20);
            (void)SimInWord(a);
        }
    }
    for (int i = 0; i < 8; ++i)
        (void)SimKeyTest();
}

// The machine's clock only runs forward, stepped or not.
void CheckClock(std::uint64_t* last)
{
    const std::uint64_t now = SimElapsedUs();
    Check(now >= *last, "the simulated PC's clock went back");
    *last = now;
}

void ScriptedRun(const Scenario& s, const std::uint8_t* p, std::size_t n)
{
    std::uint64_t clock = SimElapsedUs();
    for (std::size_t k = 0; k + 3 <= n && k / 3 < kMaxAccesses; k += 3) {
        CheckClock(&clock);
        const std::uint8_t op = p[k], a = p[k + 1], v = p[k + 2];
        const auto addr = static_cast<std::uint16_t>(Base(s, a) + (v >> 6));
        switch (op % 7) {
        case 0:
            CheckRead(SimInByte(addr));
            break;
        case 1:
            SimOutByte(addr, v);
            break;
        case 2:
            (void)SimInWord(addr);
            break;
        case 3: {
            const auto slot = static_cast<std::int16_t>(1 + a % 4);
            const std::uint16_t base = SimGetLptBase(slot);
            Check(base == 0 || base == s.lpt[slot - 1], "GetLptBase invents a port");
            break;
        }
        case 4:
            SimIdle();
            break;
        default:
            (void)SimKeyTest();
            break;
        }
    }
    CheckClock(&clock);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t text_size = nul ? static_cast<std::size_t>(nul - data) : size;
    const std::string_view text(reinterpret_cast<const char*>(data), text_size);

    Scenario s;
    std::string error;
    if (!ParseScenario(text, kName, &s, &error)) {
        CheckError(text, error);
        return 0;
    }
    Check(error.empty(), "a successful parse leaves an error behind");
    SimLoad(s);
    if (nul)
        ScriptedRun(s, nul + 1, size - text_size - 1);
    else
        FixedRun(s);
    return 0;
}
