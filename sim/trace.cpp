#include "sim/trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formatting/quote.h"

namespace {

// The trace outlives SimLoad, which tests and benchmarks call many times.
struct TraceFile {
    std::FILE* stream = nullptr;
    std::string path;
    // The first failure to write it, after which nothing more is written.
    int error = 0;
};

TraceFile g_trace;

// A trace cut short must not pass for a whole one: the first failure is
// kept for the exit and ends the tracing.
void RememberTraceError(int error)
{
    if (!g_trace.error)
        g_trace.error = error ? error : EIO;
}

void TraceFailed()
{
    RememberTraceError(errno);
    std::fclose(g_trace.stream);
    g_trace.stream = nullptr;
}

std::string CannotWriteTrace(const std::string& path, int error)
{
    return "cannot write trace file " + Quote(path, kShownNameMax) + ": " + std::strerror(error);
}

} // namespace

// Opens the trace without truncating it first, so that a trace that names
// the scenario file is refused with the file still whole.  A FIFO that no
// program reads would hold a plain open, and the start with it, until one
// came; opened without blocking, it is refused at once with ENXIO.  The
// writes then block again, so that a slow reader slows the run instead of
// losing lines.
std::FILE* OpenTrace(const char* path, const struct stat* scenario, std::string* error)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    const int open_error = errno;
    struct stat st;
    if (fd < 0 && open_error == ENXIO && stat(path, &st) == 0 && S_ISFIFO(st.st_mode)) {
        *error = "trace file " + Quote(path, kShownNameMax) +
                 " is a FIFO that no program reads; start its reader first or name a regular "
                 "file for the trace";
        return nullptr;
    }
    const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && fstat(fd, &st) == 0) {
        if (scenario && st.st_dev == scenario->st_dev && st.st_ino == scenario->st_ino) {
            close(fd);
            *error = "trace file " + Quote(path, kShownNameMax) +
                     " is the scenario file; name another file for the trace";
            return nullptr;
        }
        // Only a regular file has a length to cut; a device or a pipe is
        // written as it is.
        if (!S_ISREG(st.st_mode) || ftruncate(fd, 0) == 0) {
            if (std::FILE* out = fdopen(fd, "w"))
                return out;
        }
    }
    const int saved = fd >= 0 ? errno : open_error;
    if (fd >= 0)
        close(fd);
    *error = CannotWriteTrace(path, saved);
    return nullptr;
}

void SimTraceTo(std::FILE* stream, const std::string& path)
{
    SimTraceDrop();
    g_trace = TraceFile{stream, path, 0};
}

void SimTrace(const char* format, ...)
{
    if (!g_trace.stream)
        return;
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(g_trace.stream, format, args);
    va_end(args);
    if (n < 0)
        TraceFailed();
}

void SimTraceDrop()
{
    if (g_trace.stream)
        std::fclose(g_trace.stream);
    g_trace.stream = nullptr;
}

bool SimTraceClose(std::string* error)
{
    if (g_trace.stream) {
        // The end of a buffered trace is written only now, and a file
        // system may refuse it as late as the close.
        if (std::fflush(g_trace.stream) != 0)
            RememberTraceError(errno);
        if (std::fclose(g_trace.stream) != 0)
            RememberTraceError(errno);
        g_trace.stream = nullptr;
    }
    if (!g_trace.error)
        return true;
    *error = CannotWriteTrace(g_trace.path, g_trace.error);
    return false;
}
