// Signal handlers of the host programs.
#pragma once

#include <csignal>

// Installs handler for sig with sigaction's flags and no signal blocked
// beside sig itself.  Safe inside a signal handler.
inline void Handle(int sig, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

// The same, unless sig was ignored when the program started: whoever
// started it (nohup, a shell without job control) meant it so.
inline void HandleUnlessIgnored(int sig, void (*handler)(int), int flags)
{
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
        return;
    Handle(sig, handler, flags);
}
