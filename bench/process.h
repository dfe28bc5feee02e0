// Child processes for the benchmarks that run whole programs: started with
// chosen descriptors and environment, watched through /proc while they run,
// and reaped with their resource usage.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

struct Child {
    pid_t pid = -1;
    int exit_code = -1; // -1 while running or after a signal
    int signal = 0;
    long max_rss_kib = 0;
};

// Starts path with args, its standard streams on in_fd, out_fd and
// /dev/null (see SpawnProgram).
Child Spawn(const std::string& path, const std::vector<std::string>& args,
            const std::vector<std::string>& env, int in_fd, int out_fd);

// Bytes the child has handed to write() so far, from /proc/PID/io; -1 if
// the child is gone.
std::int64_t BytesWritten(pid_t pid);

// Reaps the child, killing it if it has not ended within timeout.  Fills in
// the exit code or signal and the peak resident set size.  False on timeout.
bool Reap(Child* child, std::chrono::milliseconds timeout);

// Reads whatever fd holds now, without blocking, appending to *out when it
// is not null.  False once fd reports end of file or an error.
bool Drain(int fd, std::string* out);
