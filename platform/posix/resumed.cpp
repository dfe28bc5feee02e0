// ResumedFromStop on a POSIX host: SIGCONT counted by a handler of its
// own, which hands the signal on to the one it found, so that the key
// test's handler still sets the terminal's mode again.
#include <csignal>

#include "portio/services.h"

namespace {

volatile std::sig_atomic_t g_resumed;
struct sigaction g_before;
bool g_installed;

void OnContinue(int sig)
{
    g_resumed = 1;
    if (g_before.sa_handler != SIG_DFL && g_before.sa_handler != SIG_IGN)
        g_before.sa_handler(sig);
}

} // namespace

// Installed at the first call, which the wiring check makes after its
// first key test, so that the key test's own handler is the one found.
bool ResumedFromStop()
{
    if (!g_installed) {
        g_installed = true;
        struct sigaction action {};
        action.sa_handler = OnContinue;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGCONT, &action, &g_before);
    }
    if (!g_resumed)
        return false;
    g_resumed = 0;
    return true;
}
