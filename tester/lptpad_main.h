// The test program's entry, called by each platform's start-up code.  Its
// result is the process exit code: 0 after a live test ended by a key, 1
// after any error.
#pragma once

int LptPadMain(int argc, char** argv);
