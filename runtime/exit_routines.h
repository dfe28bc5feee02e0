// The list of routines that run at normal process exit, as atexit keeps it:
// the DOS runtime's own, and the POSIX host's, which runs it at a chosen
// point of its exit work.
#pragma once

// The C library guarantees room for 32; lptpad registers one.
constexpr int kMaxExitRoutines = 32;

using ExitRoutine = void (*)();

struct ExitRoutines {
    ExitRoutine routine[kMaxExitRoutines];
    int count;
};

// Returns 0, or -1 when the list is full.
int AddExitRoutine(ExitRoutines& list, ExitRoutine routine);

// Runs every registered routine once, the last registered first.
void RunExitRoutines(ExitRoutines& list);
