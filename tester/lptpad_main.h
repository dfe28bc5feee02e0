// The test program's entry, called by each platform's start-up code.  Its
// result is the process exit code: 0 after a live test ended by a key, 1
// after any error.
#pragma once

#include <cstdint>

int LptPadMain(int argc, char** argv);

// The guided wiring check of printer port n, 1 to 4, asked for by the
// platform's own form of the command line: the run as far as the register
// dump, then the check in place of the live test.  asked is the button
// count given with the platform's option (option is its form, such as
// "--buttons", for the texts), or 0 for what detection finds.  0 when
// every line asked for is right, 1 otherwise and after any error.
int LptPadCheckMain(std::int16_t n, int asked, const char* option);
