// dosrun: runs a DOS .COM program's own machine code on the Unicorn CPU
// emulator, with its port accesses going to the simulated PC, so that the
// 16-bit build meets the same scenarios as the host build.
//
//   LPTPAD_SIM=demo|FILE [LPTPAD_SIM_TRACE=FILE] dosrun PROGRAM.COM [ARGUMENT...]
//
// Only the DOS services that platform/dos uses are there.  Anything else
// the program does (another interrupt or function, an instruction the
// emulator cannot run, a jump out of the program, a long stretch without a
// key test) ends the run with one line naming it and exit code 2, so that a
// new dependency on DOS or a hang shows at once instead of being papered
// over by a friendlier emulation.
//
// DOSRUN_STDOUT=device|file   what the device-information call says of
//                             handle 1 (default: what dosrun's own standard
//                             output is)
// DOSRUN_CPU=8086|286|386     whose FLAGS behaviour PUSHF shows (default 386)
// DOSRUN_PARAGRAPHS=N         memory given to the program, in 16-byte
//                             paragraphs from its segment (default: all of
//                             base memory, as DOS gives a .COM program)
// DOSRUN_TIME=HH:MM:SS        the time of day at which the run starts, as
//                             the BIOS timer count shows it (default
//                             00:00:00); the count goes round at midnight
//
// The system timer's channel 0 (ports 40h and 43h) runs as the BIOS sets
// it, mode 3 with a reload of 65536, on the simulated PC's clock, and the
// BIOS count at 0040:006C follows it.  Only its read-back command is
// served; its accesses stay out of the trace, which holds the printer
// ports' alone, as the host build makes them.
#include <unicorn/unicorn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend/backend.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/startup.h"
#include "platform/sim/sim.h"
#include "platform/strings/quote.h"
#include "portio/bios_table.h"

