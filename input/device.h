// The joystick's input device, made through the kernel's uinput module.
// Opening the module and creating the device are two steps, so that the
// descriptor (and the right to it) is held before the port is probed and
// the device is made only once detection has said how many buttons there
// are.
#pragma once

#include <cstdint>
#include <string>

// The path every real run uses; tests pass their own to the functions below.
constexpr const char* kUinputPath = "/dev/uinput";

// The kernel keeps at most this many bytes of a device name, the NUL
// included.
constexpr std::size_t kMaxDeviceName = 80;

// The device's identity, the same on every port and under every name, so
// that a game that stores its bindings by vendor and product (SDL's GUID
// among them) finds them again.  The kernel's own parallel-port input
// drivers use vendors 0x0001 (gamecon), 0x0002 (db9) and 0x0003
// (turbografx) on BUS_PARPORT; 0x4c50, "LP", stays clear of those small
// numbers.  The product is the button count, as turbografx has it, so a
// one-button and a four-button interface are told apart.
constexpr std::uint16_t kInputVendor = 0x4c50;
constexpr std::uint16_t kInputVersion = 0x0100;
[[nodiscard]] constexpr std::uint16_t InputProduct(int buttons)
{
    return static_cast<std::uint16_t>(buttons);
}

// The default name without its port number: what one mapping line for
// every port calls the device.
constexpr const char kDeviceNameStem[] = "Digital joystick on parallel port";

// "Digital joystick on parallel port N".
[[nodiscard]] std::string DefaultDeviceName(int port);

// Where the device sits, as the kernel's parport drivers name it:
// "parportN" for a port claimed through /dev/parportN, else the port's
// address, "isa0378", as ISA drivers name theirs; then the port number
// the user gave, which udev's rules read for the device's stable links
// and which no driver can know, then "input0": "parport0/lpt1/input0".
// Two interfaces are told apart by it, not by their identity.
[[nodiscard]] std::string PhysicalPath(int port, int kernel_port, std::uint16_t base);

// Opens the uinput module at path for writing.  Returns the descriptor, or
// -1 with one line in *error that names the cause and the remedy.
[[nodiscard]] int OpenUinput(const char* path, std::string* error);

// Declares a joystick with ABS_X and ABS_Y from -1 to 1 and BTN_TRIGGER,
// plus BTN_THUMB, BTN_THUMB2 and BTN_TOP when buttons is 4, on the parallel
// port bus with the identity above and phys, and creates it.  False, with
// one line in *error, when the descriptor refused any step; path only names
// it in that line.
[[nodiscard]] bool CreateInputDevice(int fd, const char* path, const std::string& name,
                                     const std::string& phys, int buttons, std::string* error);

// Removes the device from the system and closes the descriptor.
void DestroyInputDevice(int fd);
