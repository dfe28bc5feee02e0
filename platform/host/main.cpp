// The Linux program lptpad: the simulated PC when LPTPAD_SIM names one, the
// real printer ports otherwise.  Either way the choice is made once, before
// the program prints anything.
#include <cstdio>
#include <string>

#include "platform/host/console.h"
#include "platform/host/open_backend.h"
#include "platform/host/startup.h"
#include "tester/lptpad_main.h"

int main(int argc, char** argv)
{
    OpenStandardDescriptors();
    std::string error;
    bool simulated = false;
    if (!OpenBackend(nullptr, &simulated, &error)) {
        std::fprintf(stderr, "lptpad: %s\n", error.c_str());
        return 1;
    }
    SetupOutput();
    return LptPadMain(argc, argv);
}
