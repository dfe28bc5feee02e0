// A DOS program on the same runtime as LPTPAD.COM that shows, under DOSBox,
// what the host tests cannot: the arguments DOS really hands over, the
// formatter as compiled for 16-bit mode, the key test, the printer port's
// registers, the exit routines and the exit code; and, run as "RTPROBE /C
// 1", the clocks that the wiring check times with.  Run as "RTPROBE time"
// under dosrun, it shows the microsecond clock against the simulated PC's
// stepped clock; as "RTPROBE file OPERATION...", DOS's answers to the file
// functions a program writing a file uses; as "RTPROBE screen", the text
// that the programs before it left on the screen, which is where DOS's
// standard error goes, as no shell of DOS redirects it.
#include <cstdint>

#include "platform/dos/bios_data.h"
#include "portio/portio.h"
#include "portio/services.h"
#include "runtime/command_line.h"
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

bool IsTime(const char* arg)
{
    return arg[0] == 't' && arg[1] == 'i' && arg[2] == 'm' && arg[3] == 'e' && arg[4] == '\0';
}

// Each access of a port moves a stepped clock on by one step: the clock
// must say how many went by, and never go back.  Its first reading is the
// time into the tick it fell in, which dosrun starts at a tick's start.
constexpr int kTimedReads = 5000;
constexpr std::uint16_t kTimedPort = 0x379;

int TimeReads()
{
    const std::uint32_t start = ClockUs();
    std::uint32_t last = start;
    int back = 0;
    for (int i = 0; i < kTimedReads; ++i) {
        (void)InByte(kTimedPort);
        const std::uint32_t now = ClockUs();
        if (static_cast<std::int32_t>(now - last) < 0)
            ++back;
        last = now;
    }
    Print("%d reads in %d us from %d us, went back %d times\n", kTimedReads,
          static_cast<int>(last - start), static_cast<int>(start), back);
    return kExitCode;
}

struct DosCall {
    bool failed;
    std::uint16_t ax;
    std::uint16_t dx;
};

DosCall Int21(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, const char* dx)
{
    DosCall r{};
    // Pointers are 32 bits wide in this code; DOS reads DX alone.
    auto edx = reinterpret_cast<std::uint32_t>(dx);
    __asm__ __volatile__("int $0x21"
                         : "+a"(ax), "+d"(edx), "=@ccc"(r.failed)
                         : "b"(bx), "c"(cx)
                         : "memory");
    r.ax = ax;
    r.dx = static_cast<std::uint16_t>(edx);
    return r;
}

std::uint16_t Length(const char* text)
{
    std::uint16_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// What DOS takes for no handle at all, as a program keeps it after a
// create or open that failed, so that the operations after it still ask
// DOS and show its answer.
constexpr std::uint16_t kNoHandle = 0xffff;

// One operation, a word of the command line, on the handle that the last
// create or open returned:
//   c=NAME   create NAME with no attributes   prints c and the handle
//   oHH=NAME open NAME with AL=HHh            o and the handle
//   w=TEXT   write TEXT; "w=" writes nothing,  w and the count
//            which cuts the file there
//   i        device information               i and DX in hexadecimal
//   x        close                            x
// or, when DOS sets the carry, the letter, "!" and its error code.
// Returns false for a word that is none of these.
bool FileOperation(const char* op, std::uint16_t* handle)
{
    DosCall r{};
    if (op[0] == 'c' && op[1] == '=') {
        r = Int21(0x3c00, 0, 0, op + 2);
    } else if (op[0] == 'o' && HexDigit(op[1]) >= 0 && HexDigit(op[2]) >= 0 && op[3] == '=') {
        const int al = HexDigit(op[1]) * 16 + HexDigit(op[2]);
        r = Int21(static_cast<std::uint16_t>(0x3d00 | al), 0, 0, op + 4);
    } else if (op[0] == 'w' && op[1] == '=') {
        r = Int21(0x4000, *handle, Length(op + 2), op + 2);
    } else if (SameWord(op, "i")) {
        r = Int21(0x4400, *handle, 0, nullptr);
    } else if (SameWord(op, "x")) {
        r = Int21(0x3e00, *handle, 0, nullptr);
    } else {
        return false;
    }
    const bool opens = op[0] == 'c' || op[0] == 'o';
    if (r.failed) {
        Print("%c!%d", op[0], r.ax);
        if (opens)
            *handle = kNoHandle;
    } else if (opens) {
        *handle = r.ax;
        Print("%c%d", op[0], r.ax);
    } else if (op[0] == 'w') {
        Print("w%d", r.ax);
    } else if (op[0] == 'i') {
        Print("i%04x", r.dx);
    } else {
        Print("x");
    }
    return true;
}

// The operations' results on one line, a blank between them.
int FileOperations(int count, char** ops)
{
    std::uint16_t handle = kNoHandle;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            Print(" ");
        if (!FileOperation(ops[i], &handle)) {
            Print("unknown operation %s\n", ops[i]);
            return 1;
        }
    }
    Print("\n");
    return kExitCode;
}

