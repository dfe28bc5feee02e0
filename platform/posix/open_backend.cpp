#include "platform/posix/open_backend.h"

#include <cstdlib>

#include "platform/posix/console.h"
#include "platform/posix/exit_work.h"
#include "platform/posix/os.h"
#include "runtime/exit_routines.h"
#include "sim/sim.h"

namespace {

PortBackend g_opened;
// What start-up's steps took so far, as routines that give it back; the
// list of the exit routines runs them the last first.
ExitRoutines g_undo;

void LetGoOfBackend()
{
    std::string ignored;
    if (g_opened.finish)
        (void)g_opened.finish(&ignored);
}

bool Unwind()
{
    RunExitRoutines(g_undo);
    return false;
}

const char* SysGetenv(const char* name)
{
    return std::getenv(name);
}

// Filled by name: several steps share one signature, and two of them
// swapped would still compile.
constexpr StartupSys HostStartupSys()
{
    StartupSys sys{};
    sys.getenv = SysGetenv;
    sys.started_privileged = StartedPrivileged;
    sys.give_up_rights = GiveUpRaisedRights;
    sys.open_simulated = OpenSimulatedPc;
    sys.open_hardware = OpenHardware;
    sys.drop_rights = DropHardwareRights;
    sys.start_exit_work = StartExitWork;
    sys.use = UseBackend;
    return sys;
}

} // namespace

const StartupSys kHostStartupSys = HostStartupSys();

bool OpenBackendOn(const StartupSys& sys, const PrivilegedStep* privileged, bool* simulated,
                   std::string* error)
{
    g_opened = PortBackend{};
    g_undo.count = 0;
    const char* sim = sys.getenv("LPTPAD_SIM");
    const char* trace = sys.getenv("LPTPAD_SIM_TRACE");
    // A stray "LPTPAD_SIM=" must not drive the real ports.
    if (sim && *sim == '\0') {
        *error = "LPTPAD_SIM is empty: set it to demo or to a scenario file for the simulated PC, "
                 "or unset it for the real printer ports";
        return false;
    }
    // The scenario and the trace are the caller's files, opened with the
    // caller's rights only: a privileged copy reads no file and makes none
    // that its caller could not.
    if (sim && sys.started_privileged() && !sys.give_up_rights(ProgramName(), error))
        return false;
    *simulated = sim != nullptr;
    if (!(sim ? sys.open_simulated(sim, trace, &g_opened, error)
              : sys.open_hardware(ProgramName(), &g_opened, error)))
        return false;
    (void)AddExitRoutine(g_undo, LetGoOfBackend);
    if (privileged) {
        if (!privileged->run(error))
            return Unwind();
        (void)AddExitRoutine(g_undo, privileged->undo);
    }
    // What was gained stays: the ioperm grants are checked only when made,
    // and the ppdev claims live in descriptors already open.
    if (!*simulated && !sys.drop_rights(ProgramName(), error))
        return Unwind();
    if (!sys.start_exit_work(g_opened.finish)) {
        *error = "the C library has no room for the work to be done at exit, so the port could "
                 "not be put back; nothing was touched";
        return Unwind();
    }
    // From here on the exit work gives the back end back.
    g_undo.count = 0;
    sys.use(g_opened);
    return true;
}

bool OpenBackend(const PrivilegedStep* privileged, bool* simulated, std::string* error)
{
    return OpenBackendOn(kHostStartupSys, privileged, simulated, error);
}
