// The test program's entry, called by each platform's start-up code.  Its
// result is the process exit code: 0 after a live test ended by a key, 1
// after any error.
#pragma once

#include <cstdint>

#include "tester/record.h"

int LptPadMain(int argc, char** argv);

// The guided wiring check of printer port n, 1 to 4, asked for by the
// platform's own form of the command line (forms, for the texts): the run
// as far as the register dump, then the check in place of the live test.
// asked is the button count given with the button option, or 0 for what
// detection finds; record, when not null, names the file the platform
// opened for the record of the run.  0 when every line asked for is
// right, 1 otherwise and after any error, a record not written included.
int LptPadCheckMain(std::int16_t n, int asked, const CheckForms& forms, const char* record);
