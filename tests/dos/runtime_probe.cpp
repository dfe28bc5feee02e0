// A DOS program on the same runtime as LPTPAD.COM that shows, under DOSBox,
// what the host tests cannot: the arguments DOS really hands over, the
// formatter as compiled for 16-bit mode, the key test, the printer port's
// registers, the exit routines and the exit code; and, run as "RTPROBE /C
// 1", the clock that the wiring check waits on.
#include <cstdint>

#include "portio/portio.h"
#include "portio/services.h"
#include "tester/lptpad_main.h"

namespace {

constexpr int kExitCode = 3;
// A tick comes about every 55 ms; this many readings take far longer on
// any machine DOSBox emulates, so a clock that stands still shows as 0.
constexpr std::uint32_t kMaxClockReads = 50000000;
// Written by "RTPROBE set", so that a later run can show that another
// program put them back.
constexpr std::uint8_t kMarkData = 0x5a;
constexpr std::uint8_t kMarkCtrl = 0x0c;

void FirstExitRoutine()
{
    Print("exit routine registered first\n");
}

void SecondExitRoutine()
{
    Print("exit routine registered second\n");
}

bool IsSet(const char* arg)
{
    return arg[0] == 's' && arg[1] == 'e' && arg[2] == 't' && arg[3] == '\0';
}

} // namespace

int LptPadMain(int argc, char** argv)
{
    RegisterExitRoutine(FirstExitRoutine);
    RegisterExitRoutine(SecondExitRoutine);
    Print("argc %d\n", argc);
    for (int i = 0; i < argc; ++i)
        Print("argv[%d] [%s]\n", i, argv[i]);
    Print("format %d %d %x %x %c%s %%\n", -2147483647 - 1, 40000, 0xffffffffu, 0x378u, 'o', "k");
    Print("key waiting %d\n", PollKey() ? 1 : 0);

    const std::uint16_t base = GetLptBase(1);
    if (base == 0) {
        Print("lpt1 none\n");
    } else {
        const auto ctrl = static_cast<std::uint16_t>(base + 2);
        Print("lpt1 0x%x data 0x%x control 0x%x\n", base, InByte(base), InByte(ctrl));
        if (argc > 1 && IsSet(argv[1])) {
            OutByte(base, kMarkData);
            OutByte(ctrl, kMarkCtrl);
        }
    }
    Print("status line\r");
    Print("\n");
    return kExitCode;
}

// The BIOS timer moves on its own, so the first change of the clock is
// exactly one tick.
int LptPadCheckMain(std::int16_t n, int, const char*)
{
    Print("check port %d\n", n);
    const std::uint32_t start = ClockMs();
    std::uint32_t now = start;
    for (std::uint32_t i = 0; i < kMaxClockReads && now == start; ++i)
        now = ClockMs();
    Print("clock step %d ms\n", static_cast<int>(now - start));
    return kExitCode;
}
