#include "platform/linux/ports.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>

#include <linux/ppdev.h>

#include "formatting/hex.h"
#include "formatting/quote.h"
#include "platform/unix_pc/devmem_table.h"
#include "portio/bios_table.h"

namespace {

constexpr const char* kParportProc = "/proc/sys/dev/parport";
constexpr const char* kLockdown = "/sys/kernel/security/lockdown";

// Every text file read here is a line or two.
constexpr std::size_t kTextMax = 256;

// One remedy for EPERM (no CAP_SYS_RAWIO) and EACCES (a device node's
// mode, which cap_sys_rawio alone does not get past): setcap replaces the
// file's whole set, so a command naming one of the two would take away the
// other one given before.
constexpr const char* kSetcap = "setcap cap_sys_rawio,cap_dac_override+ep ";
constexpr const char* kLockdownRemedy =
    "start the machine with Secure Boot or kernel lockdown turned off";

struct KernelPort {
    int number; // N of parportN, which is also the minor of /dev/parportN
    std::uint16_t base;
};

std::string Registers(std::uint16_t base)
{
    return Hex(base) + "-" + Hex(base + kLptRegisters - 1);
}

bool ReadText(const LinuxSys& sys, const std::string& path, std::string* text)
{
    const int fd = sys.open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    char buf[kTextMax];
    const ssize_t n = sys.pread(fd, buf, sizeof buf, 0);
    sys.close(fd);
    if (n < 0)
        return false;
    text->assign(buf, static_cast<std::size_t>(n));
    return true;
}

// The file reads like "none [integrity] confidentiality", the mode in
// force in brackets.  Without securityfs there is no lockdown to blame.
bool LockedDown(const LinuxSys& sys, const std::string& root, std::string* mode)
{
    std::string text;
    if (!ReadText(sys, root + kLockdown, &text))
        return false;
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']', open);
    if (open == std::string::npos || close == std::string::npos)
        return false;
    *mode = text.substr(open + 1, close - open - 1);
    return !mode->empty() && *mode != "none";
}

// A path as a single shell word, so that the remedy can be
// pasted as it stands.  A path with bytes that are not printable text is
// written the way the shell reads escapes, $'...', so that the error line
// stays one line of text and still names the file.
std::string ShellWord(const std::string& word)
{
    if (!word.empty() &&
        word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789/._+-") == std::string::npos)
        return word;
    // Shown changes exactly the bytes that are not printable text.
    if (Shown(word, word.size()) != word) {
        std::string escaped;
        for (char c : word)
            escaped += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        return "$'" + Shown(escaped, escaped.size()) + "'";
    }
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool PrivilegeError(int err)
{
    return err == EPERM || err == EACCES;
}

// One line for a refused privilege.  Lockdown (any mode) shuts both
// /dev/mem and ioperm even to root, so while it is in force root or setcap
// cannot help, whatever the refusal at hand said.
std::string Refused(const LinuxSys& sys, const std::string& root, const ProgramIdentity& program,
                    const std::string& what, int err)
{
    std::string mode;
    if (LockedDown(sys, root, &mode))
        return what + ": the kernel is locked down (" + mode + ") and refuses it even to root; " +
               kLockdownRemedy;
    return what + " (" + std::strerror(err) + "): run " + program.name +
           " as root, or give it the rights once, as root: `" + kSetcap + ShellWord(program.path) +
           "`";
}

// One line for an access that failed: a refused privilege gets its
// remedy, anything else its cause.
std::string AccessFailed(const LinuxSys& sys, const std::string& root,
                         const ProgramIdentity& program, int err, const std::string& no_right,
                         const std::string& cannot)
{
    if (PrivilegeError(err))
        return Refused(sys, root, program, no_right, err);
    return cannot + ": " + std::strerror(err);
}

// *found says what the table held, for a user whose port is not there.
bool ReadBiosTable(const LinuxSys& sys, const std::string& root, const ProgramIdentity& program,
                   std::uint16_t base[], std::string* found, std::string* error)
{
    const DevMemSys mem{sys.open, sys.pread, sys.close};
    DevMemStep failed = kDevMemOpen;
    const int err = ReadDevMemTable(mem, root, base, found, &failed);
    if (err == 0)
        return true;
    if (failed == kDevMemOpen)
        *error = AccessFailed(sys, root, program, err,
                              "no right to read the BIOS data area from /dev/mem",
                              "cannot open /dev/mem");
    else
        *error = std::string("cannot read the BIOS data area from /dev/mem: ") + std::strerror(err);
    return false;
}

// "parport" and digits only; the directory also holds "default".
bool ParportNumber(const char* name, int* number)
{
    constexpr std::size_t kPrefix = 7;
    if (std::strncmp(name, "parport", kPrefix) != 0 || name[kPrefix] == '\0')
        return false;
    int n = 0;
    for (const char* p = name + kPrefix; *p; ++p) {
        if (*p < '0' || *p > '9' || n > 9999)
            return false;
        n = n * 10 + (*p - '0');
    }
    *number = n;
    return true;
}

// The kernel's ports, lowest N first.  No directory means no parport
// driver is loaded, which is not an error.
std::vector<KernelPort> ReadKernelPorts(const LinuxSys& sys, const std::string& root, bool* listed)
{
    std::vector<KernelPort> ports;
    DIR* dir = opendir((root + kParportProc).c_str());
    *listed = dir != nullptr;
    if (!dir)
        return ports;
    while (const dirent* entry = readdir(dir)) {
        int number;
        std::string text;
        if (!ParportNumber(entry->d_name, &number) ||
            !ReadText(sys, root + kParportProc + "/" + entry->d_name + "/base-addr", &text))
            continue;
        // Decimal: the base, a tab and the ECP (high) base.
        std::uint32_t base = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), base);
        if (parsed.ec != std::errc() || !LptRegistersFit(base))
            continue;
        ports.push_back({number, static_cast<std::uint16_t>(base)});
    }
    closedir(dir);
    std::sort(ports.begin(), ports.end(),
              [](const KernelPort& a, const KernelPort& b) { return a.number < b.number; });
    return ports;
}