namespace {

constexpr int kExitFault = 2;

// Any segment above the interrupt table and the BIOS data area will do;
// this one leaves the program the usual room below 640 KiB.
constexpr std::uint16_t kProgramSegment = 0x1000;
constexpr std::uint32_t kMemorySize = 0x100000; // real mode sees 1 MiB
constexpr std::uint16_t kImageOffset = 0x100;
constexpr std::uint16_t kInitialSp = 0xfffe;
// DOS refuses a .COM file that leaves no room for the word it pushes.
constexpr std::uint32_t kMaxImageSize = kInitialSp - kImageOffset;

constexpr std::uint16_t kPspTopOfMemory = 0x02;
constexpr std::uint16_t kPspCommandTail = 0x80;
constexpr std::size_t kCommandTailMax = 126;
constexpr std::uint8_t kInt20[] = {0xcd, 0x20};

// The compiled code is 32-bit code; its start-up must clear what it needs.
// A DOS on a 386 may leave anything in the upper halves, so they are not
// left at 0 here either.
constexpr std::uint32_t kUpperHalfGarbage = 0xa5a50000;

// The longest stretch of LPTPAD.COM without a key test, from start to the
// live test on a four-port survey, is about 50,000 instructions, and
// one pass of the live test a few thousand.  Two hundred times that is
// still only a fraction of a second of emulation, so a hang shows at once
// while a slower build of the program stays far inside it.
constexpr std::uint64_t kMaxInstructionsWithoutKeyTest = 10'000'000;

constexpr std::uint8_t kOperandSizePrefix = 0x66;
constexpr std::uint8_t kPushfOpcode = 0x9c;
constexpr std::uint16_t kFlagsHighNibble = 0xf000; // IOPL, NT and bit 15
constexpr std::uint32_t kCarryFlag = 0x0001;

// What DOS reports for the console (a character device that is standard
// input and output) and for a file just created on a fixed drive C, such
// as LPTPAD 1 > REPORT.TXT makes: its bit 6, "not written yet", is set,
// so only bit 7 tells a device.
constexpr std::uint16_t kDeviceInfoConsole = 0x80d3;
constexpr std::uint16_t kDeviceInfoFile = 0x0842;
constexpr std::uint16_t kDosErrorAccessDenied = 5;
constexpr std::uint16_t kDosErrorInvalidHandle = 6;

// The BIOS timer's tick count at 0040:006C: 65536 periods of the
// 1,193,182 Hz system timer a tick, a day's worth of ticks and back to 0.
constexpr std::uint32_t kBiosTimerCount = 0x46c;
constexpr std::uint64_t kTimerHz = 1193182;
constexpr std::uint64_t kPeriodsPerTick = 65536;
constexpr std::uint32_t kTicksPerDay = 0x1800b0;

// Channel 0 of the 8254 and its command port; the read-back command that
// latches channel 0's status and count, and the status of mode 3 with the
// count written low byte then high byte.
constexpr std::uint16_t kTimerChannel0 = 0x40;
constexpr std::uint16_t kTimerCommand = 0x43;
constexpr std::uint8_t kReadBackChannel0 = 0xc2;
constexpr std::uint8_t kTimerMode3Status = 0x36;
constexpr std::uint8_t kTimerOut = 0x80;
enum class Cpu { k8086, k286, k386 };

struct Run {
    uc_engine* uc = nullptr;
    PortBackend backend{};
    bool stdout_device = false;
    Cpu cpu = Cpu::k386;
    std::uint64_t start_ticks = 0; // the timer count at the scenario's start
    std::uint32_t image_begin = 0; // linear addresses of the loaded image
    std::uint32_t image_end = 0;
    std::uint64_t address = 0; // of the instruction running now
    std::uint64_t since_key_test = 0;
    bool pushf_ran = false;
    // What the read-back command latched, read out a byte at a time.
    std::uint8_t timer_latch[3] = {0, 0, 0};
    int timer_latch_next = sizeof timer_latch;
    bool ended = false;
    int exit_code = 0;
    std::string fault;
};

Run g;

std::uint16_t Reg16(int reg)
{
    std::uint16_t v = 0;
    uc_reg_read(g.uc, reg, &v);
    return v;
}

void SetReg16(int reg, std::uint16_t v)
{
    uc_reg_write(g.uc, reg, &v);
}

std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset)
{
    return static_cast<std::uint32_t>(segment) * 16 + offset;
}

// The address of the instruction running now, as CS:IP.
std::string Where()
{
    const std::uint16_t cs = Reg16(UC_X86_REG_CS);
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", cs,
                  static_cast<unsigned>(g.address - static_cast<std::uint64_t>(cs) * 16) & 0xffff);
    return text;
}

// Only the first fault counts: the instructions after it are not the
// program's behaviour any more.
void Fault(const std::string& what)
{
    if (g.fault.empty())
        g.fault = "dosrun: " + what + " at " + Where();
    uc_emu_stop(g.uc);
}

std::string Hex(unsigned v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, v);
    return text;
}

void SetCarry(bool on)
{
    std::uint32_t flags = 0;
    uc_reg_read(g.uc, UC_X86_REG_EFLAGS, &flags);
    flags = on ? flags | kCarryFlag : flags & ~kCarryFlag;
    uc_reg_write(g.uc, UC_X86_REG_EFLAGS, &flags);
}

// An 8086 or 8088 keeps FLAGS bits 12-15 set; a 286 in real mode keeps
// them clear; only a 386 or later lets a program change them.  Unicorn
// behaves as the latter, so for the others the pushed copy is mended.
void MendPushedFlags()
{
    const std::uint32_t at = Linear(Reg16(UC_X86_REG_SS), Reg16(UC_X86_REG_SP));
    std::uint16_t flags = 0;
    uc_mem_read(g.uc, at, &flags, sizeof flags);
    flags = g.cpu == Cpu::k8086 ? static_cast<std::uint16_t>(flags | kFlagsHighNibble)
                                : static_cast<std::uint16_t>(flags & ~kFlagsHighNibble);
    uc_mem_write(g.uc, at, &flags, sizeof flags);
}

