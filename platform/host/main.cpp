// Start-up on a Linux host: the simulated PC when LPTPAD_SIM names one,
// the real printer ports otherwise.  Either way the choice is made here,
// once, before the program prints anything.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/auxv.h>

#include "platform/host/backend.h"
#include "platform/host/console.h"
#include "platform/host/exit_work.h"
#include "platform/host/startup.h"
#include "platform/linux/hardware.h"
#include "sim/sim.h"
#include "tester/lptpad_main.h"

namespace {

int Fail(const std::string& error)
{
    std::fprintf(stderr, "lptpad: %s\n", error.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    OpenStandardDescriptors();
    std::string error;
    const char* sim = std::getenv("LPTPAD_SIM");
    const char* trace = std::getenv("LPTPAD_SIM_TRACE");
    if (!SimulatorAllowed(getauxval(AT_SECURE) != 0, sim, trace, &error))
        return Fail(error);
    PortBackend backend{};
    const bool ok =
        sim ? OpenSimulatedPc(sim, trace, &backend, &error) : OpenHardware(&backend, &error);
    if (!ok)
        return Fail(error);
    UseBackend(backend);
    SetupOutput();
    // Only once the back end is open: one that failed has nothing to finish.
    if (!StartExitWork(backend.finish)) {
        if (backend.finish)
            backend.finish(&error);
        return Fail("the C library has no room for the work to be done at exit, so the port "
                    "could not be put back; nothing was touched");
    }
    return LptPadMain(argc, argv);
}
