#include "input/platform.h"

#include <cstdlib>

#include "platform/host/backend.h"
#include "platform/linux/hardware.h"
#include "sim/sim.h"

bool OpenPlatform(InputPlatform* platform, std::string* error)
{
    PortBackend backend{};
    const char* sim = std::getenv("LPTPAD_SIM");
    const bool ok = sim ? OpenSimulatedPc(sim, std::getenv("LPTPAD_SIM_TRACE"), &backend, error)
                        : OpenHardware(&backend, error);
    if (!ok)
        return false;
    UseBackend(backend);
    platform->tick = sim ? SimTick : nullptr;
    return true;
}
