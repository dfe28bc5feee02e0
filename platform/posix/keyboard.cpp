#include "platform/posix/keyboard.h"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/signals.h"
#include "portio/services.h"

namespace {

bool g_prepared;
int g_fd = -1;
termios g_saved;
termios g_raw;
// The terminal is ours to switch: cleared for good at exit, so that a
// SIGCONT arriving after that leaves it alone.
volatile std::sig_atomic_t g_owned;
// The live test's mode is in force right now.
volatile std::sig_atomic_t g_changed;
// An interrupt is caught, and has come.
bool g_catching;
volatile std::sig_atomic_t g_interrupted;

// Leaving for good, what was typed while the program held the terminal is
// discarded: the key that ended the live test, or a Ctrl-D that the shell
// would take for end of file and log out on, must not reach the shell.  A
// stop keeps it, since the program reads on after fg.
enum class Typed { kKeep, kDiscard };

void PutBack(Typed typed)
{
    if (g_changed) {
        if (typed == Typed::kDiscard)
            tcflush(g_fd, TCIFLUSH);
        tcsetattr(g_fd, TCSANOW, &g_saved);
        g_changed = 0;
    }
}

void SetDefault(int sig)
{
    Handle(sig, SIG_DFL, 0);
}

// Let the default action end the process, so that the parent sees the real
// cause of death.  The signal is blocked while its handler runs, so it is
// delivered again the moment this returns (a fault, by the instruction
// running again).
void OnFatal(int sig)
{
    const int saved_errno = errno;
    PutBack(Typed::kDiscard);
    SetDefault(sig);
    raise(sig);
    errno = saved_errno;
}

void Install(int sig, void (*handler)(int));

bool InLiveTestMode(const termios& t)
{
    return !(t.c_lflag & (ICANON | ECHO)) && t.c_cc[VMIN] == g_raw.c_cc[VMIN] &&
           t.c_cc[VTIME] == g_raw.c_cc[VTIME];
}

// Only in the foreground: a job continued in the background (bg) would be
// stopped with SIGTTOU for touching the terminal, and its key test does not
// read the terminal anyway.  The terminal itself is asked, not the flag: a
// stop this program did not see coming (SIGSTOP) leaves the flag set while
// the shell puts its own mode back.
void TakeTerminalAgain()
{
    termios now;
    if (g_owned && tcgetpgrp(g_fd) == getpgrp() && tcgetattr(g_fd, &now) == 0 &&
        !InLiveTestMode(now) && tcsetattr(g_fd, TCSANOW, &g_raw) == 0)
        g_changed = 1;
}

// The shell's own mode while stopped, then the stop itself: the default
// action, so that the shell sees the job stop.  Execution resumes here on
// SIGCONT.  The kernel discards the stop of an orphaned process group (a
// session leader's, as under script -c, ssh -t or exec): then no SIGCONT
// comes, and the live test's mode is taken again at once, or keys would
// echo and end nothing until Enter.
void OnStop(int sig)
{
    const int saved_errno = errno;
    PutBack(Typed::kKeep);
    SetDefault(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    Install(sig, OnStop);
    TakeTerminalAgain();
    errno = saved_errno;
}

void OnInterrupt(int)
{
    g_interrupted = 1;
}

void OnContinue(int)
{
    const int saved_errno = errno;
    TakeTerminalAgain();
    errno = saved_errno;
}

// A write to the terminal interrupted by SIGCONT carries on instead of
// failing with EINTR.
void Install(int sig, void (*handler)(int))
{
    Handle(sig, handler, SA_RESTART);
}

void Prepare(int fd)
{
    g_prepared = true;
    if (!isatty(fd) || tcgetattr(fd, &g_saved) != 0)
        return;
    g_raw = g_saved;
    g_raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    g_raw.c_cc[VMIN] = 1;
    g_raw.c_cc[VTIME] = 0;
    g_fd = fd;
    g_owned = 1;
    // On every signal whose default action ends the process the port is
    // not put back, only the terminal: a handler may do no more than what
    // is safe at any instant, and the driver's state may be half written.
    HandleEndSignals(OnFatal, SA_RESTART);
    if (g_catching)
        HandleUnlessIgnored(SIGINT, OnInterrupt, SA_RESTART);
    for (int sig : kFaultSignals)
        HandleUnlessIgnored(sig, OnFatal, SA_RESTART);
    HandleUnlessIgnored(SIGTSTP, OnStop, SA_RESTART);
    HandleUnlessIgnored(SIGCONT, OnContinue, SA_RESTART);
    if (tcsetattr(fd, TCSANOW, &g_raw) == 0)
        g_changed = 1;
}

} // namespace

void RestoreKeyboard()
{
    g_owned = 0;
    PutBack(Typed::kDiscard);
}

bool KeyWaitingOn(int fd)
{
    if (!g_prepared)
        Prepare(fd);
    pollfd p{fd, POLLIN, 0};
    // Readable data, end of file, a hang-up or a closed descriptor all end
    // the live test; only "nothing yet" keeps it going.
    const int r = poll(&p, 1, 0);
    return r > 0 || (r < 0 && errno != EINTR);
}

bool StdinKeyWaiting()
{
    return KeyWaitingOn(STDIN_FILENO);
}

void CatchInterrupt()
{
    g_catching = true;
    HandleUnlessIgnored(SIGINT, OnInterrupt, SA_RESTART);
}

bool InterruptAsked()
{
    return g_interrupted != 0;
}