bool IsPushf(std::uint64_t address, std::uint32_t size)
{
    std::uint8_t code[2] = {0, 0};
    const std::uint32_t n = size < sizeof code ? size : sizeof code;
    if (uc_mem_read(g.uc, address, code, n) != UC_ERR_OK)
        return false;
    return code[0] == kPushfOpcode ||
           (n == 2 && code[0] == kOperandSizePrefix && code[1] == kPushfOpcode);
}

void OnInstruction(uc_engine*, std::uint64_t address, std::uint32_t size, void*)
{
    if (g.pushf_ran) {
        MendPushedFlags();
        g.pushf_ran = false;
    }
    g.address = address;
    if (address < g.image_begin || address >= g.image_end) {
        Fault("jump outside the program's image");
        return;
    }
    if (++g.since_key_test > kMaxInstructionsWithoutKeyTest) {
        Fault("more than " + std::to_string(kMaxInstructionsWithoutKeyTest) +
              " instructions without a key test");
        return;
    }
    if (g.cpu != Cpu::k386 && IsPushf(address, size))
        g.pushf_ran = true;
}

void WriteTimerCount();

// Periods of the system timer since midnight of the run's first day.
std::uint64_t TimerPeriods()
{
    return g.start_ticks * kPeriodsPerTick + SimElapsedUs() * kTimerHz / 1000000;
}

bool IsTimerPort(std::uint16_t addr)
{
    return addr == kTimerChannel0 || addr == kTimerCommand;
}

// In mode 3 the count runs down by two from 65536 through its range twice
// a tick, OUT high for the first half: the tick begins as OUT rises.
void LatchTimer()
{
    const auto into_tick = static_cast<std::uint32_t>(TimerPeriods() % kPeriodsPerTick);
    const std::uint32_t half = static_cast<std::uint32_t>(kPeriodsPerTick / 2);
    const bool out = into_tick < half;
    const auto count = static_cast<std::uint16_t>(kPeriodsPerTick - 2 * (into_tick % half));
    g.timer_latch[0] = static_cast<std::uint8_t>(kTimerMode3Status | (out ? kTimerOut : 0));
    g.timer_latch[1] = static_cast<std::uint8_t>(count);
    g.timer_latch[2] = static_cast<std::uint8_t>(count >> 8);
    g.timer_latch_next = 0;
}

std::uint32_t TimerIn(std::uint16_t addr, int size)
{
    if (addr != kTimerChannel0 || size != 1 ||
        g.timer_latch_next >= static_cast<int>(sizeof g.timer_latch)) {
        Fault(std::to_string(size * 8) + "-bit IN from port " + Hex(addr, 4) +
              ", not after the timer's read-back command,");
        return 0xffffffff;
    }
    return g.timer_latch[g.timer_latch_next++];
}

void TimerOut(std::uint16_t addr, std::uint32_t value)
{
    if (addr != kTimerCommand || value != kReadBackChannel0) {
        Fault("OUT " + Hex(value, 2) + " to port " + Hex(addr, 4) +
              ", not the timer's read-back of channel 0,");
        return;
    }
    WriteTimerCount();
    LatchTimer();
}

// The BIOS's timer interrupt, as far as the program can tell, is served at
// once: the count in memory is brought up to date at every access of a
// port and at every key test, so a clock that moves only with them never
// shows a count behind its timer.
std::uint32_t OnIn(uc_engine*, std::uint32_t port, int size, void*)
{
    const auto addr = static_cast<std::uint16_t>(port);
    if (IsTimerPort(addr))
        return TimerIn(addr, size);
    std::uint32_t value = 0xffffffff;
    switch (size) {
    case 1:
        value = g.backend.in_byte(addr);
        break;
    case 2:
        value = g.backend.in_word(addr);
        break;
    default:
        Fault(std::to_string(size * 8) + "-bit IN from port " + Hex(addr, 4));
        return value;
    }
    WriteTimerCount();
    return value;
}

