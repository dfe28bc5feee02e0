// The first things a POSIX host does, before it opens any file of its own.
#pragma once

#include <string>

// Opens each of descriptors 0-2 that is closed on /dev/null, so that no
// file opened later takes its number and receives text meant for the
// standard streams.  Standard output is opened read-only on purpose: the
// program's output then fails with EBADF and is reported, where a closed
// standard output would otherwise lose it silently.
void OpenStandardDescriptors();

// The simulator's variables name files the program opens and writes.  A
// program started with raised privileges (setuid, setgid or file
// capabilities: the kernel's secure flag, secure) would open them with
// rights the user does not have, so then either being set is refused,
// with one line in *error.  sim and trace are the variables' values or
// null.  Nothing here touches the system.
[[nodiscard]] bool SimulatorAllowed(bool secure, const char* sim, const char* trace,
                                    std::string* error);
