// dosrun: runs a DOS .COM program's own machine code on the Unicorn CPU
// emulator, with its port accesses going to the simulated PC, so that the
// 16-bit build meets the same scenarios as the host build.
//
//   LPTPAD_SIM=demo|FILE [LPTPAD_SIM_TRACE=FILE] dosrun PROGRAM.COM [ARGUMENT...]
//
// Only the DOS services that platform/dos uses are there, and the file
// functions of a program that writes a file (below).  Anything else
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
// DOSRUN_DISK_FREE=N          the bytes free on drive C: a write that would
//                             make the program's files longer than that
//                             takes what fits and returns its short count,
//                             as on a full disk; a file cut shorter gives
//                             its bytes back (default: what the host's
//                             disk takes)
//
// Drive C, the only drive, is dosrun's current folder, and its root is
// DOS's current folder there.  Create, open, write and close work on the
// files below it, with DOS's 8.3 names: upper case on the host when
// created, matched whatever their case (the first in byte order of several
// names that differ only in case, which is the upper-case one when it is
// there), '\' or '/' between folders, "." and ".." as DOS takes them.  A
// name DOS would not take, ".." above the root, another drive, or a folder
// or a host link, pipe or device on the way is DOS's error, so nothing is
// ever read or written outside the current folder.  NUL, with any
// extension and in any folder, is the device that takes every write and
// keeps nothing; DOS's other devices (CON, PRN, AUX, CLOCK$, LPT1-4,
// COM1-4) are not there, and opening one ends the run.
//
// The system timer's channel 0 (ports 40h and 43h) runs as the BIOS sets
// it, mode 3 with a reload of 65536, on the simulated PC's clock, and the
// BIOS count at 0040:006C follows it.  Only its read-back command is
// served; its accesses stay out of the trace, which holds the printer
// ports' alone, as the host build makes them.
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend/backend.h"
#include "formatting/quote.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/startup.h"
#include "portio/bios_table.h"
#include "sim/sim.h"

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
// so only bit 7 tells a device.  The NUL device has bit 2 for itself.
constexpr std::uint16_t kDeviceInfoConsole = 0x80d3;
constexpr std::uint16_t kDeviceInfoFile = 0x0842;
constexpr std::uint16_t kFileNotWritten = 0x0040;
constexpr std::uint16_t kDeviceInfoNul = 0x8084;
constexpr std::uint16_t kDosErrorFileNotFound = 2;
constexpr std::uint16_t kDosErrorPathNotFound = 3;
constexpr std::uint16_t kDosErrorTooManyOpenFiles = 4;
constexpr std::uint16_t kDosErrorAccessDenied = 5;
constexpr std::uint16_t kDosErrorInvalidHandle = 6;
constexpr std::uint16_t kDosErrorInvalidAccessCode = 0x0c;

// DOS opens handles 0 to 4 for its standard devices and gives a program
// twenty in all.
constexpr std::uint16_t kFirstFileHandle = 5;
constexpr std::uint16_t kHandleCount = 20;
// The archive bit is the only attribute served: the host has no hidden or
// system files, and a read-only file's permissions do not bind root.
constexpr std::uint16_t kAttributeArchive = 0x20;
// Access modes 0 to 2 in bits 0 to 3 of AL; the bits above share a file
// with other programs, of which there are none.
constexpr std::uint8_t kAccessModeMask = 0x0f;
constexpr std::uint8_t kAccessReadWrite = 2;
// DOS copies a name into a buffer of 128 bytes, its 0 included: a longer
// one is no path it can find.
constexpr std::size_t kNameBytesMax = 128;
constexpr std::size_t kBaseNameMax = 8;
constexpr std::size_t kExtensionMax = 3;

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

struct OpenFile {
    bool open = false;
    bool nul = false; // the NUL device: no host file at all
    int fd = -1;
    bool can_write = false;
    bool written = false;
};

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
    OpenFile files[kHandleCount];
    bool disk_free_given = false;
    std::uint64_t disk_free = 0;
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

void DosError(std::uint16_t code)
{
    SetReg16(UC_X86_REG_AX, code);
    SetCarry(true);
}

void DosDone(std::uint16_t ax)
{
    SetReg16(UC_X86_REG_AX, ax);
    SetCarry(false);
}

// An open file or device of the program's, or nullptr for a handle that
// is none.
OpenFile* FileOfHandle(std::uint16_t handle)
{
    if (handle < kFirstFileHandle || handle >= kHandleCount || !g.files[handle].open)
        return nullptr;
    return &g.files[handle];
}