void OnOut(uc_engine*, std::uint32_t port, int size, std::uint32_t value, void*)
{
    const auto addr = static_cast<std::uint16_t>(port);
    if (size != 1) {
        Fault(std::to_string(size * 8) + "-bit OUT to port " + Hex(addr, 4));
        return;
    }
    if (IsTimerPort(addr)) {
        TimerOut(addr, value);
        return;
    }
    g.backend.out_byte(addr, static_cast<std::uint8_t>(value));
    WriteTimerCount();
}

// The simulated PC traces a table lookup when its own GetLptBase runs; here
// the program reads the table itself, so the simulated PC is asked for the
// same slot at the moment the program reads it, which writes the same line
// in the same place.  What the program makes of the word it read shows in
// its output and its port accesses.
void OnBiosTableRead(uc_engine*, uc_mem_type, std::uint64_t address, int, std::int64_t, void*)
{
    const std::uint64_t offset = address - kBiosLptTable;
    if (offset % 2 == 0)
        (void)g.backend.get_lpt_base(static_cast<std::int16_t>(offset / 2 + 1));
}

// AH=40h: write CX bytes from DS:DX to handle BX.  Handle 1 goes to
// standard output byte for byte: line ends are the program's own business.
void DosWrite()
{
    const std::uint16_t handle = Reg16(UC_X86_REG_BX);
    if (handle != 1 && handle != 2) {
        Fault("int 21h AH=40h to handle " + std::to_string(handle));
        return;
    }
    const std::uint16_t count = Reg16(UC_X86_REG_CX);
    std::vector<char> data(count);
    const std::uint32_t from = Linear(Reg16(UC_X86_REG_DS), Reg16(UC_X86_REG_DX));
    if (uc_mem_read(g.uc, from, data.data(), count) != UC_ERR_OK) {
        Fault("int 21h AH=40h from outside memory");
        return;
    }
    std::size_t done = 0;
    int err = 0;
    while (done < count && err == 0) {
        const ssize_t w = write(handle, data.data() + done, count - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w > 0)
            done += static_cast<std::size_t>(w);
        else
            err = w < 0 ? errno : EIO;
    }
    // A file on a full disk takes what fits and says so only by the count,
    // as DOS does; anything else, and any device, is an error return.
    const bool file = handle == 1 && !g.stdout_device;
    if (done == count || (file && err == ENOSPC)) {
        SetReg16(UC_X86_REG_AX, static_cast<std::uint16_t>(done));
        SetCarry(false);
        return;
    }
    SetReg16(UC_X86_REG_AX, err == EBADF ? kDosErrorInvalidHandle : kDosErrorAccessDenied);
    SetCarry(true);
}

// AX=4400h: device information of handle BX in DX.
void DosDeviceInfo()
{
    const std::uint16_t handle = Reg16(UC_X86_REG_BX);
    if (handle != 1) {
        Fault("int 21h AX=4400h on handle " + std::to_string(handle));
        return;
    }
    SetReg16(UC_X86_REG_DX, g.stdout_device ? kDeviceInfoConsole : kDeviceInfoFile);
    SetCarry(false);
}

// AH=0Bh: AL=FFh while a key waits.  A key test also shows the program is
// not hung.  The simulated PC's joystick moves only at key tests.
void DosInputStatus()
{
    g.since_key_test = 0;
    const std::uint16_t ax = Reg16(UC_X86_REG_AX);
    const KeyAnswer answer = g.backend.key_test ? g.backend.key_test() : kAskKeyboard;
    WriteTimerCount();
    const bool waiting = answer == kAskKeyboard ? StdinKeyWaiting() : answer == kKeyWaiting;
    const std::uint16_t al = waiting ? 0xff : 0x00;
    SetReg16(UC_X86_REG_AX, static_cast<std::uint16_t>((ax & 0xff00) | al));
}

