#include "input/start_input.h"

#include <unistd.h>

#include "input/device.h"
#include "platform/linux/kernel_port.h"
#include "platform/posix/open_backend.h"
#include "platform/posix/os.h"
#include "sim/sim.h"

namespace {

int g_uinput_fd = -1;

// Opening the device node may need the program's rights (a udev rule is
// the other way), so it happens before they are dropped, and before the
// port is probed: a missing module or right then leaves the port untouched.
bool OpenUinputWhilePrivileged(std::string* error)
{
    g_uinput_fd = OpenUinput(kUinputPath, error);
    return g_uinput_fd >= 0;
}

void CloseUinput()
{
    close(g_uinput_fd);
    g_uinput_fd = -1;
}

const PrivilegedStep kOpenUinput = {OpenUinputWhilePrivileged, CloseUinput};

} // namespace

bool StartInput(std::int16_t port, StartedInput* started, std::string* error)
{
    DriveOnlyPort(port);
    bool simulated = false;
    if (!OpenBackend(&kOpenUinput, &simulated, error))
        return false;
    started->tick = simulated ? SimTick : nullptr;
    started->uinput_fd = g_uinput_fd;
    started->kernel_port = simulated ? nullptr : ClaimedKernelPort;
    return true;
}
