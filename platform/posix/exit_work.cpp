#include "platform/posix/exit_work.h"

#include <cstdlib>

#include <unistd.h>

#include "platform/posix/console.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/signals.h"
#include "portio/services.h"
#include "runtime/exit_routines.h"

namespace {

// The driver's routines are kept here, not in the C library's list, so
// that they are sure to run before the back end lets go of the ports.
ExitRoutines g_routines;
bool (*g_finish)(std::string* error);
int g_end_signal;

void RunExitWork()
{
    RunExitRoutines(g_routines);
    bool failed = false;
    if (g_finish) {
        std::string error;
        if (!g_finish(&error)) {
            PrintDiagnostic("%s\n", error.c_str());
            failed = true;
        }
    }
    RestoreKeyboard();
    if (!FlushOutput())
        failed = true;
    // exit() may not be called again from inside an exit handler; the work
    // above is done, so nothing is lost by leaving at once.
    if (failed)
        _exit(1);
    if (g_end_signal) {
        Handle(g_end_signal, SIG_DFL, 0);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, g_end_signal);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(g_end_signal);
    }
}

} // namespace

int RegisterExitRoutine(void (*routine)())
{
    return AddExitRoutine(g_routines, routine);
}

bool StartExitWork(bool (*finish)(std::string* error))
{
    g_finish = finish;
    return std::atexit(RunExitWork) == 0;
}

void EndBySignalAfterExitWork(int sig)
{
    g_end_signal = sig;
}
