// The host program lptpad: the simulated PC when LPTPAD_SIM names one, the
// real printer ports otherwise.  Either way the choice is made once, before
// the program prints anything.
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/posix/console.h"
#include "platform/posix/exit_work.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/open_backend.h"
#include "platform/posix/record_file.h"
#include "platform/posix/startup.h"
#include "portio/services.h"
#include "runtime/command_line.h"
#include "sim/sim.h"
#include "tester/lptpad_main.h"
#include "texts/usage.h"
#include "texts/version.h"

namespace {

constexpr char kProgram[] = "lptpad";
constexpr char kCheckWord[] = "--check";
constexpr char kButtonsWord[] = "--buttons";
constexpr char kRecordWord[] = "--record";
constexpr CheckForms kForms{"lptpad --check", kButtonsWord, kRecordWord};

constexpr char kHelpText[] = LPTPAD_USAGE_TEXT LPTPAD_ABOUT_TEXT LPTPAD_CHECK_HELP_BEFORE
    "lptpad --check" LPTPAD_CHECK_HELP_AFTER LPTPAD_CHECK_BUTTONS_BEFORE
    "--buttons" LPTPAD_CHECK_BUTTONS_AFTER LPTPAD_CHECK_RECORD_BEFORE
    "--record" LPTPAD_CHECK_RECORD_AFTER "\n"
    "Environment:\n"
    "  LPTPAD_SIM=demo        run on a built-in simulated PC instead of the ports\n"
    "  LPTPAD_SIM=FILE        run on the simulated PC that a scenario file describes\n"
    "  LPTPAD_SIM_TRACE=FILE  with LPTPAD_SIM, write every port access to FILE\n"
    "\n"
    "The manual: man lptpad; troubleshooting: /usr/share/doc/lptpad/README.md\n";

constexpr char kVersionText[] = "lptpad " LPTPAD_VERSION "\n";

// The demo's stick goes round by itself, so a check on it reports faults
// that are none; the scenario of swapped wires answers as a person would.
constexpr char kDemoCheckNote[] =
    "The demo's stick moves by itself and does not answer the prompts.  One that\n"
    "does: LPTPAD_SIM=tests/program/scenarios/check-swapped.scn in the source\n"
    "tree, or /usr/share/doc/lptpad/examples/check-swapped.scn as installed.\n";

bool IsButtonsWord(const char* word)
{
    return SameWord(word, kButtonsWord);
}

bool IsRecordWord(const char* word)
{
    return SameWord(word, kRecordWord);
}

// The record is the caller's file, opened once every raised right is
// given up, as the simulated PC's files are; it may not be the scenario.
bool OpenRecord(const char* path, bool simulated, std::string* error)
{
    return OpenRecordFile(path, simulated ? SimScenarioFile() : nullptr, error);
}

} // namespace

int main(int argc, char** argv)
{
    OpenStandardDescriptors();
    // Answered before any back end is opened: no scenario is read, no port
    // or BIOS table is touched and no privilege is needed.
    if (OnlyArgumentIs(argc, argv, "--help"))
        return PrintText(kHelpText) ? 0 : 1;
    if (OnlyArgumentIs(argc, argv, "--version"))
        return PrintText(kVersionText) ? 0 : 1;
    const bool check = argc >= 2 && SameWord(argv[1], kCheckWord);
    CheckRequest request{};
    const int check_port =
        check ? CheckPortNumber(argc, argv, {IsButtonsWord, IsRecordWord}, &request) : 0;
    if (check && check_port == 0) {
        PrintDiagnostic(LPTPAD_CHECK_USAGE_TEXT "\n", kCheckWord, kButtonsWord, kRecordWord,
                        kProgram, kCheckWord);
        return 1;
    }
    std::string error;
    bool simulated = false;
    if (!OpenBackend(nullptr, &simulated, &error) ||
        (request.record && !OpenRecord(request.record, simulated, &error))) {
        PrintDiagnostic("%s\n", error.c_str());
        return 1;
    }
    SetupOutput();
    if (check) {
        const char* sim = std::getenv("LPTPAD_SIM");
        if (sim && SameWord(sim, "demo"))
            Print("%s", kDemoCheckNote);
        CatchInterrupt();
        const int code = LptPadCheckMain(static_cast<std::int16_t>(check_port), request.buttons,
                                         kForms, request.record);
        if (InterruptAsked())
            EndBySignalAfterExitWork(SIGINT);
        return code;
    }
    return LptPadMain(argc, argv);
}