// Bytes written until all are, or until the host refuses the rest: *err
// is then its reason.
std::size_t WriteAll(int fd, const char* data, std::size_t count, int* err)
{
    std::size_t done = 0;
    *err = 0;
    while (done < count && *err == 0) {
        const ssize_t w = write(fd, data + done, count - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w > 0)
            done += static_cast<std::size_t>(w);
        else
            *err = w < 0 ? errno : EIO;
    }
    return done;
}

// Handle 1 goes to standard output byte for byte: line ends are the
// program's own business.
void WriteStandard(std::uint16_t handle, const std::vector<char>& data)
{
    int err = 0;
    const std::size_t done = WriteAll(handle, data.data(), data.size(), &err);
    // A file on a full disk takes what fits and says so only by the count,
    // as DOS does; anything else, and any device, is an error return.
    const bool file = handle == 1 && !g.stdout_device;
    if (done == data.size() || (file && err == ENOSPC)) {
        DosDone(static_cast<std::uint16_t>(done));
        return;
    }
    DosError(err == EBADF ? kDosErrorInvalidHandle : kDosErrorAccessDenied);
}

void GiveDiskSpaceBack(std::uint64_t bytes)
{
    if (g.disk_free_given)
        g.disk_free += bytes;
}

// A write of 0 bytes, as DOS takes it: the file ends at its position.
void CutFile(OpenFile& f)
{
    struct stat st;
    const off_t at = lseek(f.fd, 0, SEEK_CUR);
    if (at < 0 || fstat(f.fd, &st) != 0 || ftruncate(f.fd, at) != 0) {
        DosError(kDosErrorAccessDenied);
        return;
    }
    if (st.st_size > at)
        GiveDiskSpaceBack(static_cast<std::uint64_t>(st.st_size - at));
    f.written = true;
    DosDone(0);
}

void WriteFile(OpenFile& f, const std::vector<char>& data)
{
    if (!f.can_write) {
        DosError(kDosErrorAccessDenied);
        return;
    }
    if (f.nul) {
        f.written = true;
        DosDone(static_cast<std::uint16_t>(data.size()));
        return;
    }
    if (data.empty()) {
        CutFile(f);
        return;
    }
    struct stat st;
    const off_t at = lseek(f.fd, 0, SEEK_CUR);
    if (at < 0 || fstat(f.fd, &st) != 0) {
        DosError(kDosErrorAccessDenied);
        return;
    }
    const auto old_end = static_cast<std::uint64_t>(st.st_size);
    const auto from = static_cast<std::uint64_t>(at);
    const auto growth = [&](std::uint64_t count) {
        return from + count > old_end ? from + count - old_end : 0;
    };
    std::size_t room = data.size();
    if (g.disk_free_given && growth(room) > g.disk_free)
        room -= static_cast<std::size_t>(std::min<std::uint64_t>(room, growth(room) - g.disk_free));
    int err = 0;
    const std::size_t done = WriteAll(f.fd, data.data(), room, &err);
    if (g.disk_free_given)
        g.disk_free -= growth(done);
    // The disk full, the host's or the one DOSRUN_DISK_FREE makes, is a
    // short count, as DOS gives it.
    if (done == room || err == ENOSPC) {
        f.written = true;
        DosDone(static_cast<std::uint16_t>(done));
        return;
    }
    DosError(kDosErrorAccessDenied);
}

