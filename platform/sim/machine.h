// What the simulated PC's model and its files say to each other: the
// model writes the trace, and the files side opens it, knows its name and
// judges it at the end.
#pragma once

#include <string>

// The model's back-end functions that OpenSimulatedPc hands out beside the
// port accesses.
[[nodiscard]] bool SimFinish(std::string* error);
[[nodiscard]] std::string SimWhereLooked();

// One line of the trace; after the first failure nothing more is written.
void SimTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A new load ends the trace of the one before, whatever became of it.
void SimTraceDrop();
// Closes the trace; false, with *error, when any of it was not written.
[[nodiscard]] bool SimTraceClose(std::string* error);