void Dos()
{
    const std::uint16_t ax = Reg16(UC_X86_REG_AX);
    switch (ax >> 8) {
    case 0x0b:
        DosInputStatus();
        return;
    case 0x40:
        DosWrite();
        return;
    case 0x44:
        if (ax == 0x4400) {
            DosDeviceInfo();
            return;
        }
        break;
    case 0x4c:
        g.ended = true;
        g.exit_code = ax & 0xff;
        uc_emu_stop(g.uc);
        return;
    default:
        break;
    }
    Fault("int 21h AX=" + Hex(ax, 4) + ", a DOS function not provided,");
}

void OnInterrupt(uc_engine*, std::uint32_t intno, void*)
{
    if (intno == 0x21)
        Dos();
    else
        Fault("interrupt " + Hex(intno, 2) + ", not provided,");
}

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "dosrun: %s\n", message.c_str());
    std::exit(kExitFault);
}

bool Check(uc_err err, const char* what)
{
    if (err != UC_ERR_OK)
        Fail(std::string(what) + ": " + uc_strerror(err));
    return true;
}

bool ParseNumber(const char* text, unsigned long max, unsigned long* out)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v > max)
        return false;
    *out = v;
    return true;
}

struct Options {
    bool stdout_device = false;
    Cpu cpu = Cpu::k386;
    bool paragraphs_given = false;
    unsigned long paragraphs = 0;
    std::uint64_t start_ticks = 0;
};

// "HH:MM:SS" as the timer count the BIOS shows at that time of day.  Each
// field is exactly two digits: scanf's numbers would also take a blank, a
// sign or a single digit.
bool ParseTimeOfDay(const char* text, std::uint64_t* ticks)
{
    constexpr char kShape[] = "dd:dd:dd";
    for (std::size_t i = 0; i < sizeof kShape; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i])
            return false;
    }
    const auto field = [text](int at) {
        return static_cast<unsigned>((text[at] - '0') * 10 + (text[at + 1] - '0'));
    };
    const unsigned h = field(0), m = field(3), s = field(6);
    if (h > 23 || m > 59 || s > 59)
        return false;
    *ticks = (h * 3600ull + m * 60ull + s) * kTimerHz / kPeriodsPerTick;
    return true;
}

Options ReadOptions()
{
    Options o;
    struct stat st;
    o.stdout_device = fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode);
    if (const char* s = std::getenv("DOSRUN_STDOUT")) {
        if (std::strcmp(s, "device") == 0)
            o.stdout_device = true;
        else if (std::strcmp(s, "file") == 0)
            o.stdout_device = false;
        else
            Fail(std::string("DOSRUN_STDOUT must be device or file, not ") + Quote(s));
    }
    if (const char* s = std::getenv("DOSRUN_CPU")) {
        if (std::strcmp(s, "8086") == 0)
            o.cpu = Cpu::k8086;
        else if (std::strcmp(s, "286") == 0)
            o.cpu = Cpu::k286;
        else if (std::strcmp(s, "386") != 0)
            Fail(std::string("DOSRUN_CPU must be 8086, 286 or 386, not ") + Quote(s));
    }
    if (const char* s = std::getenv("DOSRUN_PARAGRAPHS")) {
        if (!ParseNumber(s, 0xffff, &o.paragraphs))
            Fail("DOSRUN_PARAGRAPHS must be a number of paragraphs up to 0xffff, not " + Quote(s));
        o.paragraphs_given = true;
    }
    if (const char* s = std::getenv("DOSRUN_TIME")) {
        if (!ParseTimeOfDay(s, &o.start_ticks))
            Fail("DOSRUN_TIME must be a time of day, HH:MM:SS, not " + Quote(s));
    }
    return o;
}

