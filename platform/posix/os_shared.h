// What the systems' folders share in implementing os.h with POSIX alone:
// the ports' files opened as the programs open every file, and the giving
// up of a setuid or setgid start's ids for a system without a kernel's word
// on them.  A system with more of its own (Linux's capabilities and secure
// flag) uses what it needs of this and keeps the rest.
#pragma once

#include <string>

// open(2), never inherited by a program the process starts.
int OpenCloseOnExec(const char* path, int flags);

// True when the real and effective user or group ids differ, the mark of a
// setuid or setgid start where the kernel says no more.
[[nodiscard]] bool RaisedIds();

// Goes back to the real user and group ids for good, saved ids included,
// and checks that a raised id cannot be taken back.  On failure *error holds
// one line naming the program by name, and the process must not go on.
[[nodiscard]] bool GiveUpRaisedIds(const char* name, std::string* error);