// The video BIOS keeps the text mode's shape in its data area: the mode,
// the columns, the rows less one and where the page shown starts.
constexpr std::uint16_t kVideoModeOffset = 0x49;
constexpr std::uint16_t kColumnsOffset = 0x4a;
constexpr std::uint16_t kPageStartOffset = 0x4e;
constexpr std::uint16_t kLastRowOffset = 0x84;
constexpr std::uint8_t kMonochromeMode = 7;
constexpr std::uint16_t kMonochromeSegment = 0xb000;
constexpr std::uint16_t kColourSegment = 0xb800;

// Each row up to its last character that is not blank, and no blank rows
// after the last that holds any.
int ShowScreen()
{
    const std::uint16_t segment = ReadBios<std::uint8_t>(kVideoModeOffset) == kMonochromeMode
                                      ? kMonochromeSegment
                                      : kColourSegment;
    const std::uint16_t columns = ReadBios<std::uint16_t>(kColumnsOffset);
    const int rows = ReadBios<std::uint8_t>(kLastRowOffset) + 1;
    const std::uint16_t start = ReadBios<std::uint16_t>(kPageStartOffset);
    auto at = [&](int row, int column) {
        return ReadFar<std::uint8_t>(
            segment, static_cast<std::uint16_t>(start + (row * columns + column) * 2));
    };
    int used_rows = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (at(row, column) != ' ')
                used_rows = row + 1;
        }
    }
    for (int row = 0; row < used_rows; ++row) {
        int length = columns;
        while (length > 0 && at(row, length - 1) == ' ')
            --length;
        for (int column = 0; column < length; ++column)
            Print("%c", at(row, column));
        Print("\n");
    }
    return kExitCode;
}

} // namespace

int LptPadMain(int argc, char** argv)
{
    if (argc == 2 && IsTime(argv[1]))
        return TimeReads();
    if (argc == 2 && SameWord(argv[1], "screen"))
        return ShowScreen();
    if (argc >= 2 && SameWord(argv[1], "file"))
        return FileOperations(argc - 2, argv + 2);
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
// exactly one tick.  The microsecond clock, read from that change to the
// one 18 ticks on, counts their 988,657 us; the count's own interrupt
// comes up to a millisecond late under DOSBox, which the slack allows.
int LptPadCheckMain(std::int16_t n, int, const CheckForms&, const char*)
{
    Print("check port %d\n", n);
    std::uint32_t start = ClockMs();
    std::uint32_t now = start;
    for (std::uint32_t i = 0; i < kMaxClockReads && now == start; ++i)
        now = ClockMs();
    Print("clock step %d ms\n", static_cast<int>(now - start));
    constexpr int kTicks = 18;
    constexpr std::int32_t kUsFor18Ticks = 988657, kSlack = 2000;
    const std::uint32_t us_start = ClockUs();
    std::uint32_t us_last = us_start;
    int back = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        start = now;
        for (std::uint32_t i = 0; i < kMaxClockReads && now == start; ++i) {
            now = ClockMs();
            const std::uint32_t us = ClockUs();
            if (static_cast<std::int32_t>(us - us_last) < 0)
                ++back;
            us_last = us;
        }
    }
    const auto took = static_cast<std::int32_t>(us_last - us_start);
    Print("clock us for %d ticks within 2 ms of %d: %s\n", kTicks, static_cast<int>(kUsFor18Ticks),
          took > kUsFor18Ticks - kSlack && took < kUsFor18Ticks + kSlack ? "yes" : "no");
    Print("clock us went back %d times\n", back);
    return kExitCode;
}
