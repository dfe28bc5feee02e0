// lptpad-input: the joystick interface as an input device of the kernel,
// so that games and emulators on Linux can read it.  The driver samples the
// port; every change reaches /dev/input through uinput.
#include <string>

#include "driver/lptpad.h"
#include "input/device.h"
#include "input/options.h"
#include "input/refusals.h"
#include "input/sampler.h"
#include "input/sdl_mapping.h"
#include "input/start_input.h"
#include "platform/posix/console.h"
#include "platform/posix/startup.h"
#include "portio/services.h"
#include "tester/diagnose.h"

namespace {

constexpr char kProgram[] = "lptpad-input";

int Fail(const std::string& what)
{
    PrintDiagnostic("%s\n", what.c_str());
    return 1;
}

int UsageError(const std::string& what)
{
    PrintDiagnostic("%s\nTry '%s --help'.\n", what.c_str(), ProgramName());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    OpenStandardDescriptors();
    SetProgramName(kProgram);
    Options options;
    std::string error;
    switch (ParseOptions(argc, argv, &options, &error)) {
    case Parsed::kUsageError:
        return UsageError(error);
    case Parsed::kHelp:
        return PrintText(HelpText().c_str()) ? 0 : 1;
    case Parsed::kVersion:
        return PrintText(kVersionText) ? 0 : 1;
    case Parsed::kSdlMapping:
        return PrintText(SdlMappings(options.buttons).c_str()) ? 0 : 1;
    case Parsed::kRun:
        break;
    }
    // Before anything is claimed: a stop request during start-up then ends
    // the run at its first pass, through the same clean path.
    InstallStopSignals();

    const auto n = static_cast<std::int16_t>(options.port);
    StartedInput started{};
    if (!StartInput(n, &started, &error))
        return Fail(error);
    const int fd = started.uinput_fd;

    // From here on the driver's exit routine puts the port back at exit,
    // on every path below.
    const std::int16_t detected = InitLptPad(n);
    if (detected < 0) {
        Fail(InitFailure(detected, options.port));
        // The same explanation as lptpad gives after its verdict.
        if (detected == kLptPadNoInterface)
            ExplainNoInterface();
        else if (detected == kLptPadNoPort)
            ExplainMissingPort(n);
        return 1;
    }
    int buttons = 1;
    if (!ChooseButtons(options.buttons, detected, options.port, &buttons, &error))
        return Fail(error);

    const std::string name = options.name.empty() ? DefaultDeviceName(options.port) : options.name;
    const int kernel_port = started.kernel_port ? started.kernel_port(DataRegAddr) : -1;
    const std::string phys = PhysicalPath(options.port, kernel_port, DataRegAddr);
    if (!CreateInputDevice(fd, kUinputPath, name, phys, buttons, &error))
        return Fail(error);
    const Sampling sampling{fd,
                            buttons,
                            kNsPerSecond / options.rate,
                            started.tick,
                            options.debounce_ms,
                            options.release_delay_ms};
    const bool ok = RunSampling(sampling, &error);
    DestroyInputDevice(fd);
    return ok ? 0 : Fail(error);
}
