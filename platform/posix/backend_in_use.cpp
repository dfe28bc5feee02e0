// The back end in use answers the port operations and the services it
// offers; where it offers none (the clocks, the idle wait) the system's own
// serve, so that the simulated PC can own time when it wants to.

#include <algorithm>
#include <ctime>
#include <string>

#include "backend/backend.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/os.h"
#include "portio/lpt_model.h"
#include "portio/portio.h"
#include "portio/services.h"

namespace {
PortBackend g_backend;
}

void UseBackend(const PortBackend& backend)
{
    g_backend = backend;
}

std::uint16_t InByte(std::uint16_t addr)
{
    return g_backend.in_byte(addr);
}

void OutByte(std::uint16_t addr, std::uint8_t value)
{
    g_backend.out_byte(addr, value);
}

std::uint16_t InWord(std::uint16_t addr)
{
    return g_backend.in_word(addr);
}

std::uint16_t GetLptBase(std::int16_t n)
{
    return g_backend.get_lpt_base(n);
}

bool ReadLptTable(std::uint16_t word[kLptSlots], std::uint16_t* base_kib)
{
    if (g_backend.lpt_table) {
        g_backend.lpt_table(word, base_kib);
        return true;
    }
    for (int i = 0; i < kLptSlots; ++i)
        word[i] = g_backend.get_lpt_base(static_cast<std::int16_t>(i + 1));
    *base_kib = kFullBaseKiB;
    return false;
}

std::uint32_t ClockStepUs()
{
    return g_backend.clock_step_us;
}

bool PollKey()
{
    const KeyAnswer answer = g_backend.key_test ? g_backend.key_test() : kAskKeyboard;
    return answer == kAskKeyboard ? StdinKeyWaiting() : answer == kKeyWaiting;
}

void ExplainMissingPort(std::int16_t)
{
    if (!g_backend.where_looked)
        return;
    const std::string text = g_backend.where_looked();
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        PrintDiagnostic("%.*s\n", static_cast<int>(end - start), text.data() + start);
        start = end + 1;
    }
}

// The simulated PC's clock when it has one, so that a scenario and the
// program's waits agree on what a second is, even on a stepped clock.
std::uint32_t ClockMs()
{
    if (g_backend.elapsed_us)
        return static_cast<std::uint32_t>(g_backend.elapsed_us() / 1000);
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(t.tv_nsec) / 1000000);
}

// In 32 bits from the first reading, as on DOS: the seconds' difference
// times a million wraps round exactly as the count itself does.
std::uint32_t ClockUs()
{
    if (g_backend.elapsed_us)
        return static_cast<std::uint32_t>(g_backend.elapsed_us());
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    static const timespec start = t;
    return static_cast<std::uint32_t>(t.tv_sec - start.tv_sec) * 1000000u +
           static_cast<std::uint32_t>(t.tv_nsec / 1000) -
           static_cast<std::uint32_t>(start.tv_nsec / 1000);
}

// A wait for a person samples between these sleeps: 40 us asked for,
// with the kernel asked to wake the process on time, keeps the gap
// between two samples under a tenth of a millisecond at some 10,000
// wake-ups a second.
void IdleBriefly()
{
    if (g_backend.idle) {
        g_backend.idle();
        return;
    }
    static const bool on_time = (WakeOnTime(), true);
    (void)on_time;
    const timespec sleep{0, 40000};
    nanosleep(&sleep, nullptr);
}
