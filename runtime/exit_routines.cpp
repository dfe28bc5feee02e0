#include "runtime/exit_routines.h"

int AddExitRoutine(ExitRoutines& list, ExitRoutine routine)
{
    if (list.count == kMaxExitRoutines)
        return -1;
    list.routine[list.count++] = routine;
    return 0;
}

void RunExitRoutines(ExitRoutines& list)
{
    // Taken off the list before it runs, so that a routine which registers
    // another still sees each run exactly once.
    while (list.count > 0) {
        const ExitRoutine routine = list.routine[--list.count];
        routine();
    }
}