bool Named(const std::uint16_t base[], int slots, std::uint16_t port)
{
    for (int i = 0; i < slots; ++i) {
        if (base[i] == port)
            return true;
    }
    return false;
}

// A slot the BIOS filled keeps its port even when the kernel disagrees:
// the user's port numbers then mean what they mean under DOS.
void FillEmptySlots(std::uint16_t base[], const std::vector<KernelPort>& kernel)
{
    int slot = 0;
    for (const KernelPort& port : kernel) {
        if (Named(base, kLptSlots, port.base))
            continue;
        while (slot < kLptSlots && base[slot] != 0)
            ++slot;
        if (slot == kLptSlots)
            return;
        base[slot] = port.base;
    }
}

int KernelNumber(const std::vector<KernelPort>& kernel, std::uint16_t base)
{
    for (const KernelPort& port : kernel) {
        if (port.base == base)
            return port.number;
    }
    return -1;
}

// Slot i's port is granted and claimed: every port of the machine, each
// once however many slots name it, or the one port an instance drives, so
// that another instance may have the next one.
bool Driven(const std::uint16_t base[], std::int16_t only, int i)
{
    if (base[i] == 0)
        return false;
    return only == 0 ? !Named(base, i, base[i]) : i == only - 1;
}

// ioperm for exactly the three registers: an access anywhere else then
// faults instead of reaching some other device.
bool GrantPorts(const LinuxSys& sys, const std::string& root, const ProgramIdentity& program,
                const std::uint16_t base[], std::int16_t only, std::string* error)
{
    for (int i = 0; i < kLptSlots; ++i) {
        if (!Driven(base, only, i))
            continue;
        if (sys.ioperm(base[i], kLptRegisters, 1) != 0) {
            const int err = errno;
            *error = AccessFailed(sys, root, program, err,
                                  "no right to use I/O ports " + Registers(base[i]),
                                  "cannot use I/O ports " + Registers(base[i]));
            return false;
        }
    }
    return true;
}

