// The BIOS data area's printer-port table as a Unix on a PC reads it, from
// physical memory through /dev/mem.  Every system call goes through
// DevMemSys and every path is under a root directory, so that the same
// reading can be tried against a fake /dev.  The words for a refusal are
// the system's own: only it knows the right that was missing and how to
// get it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

#include "portio/lpt_registers.h"

struct DevMemSys {
    int (*open)(const char* path, int flags);
    ssize_t (*pread)(int fd, void* buf, std::size_t count, off_t offset);
    int (*close)(int fd);
};

// What a failed reading failed at, for the system's words.
enum DevMemStep : int { kDevMemOpen, kDevMemRead };

// 0 when the table's ports are in base[] (1-4 as slots 0-3, 0 for none)
// and *found says what the table held, or when there is no /dev/mem at
// all (a kernel without it, a container): then base[] is all 0 and *found
// says so.  Otherwise the errno of the failure, with *failed saying at
// which step; the ports must not be used.
[[nodiscard]] int ReadDevMemTable(const DevMemSys& sys, const std::string& root,
                                  std::uint16_t base[kLptSlots], std::string* found,
                                  DevMemStep* failed);