// Only a regular file that can be a .COM program is read, and its size is
// known before the first byte: a directory, a device or a file the size of
// a disk is refused at once, as DOS refuses it.
std::vector<std::uint8_t> ReadImage(const char* path)
{
    const std::string name = Quote(path, kShownNameMax);
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open " + name + ": " + std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0)
        Fail("cannot open " + name + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        Fail(name + " is not a regular file");
    auto too_big = [&](std::uint64_t size) {
        Fail(name + " is not a .COM program (" + std::to_string(size) + " bytes; 1 to " +
             std::to_string(kMaxImageSize) + " fit)");
    };
    if (st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > kMaxImageSize)
        too_big(static_cast<std::uint64_t>(st.st_size));
    // The file may grow while it is read: one byte past the limit is
    // enough to know it no longer fits.
    std::vector<std::uint8_t> image(kMaxImageSize + 1);
    std::size_t got = 0;
    while (got < image.size()) {
        const ssize_t n = read(fd, image.data() + got, image.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("cannot read " + name + ": " + std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got == 0 || got > kMaxImageSize)
        too_big(got);
    image.resize(got);
    return image;
}

// As the command interpreter hands it over: the arguments joined by single
// blanks, cut at 126 bytes, then a carriage return.
std::string CommandTail(int argc, char** argv)
{
    std::string tail;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            tail += ' ';
        tail += argv[i];
    }
    if (tail.size() > kCommandTailMax)
        tail.resize(kCommandTailMax);
    return tail;
}

void WriteMemory(std::uint32_t at, const void* data, std::size_t size)
{
    Check(uc_mem_write(g.uc, at, data, size), "writing the emulated memory");
}

void WriteWord(std::uint32_t at, std::uint16_t v)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    WriteMemory(at, bytes, sizeof bytes);
}

// The count as the BIOS's timer interrupt would have raised it since the
// scenario began, at the time of day DOSRUN_TIME gave.
void WriteTimerCount()
{
    const std::uint64_t ticks = TimerPeriods() / kPeriodsPerTick;
    const auto count = static_cast<std::uint32_t>(ticks % kTicksPerDay);
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
        static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
    WriteMemory(kBiosTimerCount, bytes, sizeof bytes);
}

void FillBiosData()
{
    std::uint16_t lpt[4];
    std::uint16_t base_kib = 0;
    SimBiosData(lpt, &base_kib);
    for (int i = 0; i < 4; ++i)
        WriteWord(kBiosLptTable + 2 * static_cast<std::uint32_t>(i), lpt[i]);
    WriteWord(kBiosBaseMemoryKiB, base_kib);
    WriteTimerCount();
}

void BuildPsp(const Options& o, const std::string& tail)
{
    std::uint16_t base_kib = 0;
    std::uint16_t lpt[4];
    SimBiosData(lpt, &base_kib);
    const std::uint32_t top = o.paragraphs_given ? kProgramSegment + o.paragraphs
                                                 : static_cast<std::uint32_t>(base_kib) * 64;
    const std::uint32_t psp = Linear(kProgramSegment, 0);
    WriteMemory(psp, kInt20, sizeof kInt20);
    WriteWord(psp + kPspTopOfMemory, static_cast<std::uint16_t>(top > 0xffff ? 0xffff : top));
    std::vector<std::uint8_t> t;
    t.push_back(static_cast<std::uint8_t>(tail.size()));
    t.insert(t.end(), tail.begin(), tail.end());
    t.push_back('\r');
    WriteMemory(psp + kPspCommandTail, t.data(), t.size());
}

// As DOS starts a .COM program: every segment register on the prefix, the
// stack at the top of the segment with a 0 word on it.
void SetStartRegisters()
{
    const int segments[] = {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS};
    for (int reg : segments)
        SetReg16(reg, kProgramSegment);
    SetReg16(UC_X86_REG_FS, 0);
    SetReg16(UC_X86_REG_GS, 0);
    const int general[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                           UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP};
    for (int reg : general)
        uc_reg_write(g.uc, reg, &kUpperHalfGarbage);
    SetReg16(UC_X86_REG_SP, kInitialSp);
    WriteWord(Linear(kProgramSegment, kInitialSp), 0);
}

void AddHooks()
{
    uc_hook h;
    Check(
        uc_hook_add(g.uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(OnInstruction), nullptr, 1, 0),
        "adding the instruction hook");
    Check(uc_hook_add(g.uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt), nullptr, 1, 0),
          "adding the interrupt hook");
    Check(uc_hook_add(g.uc, &h, UC_HOOK_INSN, reinterpret_cast<void*>(OnIn), nullptr, 1, 0,
                      UC_X86_INS_IN),
          "adding the IN hook");
    Check(uc_hook_add(g.uc, &h, UC_HOOK_INSN, reinterpret_cast<void*>(OnOut), nullptr, 1, 0,
                      UC_X86_INS_OUT),
          "adding the OUT hook");
    Check(uc_hook_add(g.uc, &h, UC_HOOK_MEM_READ, reinterpret_cast<void*>(OnBiosTableRead), nullptr,
                      kBiosLptTable, kBiosLptTable + 7),
          "adding the BIOS table hook");
}