// AH=40h: write CX bytes from DS:DX to handle BX.
void DosWrite()
{
    const std::uint16_t handle = Reg16(UC_X86_REG_BX);
    if (handle < kFirstFileHandle && handle != 1 && handle != 2) {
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
    if (handle < kFirstFileHandle) {
        WriteStandard(handle, data);
        return;
    }
    OpenFile* f = FileOfHandle(handle);
    if (!f) {
        DosError(kDosErrorInvalidHandle);
        return;
    }
    WriteFile(*f, data);
}

// AX=4400h: device information of handle BX in DX.
void DosDeviceInfo()
{
    const std::uint16_t handle = Reg16(UC_X86_REG_BX);
    if (handle == 1) {
        SetReg16(UC_X86_REG_DX, g.stdout_device ? kDeviceInfoConsole : kDeviceInfoFile);
        SetCarry(false);
        return;
    }
    if (handle < kFirstFileHandle) {
        Fault("int 21h AX=4400h on handle " + std::to_string(handle));
        return;
    }
    const OpenFile* f = FileOfHandle(handle);
    if (!f) {
        DosError(kDosErrorInvalidHandle);
        return;
    }
    std::uint16_t info = kDeviceInfoNul;
    if (!f->nul)
        info = f->written ? static_cast<std::uint16_t>(kDeviceInfoFile & ~kFileNotWritten)
                          : kDeviceInfoFile;
    SetReg16(UC_X86_REG_DX, info);
    SetCarry(false);
}

// AH=3Eh: close handle BX.  DOS's standard devices stay open: a program
// that closes one does what dosrun does not show.
void DosClose()
{
    const std::uint16_t handle = Reg16(UC_X86_REG_BX);
    if (handle < kFirstFileHandle) {
        Fault("int 21h AH=3Eh on handle " + std::to_string(handle));
        return;
    }
    OpenFile* f = FileOfHandle(handle);
    if (!f) {
        DosError(kDosErrorInvalidHandle);
        return;
    }
    const int fd = f->fd;
    *f = OpenFile{};
    if (fd >= 0 && close(fd) != 0) {
        Fault("int 21h AH=3Eh on handle " + std::to_string(handle) + ", which the host failed (" +
              std::strerror(errno) + "),");
        return;
    }
    SetCarry(false);
}

class HostFd {
public:
    explicit HostFd(int fd = -1) : fd_(fd) {}
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
    ~HostFd()
    {
        Reset(-1);
    }
    void Reset(int fd)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int get() const
    {
        return fd_;
    }

private:
    int fd_;
};

std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Letters, digits, the marks DOS allows and every byte above 7Fh, which
// a code page gives a letter to and which is left as it is.
bool IsNameCharacter(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
           (b >= '0' && b <= '9') || (b != 0 && std::strchr("!#$%&'()-@^_`{}~", b) != nullptr);
}

// One part of a path as DOS keeps it: at most 8 characters, a dot and at
// most 3 more, in upper case, without a dot that nothing follows; "" when
// it is not a name DOS takes.
std::string DosName(const std::string& part)
{
    const std::size_t dot = part.find('.');
    const std::string base = part.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : part.substr(dot + 1);
    if (base.empty() || base.size() > kBaseNameMax || extension.size() > kExtensionMax)
        return "";
    for (char c : base + extension) {
        if (!IsNameCharacter(c))
            return "";
    }
    return Upper(base) + (extension.empty() ? "" : "." + Upper(extension));
}

constexpr char kNulDevice[] = "NUL";

// The character device that DOS takes dos_name for, whatever its extension
// and its folder, or "".
std::string DeviceOfName(const std::string& dos_name)
{
    static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  kNulDevice, "CLOCK$",
                                           "LPT1", "LPT2", "LPT3", "LPT4",     "COM1",
                                           "COM2", "COM3", "COM4"};
    const std::string base = dos_name.substr(0, dos_name.find('.'));
    for (const char* device : kDevices) {
        if (base == device)
            return base;
    }
    return "";
}

// The entry of folder that DOS would take for dos_name, or "".
std::string FindEntry(int folder, const std::string& dos_name)
{
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return "";
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return "";
    }
    std::string found;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (Upper(name) == dos_name && (found.empty() || name < found))
            found = name;
    }
    closedir(dir);
    return found;
}

// A name at DS:DX taken apart: the folder it is in, open, and its last
// part as DOS keeps it, with the host's entry that is that file or "".
struct DosPath {
    HostFd folder;
    std::string name;
    std::string entry;
};