// The claim keeps print jobs and other drivers off the port for the whole
// run.  PPCLAIM waits while someone else holds the port, so a holder named
// in devices/active is reported instead of waited for.
bool ClaimPort(const LinuxSys& sys, const std::string& root, const ProgramIdentity& program,
               int number, std::uint16_t base, int* claim_fd, std::string* error)
{
    const std::string name = "parport" + std::to_string(number);
    const std::string dev = "/dev/" + name;
    const std::string port = "the printer port at " + Hex(base);

    std::string holder;
    if (ReadText(sys, root + kParportProc + "/" + name + "/devices/active", &holder)) {
        holder.erase(holder.find_last_not_of(" \t\n") + 1);
        if (!holder.empty() && holder != "none") {
            *error = port + " (" + dev + ") is in use by " + holder +
                     "; end the program (`fuser -v " + dev +
                     "` shows it) or unload the driver that holds it, then try again";
            return false;
        }
    }
    const int fd = sys.open((root + dev).c_str(), O_RDWR);
    if (fd < 0) {
        const int err = errno;
        // ppdev not loaded or no device node: the port is driven directly.
        if (err == ENOENT || err == ENODEV || err == ENXIO)
            return true;
        *error =
            AccessFailed(sys, root, program, err, "no right to open " + dev + " to claim the port",
                         "cannot open " + dev);
        return false;
    }
    if (sys.ioctl(fd, PPCLAIM) != 0) {
        const int err = errno;
        sys.close(fd);
        *error = "the kernel refused to hand over " + port + " (" + dev + ": " +
                 std::strerror(err) + "): another program or driver holds it (`fuser -v " + dev +
                 "` shows a program); end it, then try again";
        return false;
    }
    *claim_fd = fd;
    return true;
}

std::string KernelList(const std::vector<KernelPort>& kernel, bool listed)
{
    if (!listed)
        return "the kernel lists no printer ports: the parport_pc module is not loaded: "
               "modprobe parport_pc";
    if (kernel.empty())
        return std::string("the kernel lists no printer ports in ") + kParportProc;
    std::string text = "the kernel lists";
    for (std::size_t i = 0; i < kernel.size(); ++i)
        text += (i ? ", parport" : " parport") + std::to_string(kernel[i].number) + " at " +
                Hex(kernel[i].base);
    return text + " in " + kParportProc;
}

} // namespace

bool SetUpPorts(const LinuxSys& sys, const std::string& root, const ProgramIdentity& program,
                std::int16_t only, LinuxPorts* ports, std::string* error)
{
    for (int i = 0; i < kLptSlots; ++i) {
        ports->base[i] = 0;
        ports->claim_fd[i] = -1;
        ports->kernel_number[i] = -1;
    }
    std::string table;
    if (!ReadBiosTable(sys, root, program, ports->base, &table, error))
        return false;
    bool listed = false;
    const std::vector<KernelPort> kernel = ReadKernelPorts(sys, root, &listed);
    FillEmptySlots(ports->base, kernel);
    ports->search = table + "\n" + KernelList(kernel, listed);
    if (std::all_of(ports->base, ports->base + kLptSlots, [](std::uint16_t b) { return b == 0; }))
        ports->search += "\nthis machine shows no printer port at all; LPTPAD_SIM=demo runs the "
                         "program on a simulated PC";

    // Every grant before any claim: a claim makes the kernel restore its
    // own register state, and a privilege failure should leave the port
    // exactly as it was.
    if (!GrantPorts(sys, root, program, ports->base, only, error))
        return false;
    for (int i = 0; i < kLptSlots; ++i) {
        const int number = KernelNumber(kernel, ports->base[i]);
        if (number < 0 || !Driven(ports->base, only, i))
            continue;
        if (!ClaimPort(sys, root, program, number, ports->base[i], &ports->claim_fd[i], error)) {
            ReleasePorts(sys, ports);
            return false;
        }
        if (ports->claim_fd[i] >= 0)
            ports->kernel_number[i] = number;
    }
    return true;
}

void ReleasePorts(const LinuxSys& sys, LinuxPorts* ports)
{
    for (int i = 0; i < kLptSlots; ++i) {
        if (ports->claim_fd[i] < 0)
            continue;
        sys.ioctl(ports->claim_fd[i], PPRELEASE);
        sys.close(ports->claim_fd[i]);
        ports->claim_fd[i] = -1;
        ports->kernel_number[i] = -1;
    }
}
