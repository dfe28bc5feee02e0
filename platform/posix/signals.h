// Signal handlers of the host programs.
#pragma once

#include <csignal>

// The signals whose default action ends the process, in two sets.  The
// faults come from the program's own instruction (or abort): its state may
// be half written, so a handler may only tidy what is safe at any instant.
constexpr int kFaultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// The rest come from outside, a request to end that the program can carry
// out as it would its own: the real-time signals besides these.
constexpr int kEndSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                               SIGTERM,   SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                               SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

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

// HandleUnlessIgnored for each of kEndSignals and each real-time signal
// that the C library leaves to programs.
inline void HandleEndSignals(void (*handler)(int), int flags)
{
    for (int sig : kEndSignals)
        HandleUnlessIgnored(sig, handler, flags);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        HandleUnlessIgnored(sig, handler, flags);
}