// 0, or DOS's error code for a name it cannot find or will not take.
std::uint16_t FindPath(const std::string& text, DosPath* path)
{
    std::string rest = text;
    if (rest.size() >= 2 && rest[1] == ':') {
        // DOS cannot find a path on a drive that is not there.
        if (Upper(rest.substr(0, 1)) != "C")
            return kDosErrorPathNotFound;
        rest.erase(0, 2);
    }
    std::vector<std::string> parts(1);
    for (char c : rest) {
        if (c == '\\' || c == '/')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    // The root and the current folder are the same.
    if (parts.size() > 1 && parts.front().empty())
        parts.erase(parts.begin());
    std::vector<std::string> folders;
    bool names_a_folder = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (parts[i] == "." || parts[i] == "..") {
            if (parts[i] == "..") {
                if (folders.empty())
                    return kDosErrorPathNotFound;
                folders.pop_back();
            }
            names_a_folder = last;
            continue;
        }
        const std::string name = DosName(parts[i]);
        if (name.empty())
            return kDosErrorPathNotFound;
        if (last)
            path->name = name;
        else
            folders.push_back(name);
    }
    path->folder.Reset(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (path->folder.get() < 0)
        return kDosErrorPathNotFound;
    // A host link is not followed, so that no path leads out of the
    // current folder.
    for (const std::string& name : folders) {
        const std::string entry = FindEntry(path->folder.get(), name);
        const int next = entry.empty() ? -1
                                       : openat(path->folder.get(), entry.c_str(),
                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        path->folder.Reset(next);
        if (next < 0)
            return kDosErrorPathNotFound;
    }
    if (names_a_folder)
        return kDosErrorAccessDenied;
    if (DeviceOfName(path->name).empty())
        path->entry = FindEntry(path->folder.get(), path->name);
    return 0;
}

std::uint16_t HostOpenError(int err)
{
    if (err == EMFILE || err == ENFILE)
        return kDosErrorTooManyOpenFiles;
    return err == ENOENT ? kDosErrorFileNotFound : kDosErrorAccessDenied;
}

// Only a regular file is a DOS file: a folder is refused as DOS refuses
// one, and the host's links, pipes and devices are no files of DOS's.
std::uint16_t OpenHostFile(const DosPath& path, bool create, std::uint8_t access, int* fd)
{
    static const int kAccessFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    const int flags = kAccessFlags[access] | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int folder = path.folder.get();
    if (path.entry.empty()) {
        if (!create)
            return kDosErrorFileNotFound;
        *fd = openat(folder, path.name.c_str(), flags | O_CREAT | O_EXCL, 0666);
        return *fd < 0 ? HostOpenError(errno) : 0;
    }
    struct stat before;
    if (fstatat(folder, path.entry.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
        return HostOpenError(errno);
    if (!S_ISREG(before.st_mode))
        return kDosErrorAccessDenied;
    HostFd file(openat(folder, path.entry.c_str(), flags | (create ? O_TRUNC : 0)));
    struct stat now;
    if (file.get() < 0)
        return HostOpenError(errno);
    if (fstat(file.get(), &now) != 0 || !S_ISREG(now.st_mode))
        return kDosErrorAccessDenied;
    if (create)
        GiveDiskSpaceBack(static_cast<std::uint64_t>(before.st_size));
    *fd = file.Release();
    return 0;
}

// AH=3Ch and AH=3Dh: the name at DS:DX opened, created first or cut to 0
// bytes when create, on the lowest free handle.
void DosOpenName(const char* function, bool create, std::uint8_t access)
{
    const std::uint32_t at = Linear(Reg16(UC_X86_REG_DS), Reg16(UC_X86_REG_DX));
    std::string name;
    for (std::size_t i = 0;; ++i) {
        if (i == kNameBytesMax) {
            DosError(kDosErrorPathNotFound);
            return;
        }
        char c = 0;
        if (uc_mem_read(g.uc, at + i, &c, 1) != UC_ERR_OK) {
            Fault(std::string("int 21h ") + function + " with a name outside memory");
            return;
        }
        if (c == '\0')
            break;
        name += c;
    }
    DosPath path;
    if (const std::uint16_t err = FindPath(name, &path)) {
        DosError(err);
        return;
    }
    const std::string device = DeviceOfName(path.name);
    const bool nul = device == kNulDevice;
    if (!device.empty() && !nul) {
        Fault(std::string("int 21h ") + function + " on the device " + device + ", not provided,");
        return;
    }
    std::uint16_t handle = kFirstFileHandle;
    while (handle < kHandleCount && g.files[handle].open)
        ++handle;
    if (handle == kHandleCount) {
        DosError(kDosErrorTooManyOpenFiles);
        return;
    }
    OpenFile f;
    if (!nul) {
        if (const std::uint16_t err = OpenHostFile(path, create, access, &f.fd)) {
            DosError(err);
            return;
        }
    }
    f.open = true;
    f.nul = nul;
    f.can_write = access != 0;
    g.files[handle] = f;
    DosDone(handle);
}

void DosCreate()
{
    const std::uint16_t attributes = Reg16(UC_X86_REG_CX);
    if ((attributes & ~kAttributeArchive) != 0) {
        Fault("int 21h AH=3Ch with attributes " + Hex(attributes, 4) + ", not provided,");
        return;
    }
    DosOpenName("AH=3Ch", true, kAccessReadWrite);
}

void DosOpen()
{
    const auto access = static_cast<std::uint8_t>(Reg16(UC_X86_REG_AX) & kAccessModeMask);
    if (access > kAccessReadWrite) {
        DosError(kDosErrorInvalidAccessCode);
        return;
    }
    DosOpenName("AH=3Dh", false, access);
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
    case 0x3c:
        DosCreate();
        return;
    case 0x3d:
        DosOpen();
        return;
    case 0x3e:
        DosClose();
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
    bool disk_free_given = false;
    unsigned long disk_free = 0;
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
    if (const char* s = std::getenv("DOSRUN_DISK_FREE")) {
        if (!ParseNumber(s, 0xffffffff, &o.disk_free))
            Fail("DOSRUN_DISK_FREE must be a number of bytes up to 0xffffffff, not " + Quote(s));
        o.disk_free_given = true;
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
    g.disk_free_given = options.disk_free_given;
    g.disk_free = options.disk_free;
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
