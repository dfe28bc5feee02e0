// Start-up on a Linux host: the simulated PC when LPTPAD_SIM names one,
// the real printer ports otherwise.  Either way the choice is made here,
// once, before the program prints anything.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/host/backend.h"
#include "platform/host/console.h"
#include "platform/linux/hardware.h"
#include "sim/sim.h"
#include "tester/lptpad_main.h"

namespace {
PortBackend g_b;
}

int main(int argc, char** argv)
{
    std::string error;
    PortBackend& backend = g_b;
    const char* sim = std::getenv("LPTPAD_SIM");
    const bool ok = sim ? OpenSimulatedPc(sim, std::getenv("LPTPAD_SIM_TRACE"), &backend, &error)
                        : OpenHardware(&backend, &error);
    if (!ok) {
        std::fprintf(stderr, "lptpad: %s\n", error.c_str());
        return 1;
    }
    UseBackend(backend);
    // Registered before the driver's exit routine, so it runs after it.
    std::atexit([] {
        std::string e;
        if (g_b.finish && !g_b.finish(&e)) {
            std::fflush(stdout);
            std::fprintf(stderr, "lptpad: %s\n", e.c_str());
            _exit(1);
        }
    });
    SetupOutput();
    return LptPadMain(argc, argv);
}
