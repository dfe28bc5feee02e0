// The simulated PC's trace of every port access: the files side opens it
// and hands it over, the model writes it, and its end says whether all of
// it was written.
#pragma once

#include <cstdio>
#include <string>

#include <sys/stat.h>

// Opens the trace file at path, emptied when it is a regular file; a
// trace that names the scenario file (when scenario is not null) or a
// FIFO that no program reads is refused.  nullptr, with *error, when it
// cannot be had.
[[nodiscard]] std::FILE* OpenTrace(const char* path, const struct stat* scenario,
                                   std::string* error);

// From now on the trace goes to stream (nullptr for none), whose name is
// path for the errors; a trace before it is dropped.
void SimTraceTo(std::FILE* stream, const std::string& path);

// One line of the trace; after the first failure nothing more is written.
void SimTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A new load ends the trace of the one before, whatever became of it.
void SimTraceDrop();
// Closes the trace; false, with *error, when any of it was not written.
[[nodiscard]] bool SimTraceClose(std::string* error);
