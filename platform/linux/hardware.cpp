#include "platform/posix/os.h"

#include "platform/linux/capabilities.h"
#include "platform/linux/kernel_port.h"
#include "platform/linux/ports.h"
#include "platform/posix/os_shared.h"
#include "platform/unix_pc/x86_backend.h"

#if defined(__i386__) || defined(__x86_64__)

#include <climits>

#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

LinuxPorts g_ports;
std::int16_t g_only;

int SysIoctl(int fd, unsigned long request)
{
    return ioctl(fd, request);
}

constexpr LinuxSys LinuxSystem()
{
    LinuxSys sys{};
    sys.open = OpenCloseOnExec;
    sys.pread = pread;
    sys.close = close;
    sys.ioperm = ioperm;
    sys.ioctl = SysIoctl;
    return sys;
}

const LinuxSys kSystem = LinuxSystem();

// Run after the driver's exit routine: the port is back as it was found
// before other drivers may have it again.
bool ReleaseAtExit(std::string*)
{
    ReleasePorts(kSystem, &g_ports);
    return true;
}

// The file to name in a setcap command; the kernel knows it even when the
// program was started through a relative path or a link.
std::string ProgramPath()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "/usr/bin/lptpad";
}

} // namespace

void DriveOnlyPort(std::int16_t n)
{
    g_only = n;
}

bool OpenHardware(const char* name, PortBackend* backend, std::string* error)
{
    if (!SetUpPorts(kSystem, "", {name, ProgramPath()}, g_only, &g_ports, error))
        return false;
    UsePortInstructions(g_ports.base, g_only, backend);
    backend->key_test = nullptr;
    backend->finish = ReleaseAtExit;
    backend->where_looked = [] { return g_ports.search; };
    return true;
}

int ClaimedKernelPort(std::uint16_t base)
{
    for (int i = 0; i < kLptSlots; ++i) {
        if (g_ports.base[i] == base && g_ports.claim_fd[i] >= 0)
            return g_ports.kernel_number[i];
    }
    return -1;
}

bool DropHardwareRights(const char* name, std::string* error)
{
    return DropCapabilities(kLinuxCapabilitySys, name, error);
}

#else

void DriveOnlyPort(std::int16_t) {}

int ClaimedKernelPort(std::uint16_t)
{
    return -1;
}

bool DropHardwareRights(const char*, std::string*)
{
    return true;
}

bool OpenHardware(const char*, PortBackend*, std::string* error)
{
    *error = kNoPortInstructions;
    return false;
}

#endif
