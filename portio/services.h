// Services of the system lptpad runs on, other than port access: the key
// test, formatted output to standard output and standard error, what the
// platform can say about a missing port, and the exit-routine registration.
// Each platform supplies them at link time.
#pragma once

#include <cstdint>

// True when a key is waiting on standard input.  The key is never taken.
[[nodiscard]] bool PollKey();

// printf-style output to standard output (%d, %u, %x, %s, %c, %%).  Written out
// at once when standard output is a character device, buffered otherwise
// until WriteOutEachPrint.
int Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line on standard error, the diagnostic stream, with the program's
// name and ": " in front, written out at once, after what standard output
// still held.  Nothing that a script reading standard output relies on
// goes here.
int PrintDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));

// After "error, parallel port N does not exist": one or two lines on the
// diagnostic stream saying where the platform looked for printer ports and
// what it found there.
void ExplainMissingPort(std::int16_t n);

// True when standard output is a character device (a console, a printer),
// which shows every print at once; false for a file or a pipe.
[[nodiscard]] bool OutputIsDevice();

// Writes out what standard output holds and, from then on, every print at
// its end, wherever standard output goes.  The live test calls it as it
// starts, so that a file or a pipe has the survey and the verdict at once
// and each status line as it is made, and a run ended by a break key or a
// signal keeps them.
void WriteOutEachPrint();

// Milliseconds on a clock that only runs forward, for waits that go at a
// person's pace.  The count wraps round, so only differences between two
// readings mean anything.  Its resolution is the platform's: 1 ms on
// Linux, one tick of the BIOS timer (about 55 ms) on DOS.
[[nodiscard]] std::uint32_t ClockMs();

// Microseconds on a clock that only runs forward, for timing a switch:
// counted in 32 bits from the first reading, so it wraps round after
// about 71 minutes and only differences between readings closer together
// than that mean anything.  CLOCK_MONOTONIC on Linux; on DOS the system
// timer's channel 0 with the BIOS tick count, the only system-board ports
// the program reads, to about a microsecond.
[[nodiscard]] std::uint32_t ClockUs();

// True once after the process was stopped and went on again (Ctrl-Z and
// fg on Linux): a wait at a person's pace starts over, since the time
// spent stopped was no time to answer in.  DOS has no such stop, so there
// it is always false.
[[nodiscard]] bool ResumedFromStop();

// True once an interrupt (Ctrl-C) asked the wiring check to stop, which
// it then does as after a key, saying so; the program then ends as an
// interrupt does.  Only the check asks.  DOS's break ends the program
// through DOS, so there it is always false.
[[nodiscard]] bool InterruptAsked();

// Gives the processor away for a few tens of microseconds, for a loop that
// waits for a person and times what it sees: on Linux other programs get
// the time.  DOS runs nothing else, so there it returns at once.
void IdleBriefly();

// The record of a wiring check (--record FILE on Linux, /R FILE on DOS),
// a file the platform opened before the program started: printf-style
// text for it, kept until FlushRecord (and written out early only when
// the platform's buffer fills).  Returns the bytes it adds to the file,
// each line end as the platform writes it.
int PrintRecord(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FlushRecord();

// Ends the record.  False, with one line on the diagnostic stream naming
// the file and the cause, when any of it was not written.
[[nodiscard]] bool CloseRecord();

// The step of a simulated PC's clock that does not follow real time, in
// microseconds, or 0 on real time.  A DOS program cannot tell a simulated
// PC from a real one, so there it is always 0.
[[nodiscard]] std::uint32_t ClockStepUs();

// Runs routine at normal process exit, after routines registered later.
int RegisterExitRoutine(void (*routine)());
