// The key test on a POSIX host.  A terminal on standard input is put into
// non-canonical, no-echo mode at the first test, so that one key press is
// seen without Enter, and put back at exit, on every signal whose default
// action ends the process, and while the process is stopped (SIGTSTP); on
// SIGCONT in the foreground the live test's mode is set again, and at once
// when the kernel discards the stop (an orphaned process group).  Anything
// else on standard input counts as a key once it is readable, end of file
// included.  The key itself is never read; leaving the terminal at exit or
// on a signal that ends the process discards it.
#pragma once

[[nodiscard]] bool StdinKeyWaiting();

// The same on any descriptor; StdinKeyWaiting uses descriptor 0.
[[nodiscard]] bool KeyWaitingOn(int fd);

// From now on an interrupt (SIGINT, Ctrl-C) only asks, through
// InterruptAsked, for what is running to stop, unless the signal was
// ignored at start.  The wiring check asks for this, so that Ctrl-C
// still gives its summary and puts the port back.
void CatchInterrupt();

// Puts the terminal back as it was before the first key test, if it was
// changed, discarding what was typed meanwhile and still unread, and keeps
// it so from then on.  Safe to call more than once.
void RestoreKeyboard();
