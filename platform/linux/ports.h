// Finding the machine's printer ports on Linux and gaining the right to
// drive them.  Every path is under a root directory, and every system call
// but the reading of /proc/sys/dev/parport (opendir, readdir) goes through
// LinuxSys, so that the same decisions can be made against a fake /dev and
// /proc; nothing here executes a port instruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

#include "portio/lpt_registers.h"

struct LinuxSys {
    int (*open)(const char* path, int flags);
    ssize_t (*pread)(int fd, void* buf, std::size_t count, off_t offset);
    int (*close)(int fd);
    int (*ioperm)(unsigned long from, unsigned long num, int turn_on);
    // PPCLAIM and PPRELEASE take no argument.
    int (*ioctl)(int fd, unsigned long request);
};

struct LinuxPorts {
    // Base addresses of printer ports 1-4, 0 for none.
    std::uint16_t base[kLptSlots];
    // ppdev descriptor holding the kernel's claim on the slot's port, or -1.
    int claim_fd[kLptSlots];
    // N of that /dev/parportN, or -1 while no claim is held.
    int kernel_number[kLptSlots];
    // Where the ports were looked for and what was found, a line each.
    std::string search;
};

// The program asking for the ports, as a refused privilege's remedy names
// it: by its own name, and by the path of its file for the setcap command.
struct ProgramIdentity {
    const char* name;
    std::string path;
};

// Reads the BIOS table (root + /dev/mem), fills its empty slots from the
// kernel's list (root + /proc/sys/dev/parport), gains ioperm for the port
// of slot only (1-4), or for every port found when only is 0, and claims
// through ppdev (root + /dev/parportN) each of those the kernel drives.  On failure *error holds
// one line naming the cause and the remedy (a refused privilege names program), every claim made so
// far is let go, and the ports must not be used.
[[nodiscard]] bool SetUpPorts(const LinuxSys& sys, const std::string& root,
                              const ProgramIdentity& program, std::int16_t only, LinuxPorts* ports,
                              std::string* error);

// Lets go of every ppdev claim held in ports.
void ReleasePorts(const LinuxSys& sys, LinuxPorts* ports);
