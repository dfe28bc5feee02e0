// Whole runs of the lptpad binary on the simulated PC and of the reference
// loop beside it, each to a fixed number of live-test passes and timed by
// the CPU time the child has used when it ends.
#pragma once

#include <string>

enum class Subject { kProgram, kReference };
const char* SubjectName(Subject who);

enum class Sink { kNull, kFile, kPty };
const char* SinkName(Sink sink);

struct Usage {
    bool ok = false;
    std::string error;
    double cpu_s = 0;     // user and system time, as wait4() reports it
    long max_rss_kib = 0; // the child's peak resident set, as last seen running
};

// Runs who for exactly `passes` live-test passes (none: start-up and exit
// alone) with standard output on sink and /dev/null on standard input.
Usage RunPasses(Subject who, Sink sink, long passes);
