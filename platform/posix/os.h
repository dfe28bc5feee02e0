// What the POSIX host asks of the operating system it runs on: the
// machine's own printer ports, the rights they take and what the kernel
// says of the process.  Each system has its folder beside this one
// (platform/linux/) that implements these, and the top CMakeLists.txt
// picks that folder once, as the target lptpad_os; nothing else in the
// host names a system.
#pragma once

#include <cstdint>
#include <string>

#include "backend/backend.h"

// Gains the right to use the machine's printer ports and fills in the
// backend.  On failure nothing has been touched and *error holds one line
// naming the cause and the remedy; name is the program's, as the remedy
// calls it.
[[nodiscard]] bool OpenHardware(const char* name, PortBackend* backend, std::string* error);

// From the next OpenHardware on, only printer port n (1-4) is granted and
// claimed, and the others look absent to the driver; 0, as at start, is
// every port of the machine.  One instance per port may then run at once.
void DriveOnlyPort(std::int16_t n);

// Drops every capability the program holds, once all that needs them is
// done: from then on it can open nothing its user could not.  On failure
// *error holds one line; the ports are still held, for the back end's
// finish to let go.
[[nodiscard]] bool DropHardwareRights(const char* name, std::string* error);

// True when the program was started with raised privileges (setuid,
// setgid or file capabilities), whatever it has dropped since.
[[nodiscard]] bool StartedPrivileged();

// Gives up for good every right a privileged start brought, before the
// program opens any file its environment names: from then on it is its
// caller and can never be more.  Each step is checked; on failure *error
// holds one line and the process must not go on.
[[nodiscard]] bool GiveUpRaisedRights(const char* name, std::string* error);

// Asks the system to end the process's short sleeps as close to their
// time as it can, rather than letting them run long to save wake-ups: the
// wiring check times a switch between two sleeps.
void WakeOnTime();
