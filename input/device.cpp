#include "input/device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "input/events.h"

static_assert(kMaxDeviceName == UINPUT_MAX_NAME_SIZE, "the kernel's limit on a device name");

namespace {

// ioctl's request type differs between C libraries; the value is the same.
template <typename Arg> bool Ioctl(int fd, unsigned long request, Arg arg)
{
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

std::string Refused(const char* path, const char* step)
{
    const int err = errno;
    if (err == ENOTTY || err == EINVAL)
        return std::string(path) + " is not the uinput module (" + step + ": " +
               std::strerror(err) + "); load it with `modprobe uinput`";
    return std::string("cannot create the input device through ") + path + " (" + step + ": " +
           std::strerror(err) + ")";
}

} // namespace

std::string DefaultDeviceName(int port)
{
    return std::string(kDeviceNameStem) + " " + std::to_string(port);
}

std::string PhysicalPath(int port, int kernel_port, std::uint16_t base)
{
    char phys[48];
    if (kernel_port >= 0)
        std::snprintf(phys, sizeof phys, "parport%d/lpt%d/input0", kernel_port, port);
    else
        std::snprintf(phys, sizeof phys, "isa%04x/lpt%d/input0", base, port);
    return phys;
}

int OpenUinput(const char* path, std::string* error)
{
    // A device node can exist while no driver stands behind it, which open
    // reports as ENODEV or ENXIO rather than ENOENT.
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    const int err = errno;
    const std::string cause = std::string(path) + " (" + std::strerror(err) + ")";
    if (err == ENOENT || err == ENODEV || err == ENXIO)
        *error = "no uinput module at " + cause + "; load it with `modprobe uinput`";
    else if (err == EACCES || err == EPERM)
        *error = "no right to open " + cause +
                 "; run lptpad-input as root, or let a group write to it with a udev rule "
                 "such as the 60-lptpad-input.rules example";
    else
        *error = "cannot open " + cause;
    return -1;
}

bool CreateInputDevice(int fd, const char* path, const std::string& name, const std::string& phys,
                       int buttons, std::string* error)
{
    // Each request names itself in the refusal, so that a kernel which lacks
    // one part of uinput is told apart from a path that is not uinput at all.
    const auto step = [&](unsigned long request, auto arg, const char* request_name) {
        if (Ioctl(fd, request, arg))
            return true;
        *error = Refused(path, request_name);
        return false;
    };

    if (!step(UI_SET_EVBIT, EV_ABS, "UI_SET_EVBIT") || !step(UI_SET_EVBIT, EV_KEY, "UI_SET_EVBIT"))
        return false;
    for (int axis : kAxes)
        if (!step(UI_SET_ABSBIT, axis, "UI_SET_ABSBIT"))
            return false;
    for (int i = 0; i < LptPadLinesRead(buttons); ++i) {
        const InputLine& line = kInputLines[i];
        if (line.type == EV_KEY && !step(UI_SET_KEYBIT, line.code, "UI_SET_KEYBIT"))
            return false;
    }

    if (!step(UI_SET_PHYS, phys.c_str(), "UI_SET_PHYS"))
        return false;

    uinput_setup setup{};
    setup.id.bustype = BUS_PARPORT;
    setup.id.vendor = kInputVendor;
    setup.id.product = InputProduct(buttons);
    setup.id.version = kInputVersion;
    std::strncpy(setup.name, name.c_str(), sizeof setup.name - 1);
    if (!step(UI_DEV_SETUP, &setup, "UI_DEV_SETUP"))
        return false;
    for (int axis : kAxes) {
        uinput_abs_setup abs{};
        abs.code = static_cast<__u16>(axis);
        abs.absinfo.minimum = -1;
        abs.absinfo.maximum = 1;
        if (!step(UI_ABS_SETUP, &abs, "UI_ABS_SETUP"))
            return false;
    }
    return step(UI_DEV_CREATE, 0, "UI_DEV_CREATE");
}

void DestroyInputDevice(int fd)
{
    Ioctl(fd, UI_DEV_DESTROY, 0);
    close(fd);
}
