// The joystick's input device, made through the kernel's uinput module.
// Opening the module and creating the device are two steps, so that the
// descriptor (and the right to it) is held before the port is probed and
// the device is made only once detection has said how many buttons there
// are.
#pragma once

#include <string>

// The path every real run uses; tests pass their own to the functions below.
constexpr const char* kUinputPath = "/dev/uinput";

// The kernel keeps at most this many bytes of a device name, the NUL
// included.
constexpr std::size_t kMaxDeviceName = 80;

// "Digital joystick on parallel port N".
[[nodiscard]] std::string DefaultDeviceName(int port);

// Opens the uinput module at path for writing.  Returns the descriptor, or
// -1 with one line in *error that names the cause and the remedy.
[[nodiscard]] int OpenUinput(const char* path, std::string* error);

// Declares a joystick with ABS_X and ABS_Y from -1 to 1 and BTN_TRIGGER,
// plus BTN_THUMB, BTN_THUMB2 and BTN_TOP when buttons is 4, on the parallel
// port bus, and creates it.  False, with one line in *error, when the
// descriptor refused any step; path only names it in that line.
[[nodiscard]] bool CreateInputDevice(int fd, const char* path, const std::string& name, int buttons,
                                     std::string* error);

// Removes the device from the system and closes the descriptor.
void DestroyInputDevice(int fd);
