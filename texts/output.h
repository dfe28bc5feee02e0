// What every platform says, after its name, when a write of standard
// output fails, with the system's reason.
#pragma once

#define LPTPAD_CANNOT_WRITE_STDOUT_TEXT "cannot write standard output: %s"