// Why uc_emu_start came back when no fault was recorded and the program
// did not exit.
std::string Stopped(uc_err err)
{
    if (err == UC_ERR_INSN_INVALID)
        return "dosrun: an instruction the emulator cannot run at " + Where();
    if (err != UC_ERR_OK)
        return std::string("dosrun: ") + uc_strerror(err) + " at " + Where();
    return "dosrun: the program stopped without int 21h AH=4Ch at " + Where();
}

} // namespace

int main(int argc, char** argv)
{
    // As lptpad does: a closed standard output is opened read-only on
    // /dev/null, so that the program's writes to it fail, rather than
    // going to whatever file takes its number next.
    OpenStandardDescriptors();
    if (argc < 2)
        Fail("usage: dosrun PROGRAM.COM [ARGUMENT...]");
    const Options options = ReadOptions();
    const char* sim = std::getenv("LPTPAD_SIM");
    if (!sim || !*sim)
        Fail("LPTPAD_SIM must name the simulated PC: demo or a scenario file");
    // The trace is opened, and so emptied, only once the program and the
    // scenario have been accepted.
    const std::vector<std::uint8_t> image = ReadImage(argv[1]);
    std::string error;
    if (!OpenSimulatedPc(sim, std::getenv("LPTPAD_SIM_TRACE"), &g.backend, &error)) {
        std::fprintf(stderr, "lptpad: %s\n", error.c_str());
        return 1;
    }
    g.stdout_device = options.stdout_device;
    g.cpu = options.cpu;
    g.start_ticks = options.start_ticks;
    // The key test is lptpad's, which takes the terminal at its first call;
    // every way out of the runner gives it back, as lptpad's exit work does.
    if (std::atexit(RestoreKeyboard) != 0)
        Fail("the C library has no room for the work to be done at exit");

    Check(uc_open(UC_ARCH_X86, UC_MODE_16, &g.uc), "starting the emulator");
    Check(uc_mem_map(g.uc, 0, kMemorySize, UC_PROT_ALL), "mapping memory");
    FillBiosData();
    BuildPsp(options, CommandTail(argc - 2, argv + 2));
    g.image_begin = Linear(kProgramSegment, kImageOffset);
    g.image_end = g.image_begin + static_cast<std::uint32_t>(image.size());
    WriteMemory(g.image_begin, image.data(), image.size());
    SetStartRegisters();
    AddHooks();

    // Beyond anything real mode can address, so only the program's exit or
    // a fault ends the run.
    constexpr std::uint64_t kNever = 0x200000;
    const uc_err err = uc_emu_start(g.uc, g.image_begin, kNever, 0, 0);
    std::string message = g.fault;
    if (message.empty() && !g.ended)
        message = Stopped(err);
    uc_close(g.uc);
    if (!message.empty()) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return kExitFault;
    }
    if (g.backend.finish && !g.backend.finish(&error)) {
        std::fprintf(stderr, "lptpad: %s\n", error.c_str());
        return 1;
    }
    return g.exit_code;
}
