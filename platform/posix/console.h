#pragma once

// Chooses the buffering of standard output: a character device (terminal,
// /dev/null, a printer) sees every formatted print at once; a file or a
// pipe gets full buffering and is written out when the buffer fills and at
// exit.
void SetupOutput();

// Writes out what standard output still holds, for the exit work.  False,
// with the line already on standard error, when that write failed; a
// failure reported earlier is not reported again.
[[nodiscard]] bool FlushOutput();

// Writes text to standard output at once, for an answer that is all a run
// prints (--help, --version).  False, with the line on standard error, when
// the write failed.
[[nodiscard]] bool PrintText(const char* text);

// The name in front of every line on standard error: "lptpad" unless the
// program says otherwise before it prints anything.
void SetProgramName(const char* name);
[[nodiscard]] const char* ProgramName();
