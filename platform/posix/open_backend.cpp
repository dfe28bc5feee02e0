#include "platform/posix/open_backend.h"

#include <cstdlib>

#include "platform/backend/backend.h"
#include "platform/posix/console.h"
#include "platform/posix/exit_work.h"
#include "platform/posix/os.h"
#include "platform/posix/startup.h"
#include "platform/sim/sim.h"

namespace {

// Lets go of whatever the back end holds, when start-up fails after it.
void Abandon(const PortBackend& backend)
{
    std::string ignored;
    if (backend.finish)
        (void)backend.finish(&ignored);
}

} // namespace

bool OpenBackend(bool (*privileged)(std::string* error), bool* simulated, std::string* error)
{
    const char* sim = std::getenv("LPTPAD_SIM");
    const char* trace = std::getenv("LPTPAD_SIM_TRACE");
    if (!SimulatorAllowed(StartedPrivileged(), sim, trace, error))
        return false;
    // A stray "LPTPAD_SIM=" must not drive the real ports.
    if (sim && *sim == '\0') {
        *error = "LPTPAD_SIM is empty: set it to demo or to a scenario file for the simulated PC, "
                 "or unset it for the real printer ports";
        return false;
    }
    PortBackend backend{};
    *simulated = sim != nullptr;
    if (!(sim ? OpenSimulatedPc(sim, trace, &backend, error)
              : OpenHardware(ProgramName(), &backend, error)))
        return false;
    if (privileged && !privileged(error)) {
        Abandon(backend);
        return false;
    }
    if (!*simulated && !DropHardwareRights(ProgramName(), error))
        return false;
    if (!StartExitWork(backend.finish)) {
        Abandon(backend);
        *error = "the C library has no room for the work to be done at exit, so the port could "
                 "not be put back; nothing was touched";
        return false;
    }
    UseBackend(backend);
    return true;
}
