// lptpad-input's command line.
#pragma once

#include <string>

enum class Buttons { kAuto, kOne, kFour };

struct Options {
    int port = 0;
    int rate = 0;
    int debounce_ms = 0;
    int release_delay_ms = 0;
    Buttons buttons = Buttons::kAuto;
    std::string name; // empty: the default name for the port
};

enum class Parsed { kRun, kSdlMapping, kHelp, kVersion, kUsageError };

// Reads argv into *options.  kSdlMapping: --sdl-mapping was given, with no
// port; options->buttons says which lines to print.  On kUsageError *error holds one line, without
// the program's name, saying what is wrong.
[[nodiscard]] Parsed ParseOptions(int argc, char** argv, Options* options, std::string* error);

// The text of --help and of --version.
[[nodiscard]] std::string HelpText();
extern const char kVersionText[];
