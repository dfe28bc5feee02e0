// Everything a POSIX host does at normal exit, in one place and in an order
// that can be read here rather than pieced together from atexit calls:
// first the routines the driver registered (ExitLptPad puts the port back),
// then the back end's own finish, then the terminal, and last standard
// output, so that a failure of any of them can still be reported.
#pragma once

#include <string>

// Registers the exit work with the C library, once, before the program
// prints anything.  finish may be null.  False when it cannot be
// registered, which leaves nothing to undo.
[[nodiscard]] bool StartExitWork(bool (*finish)(std::string* error));

// After the exit work, the process ends by sig, its default action, instead
// of with its exit code: a program stopped by Ctrl-C ends as an interrupt
// does, so that a shell or a script sees it.
void EndBySignalAfterExitWork(int sig);
