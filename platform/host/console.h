#pragma once

// Chooses the buffering of standard output: a character device (terminal,
// /dev/null, a printer) sees every formatted print at once; a file or a
// pipe gets full buffering and is written out at exit.
void SetupOutput();
