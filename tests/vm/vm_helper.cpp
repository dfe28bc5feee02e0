// Guest-side tools for the tests that boot a Linux kernel under QEMU.  It
// runs inside the virtual machine only, as root, and is linked statically
// so that the guest needs no C++ library of its own for it:
//
//   vm_helper regs BASE...              print each port's data and control
//   vm_helper setregs BASE DATA CTRL    write control, then data
//   vm_helper claim DEVICE              hold an exclusive ppdev claim until killed
//   vm_helper asuser UID GID PROG ARG...   run PROG as that user, no groups
//   vm_helper blocked PROG ARG...       run PROG with its standard output on a
//                                       full pipe; while its first write waits,
//                                       print its capability sets, then drain
//
// Each prints one line per fact on standard output; a failure is one line
// on standard error and exit code 2, so that a case sees it in its output.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <linux/ppdev.h>

namespace {

constexpr int kFailed = 2;
constexpr unsigned kRegisters = 3;
// Long enough for the slowest guest (TCG on a loaded two-core machine) to
// reach its first write; a hung program ends the case instead of the boot.
constexpr int kBlockedWaitMs = 30000;
constexpr int kPollMs = 20;

int Fail(const char* what)
{
    std::fprintf(stderr, "vm_helper: %s: %s\n", what, std::strerror(errno));
    return kFailed;
}

bool ParseNumber(const char* text, unsigned long* value)
{
    char* end;
    errno = 0;
    *value = std::strtoul(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

bool ParsePort(const char* text, unsigned* base)
{
    unsigned long value;
    if (!ParseNumber(text, &value) || value == 0 || value > 0xffff - kRegisters) {
        std::fprintf(stderr, "vm_helper: '%s' is no port base\n", text);
        return false;
    }
    *base = static_cast<unsigned>(value);
    return true;
}

bool ParseByte(const char* text, unsigned char* byte)
{
    unsigned long value;
    if (!ParseNumber(text, &value) || value > 0xff) {
        std::fprintf(stderr, "vm_helper: '%s' is no byte\n", text);
        return false;
    }
    *byte = static_cast<unsigned char>(value);
    return true;
}

unsigned char In(unsigned addr)
{
    unsigned char value;
    __asm__ volatile("inb %w1, %b0" : "=a"(value) : "Nd"(static_cast<unsigned short>(addr)));
    return value;
}

void Out(unsigned addr, unsigned char value)
{
    __asm__ volatile("outb %b0, %w1" : : "a"(value), "Nd"(static_cast<unsigned short>(addr)));
}

// The status register is left alone: on QEMU's port a read of it can
// change what the next one returns.
int Regs(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        unsigned base;
        if (!ParsePort(argv[i], &base))
            return kFailed;
        if (ioperm(base, kRegisters, 1) != 0)
            return Fail("ioperm");
        std::printf("0x%x data=0x%02x ctrl=0x%02x\n", base, In(base), In(base + 2));
    }
    return 0;
}

// Control first, so that the data byte lands in a latch that drives.
int SetRegs(int argc, char** argv)
{
    unsigned base;
    unsigned char data, ctrl;
    if (argc != 3 || !ParsePort(argv[0], &base) || !ParseByte(argv[1], &data) ||
        !ParseByte(argv[2], &ctrl))
        return kFailed;
    if (ioperm(base, kRegisters, 1) != 0)
        return Fail("ioperm");
    Out(base + 2, ctrl);
    Out(base, data);
    return 0;
}

// PPEXCL keeps every other driver off the port, not only other ppdev
// users; the kernel lets go of the claim when the process dies.
int Claim(int argc, char** argv)
{
    if (argc != 1)
        return kFailed;
    const int fd = open(argv[0], O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return Fail(argv[0]);
    if (ioctl(fd, PPEXCL) != 0)
        return Fail("PPEXCL");
    if (ioctl(fd, PPCLAIM) != 0)
        return Fail("PPCLAIM");
    std::printf("claimed %s\n", argv[0]);
    std::fflush(stdout);
    for (;;)
        pause();
}

// Groups first: once the uid is no longer 0 the right to change them is
// gone.  The exec then gains exactly the file's capabilities.
int AsUser(int argc, char** argv)
{
    unsigned long uid, gid;
    if (argc < 3 || !ParseNumber(argv[0], &uid) || !ParseNumber(argv[1], &gid))
        return kFailed;
    if (setgroups(0, nullptr) != 0)
        return Fail("setgroups");
    if (setgid(static_cast<gid_t>(gid)) != 0)
        return Fail("setgid");
    if (setuid(static_cast<uid_t>(uid)) != 0)
        return Fail("setuid");
    execv(argv[2], argv + 2);
    return Fail(argv[2]);
}

void SleepMs(int ms)
{
    const timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

std::string ReadSmall(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// The kernel function the process sleeps in; pipe_write once its write
// waits for room.
bool WaitsInPipeWrite(pid_t pid)
{
    const std::string wchan = ReadSmall("/proc/" + std::to_string(pid) + "/wchan");
    return wchan.compare(0, 10, "pipe_write") == 0;
}

void PrintCapabilities(pid_t pid)
{
    const std::string status = ReadSmall("/proc/" + std::to_string(pid) + "/status");
    for (const char* name : {"CapInh:", "CapPrm:", "CapEff:", "CapBnd:"}) {
        const std::size_t at = status.find(std::string("\n") + name);
        if (at == std::string::npos) {
            std::printf("%s missing\n", name);
            continue;
        }
        const std::size_t end = status.find('\n', at + 1);
        std::printf("%s\n", status.substr(at + 1, end - at - 1).c_str());
    }
}

// A pipe of one page, filled until it takes no more: the program's first
// write to standard output then blocks, and its process can be looked at
// in that state from outside.
int Blocked(int argc, char** argv)
{
    if (argc < 1)
        return kFailed;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return Fail("pipe2");
    if (fcntl(fds[1], F_SETPIPE_SZ, 4096) < 0)
        return Fail("F_SETPIPE_SZ");
    std::size_t filled = 0;
    const char filler[512] = {};
    for (;;) {
        const ssize_t n = write(fds[1], filler, sizeof filler);
        if (n < 0 && errno == EAGAIN)
            break;
        if (n < 0)
            return Fail("filling the pipe");
        filled += static_cast<std::size_t>(n);
    }
    // The flag belongs to the open pipe, which the program shares: it must
    // wait, not fail with EAGAIN.
    if (fcntl(fds[1], F_SETFL, 0) != 0)
        return Fail("F_SETFL");

    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        return Fail("fork");
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        execv(argv[0], argv);
        _exit(127);
    }
    close(fds[1]);
    int waited = 0;
    while (!WaitsInPipeWrite(pid) && waited < kBlockedWaitMs) {
        SleepMs(kPollMs);
        waited += kPollMs;
    }
    if (waited >= kBlockedWaitMs)
        std::printf("never waited for the pipe\n");
    PrintCapabilities(pid);

    if (fcntl(fds[0], F_SETFL, 0) != 0)
        return Fail("F_SETFL");
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    int status;
    if (waitpid(pid, &status, 0) != pid)
        return Fail("waitpid");
    std::printf("--- its output\n");
    if (out.size() > filled)
        std::fwrite(out.data() + filled, 1, out.size() - filled, stdout);
    if (WIFEXITED(status))
        std::printf("--- its exit %d\n", WEXITSTATUS(status));
    else
        std::printf("--- its signal %d\n", WTERMSIG(status));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vm_helper regs|setregs|claim|asuser|blocked ...\n");
        return kFailed;
    }
    const std::string command = argv[1];
    if (command == "regs")
        return Regs(argc - 2, argv + 2);
    if (command == "setregs")
        return SetRegs(argc - 2, argv + 2);
    if (command == "claim")
        return Claim(argc - 2, argv + 2);
    if (command == "asuser")
        return AsUser(argc - 2, argv + 2);
    if (command == "blocked")
        return Blocked(argc - 2, argv + 2);
    std::fprintf(stderr, "vm_helper: unknown command '%s'\n", argv[1]);
    return kFailed;
}
