#include "platform/posix/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "portio/services.h"
#include "texts/output.h"

namespace {

const char* g_program = "lptpad";
// Standard output is a character device.
bool g_device;
// Every print is written out at its end: on a character device always, on
// a file or a pipe once the live test has started.
bool g_flush_each;
// Set once standard output has failed: the reason is on standard error
// and nothing more is written there.
bool g_failed;

// Standard output's own buffer rather than stdio's, so that every byte
// goes through the one writer below.
char g_buffer[BUFSIZ];
std::size_t g_used;

void ReportFailure(int err)
{
    g_failed = true;
    g_used = 0;
    PrintDiagnostic(LPTPAD_CANNOT_WRITE_STDOUT_TEXT "\n", std::strerror(err != 0 ? err : EIO));
}

// A report that shows nothing is no report: the program ends here, through
// exit() so that the exit routines put the port back.
[[noreturn]] void OutputFailed(int err)
{
    ReportFailure(err);
    std::exit(1);
}

// The one writer of standard output.  What the device took only in part
// is written on from where it stopped.  A descriptor that another program
// left non-blocking (a terminal, a pipe) answers EAGAIN while its reader
// is slow: that is a wait for room, not a failure.
int WriteAll(const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&room, 1, -1) < 0 && errno != EINTR)
                return errno;
            continue;
        }
        if (w < 0)
            return errno;
        // No progress and no error: retrying would spin for ever.
        if (w == 0)
            return EIO;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

int WriteBuffer()
{
    const std::size_t n = g_used;
    g_used = 0;
    return n != 0 ? WriteAll(g_buffer, n) : 0;
}

// Buffers text, writing the buffer out whenever it fills; a text longer
// than the whole buffer goes straight after what was buffered before it.
int Put(const char* p, std::size_t n)
{
    if (g_used + n > sizeof g_buffer) {
        if (const int err = WriteBuffer())
            return err;
        if (n >= sizeof g_buffer)
            return WriteAll(p, n);
    }
    std::memcpy(g_buffer + g_used, p, n);
    g_used += n;
    return 0;
}

// The live test prints one line per pass to a character device: that
// line goes from the formatting buffer to the writer without a copy.
int Emit(const char* p, std::size_t n)
{
    if (g_flush_each && g_used == 0)
        return WriteAll(p, n);
    int err = Put(p, n);
    if (err == 0 && g_flush_each)
        err = WriteBuffer();
    return err;
}

int EmitLonger(const char* format, std::va_list ap, std::size_t length)
{
    std::vector<char> text(length + 1);
    std::vsnprintf(text.data(), text.size(), format, ap);
    return Emit(text.data(), length);
}

} // namespace

void SetupOutput()
{
    struct stat st;
    g_device = fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode);
    g_flush_each = g_device;
}

int Print(const char* format, ...)
{
    // Standard output failed while a diagnostic wrote it out: the reason is
    // on standard error already.
    if (g_failed)
        std::exit(1);
    std::va_list ap;
    va_start(ap, format);
    // Every text of the program fits the line; a longer one is formatted
    // again at its own length.
    char line[256];
    std::va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    int err = 0;
    if (n < 0)
        err = errno;
    else if (static_cast<std::size_t>(n) < sizeof line)
        err = Emit(line, static_cast<std::size_t>(n));
    else
        err = EmitLonger(format, ap, static_cast<std::size_t>(n));
    va_end(ap);
    if (err != 0 || n < 0)
        OutputFailed(err);
    return n;
}

int PrintDiagnostic(const char* format, ...)
{
    // Formatted whole and written in one go: standard error is unbuffered,
    // and a line in two writes can be split by another writer's.
    std::va_list ap;
    va_start(ap, format);
    std::va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string line = std::string(g_program) + ": ";
    if (n > 0) {
        const std::size_t head = line.size();
        line.resize(head + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&line[head], static_cast<std::size_t>(n) + 1, format, again);
        line.pop_back();
    }
    va_end(again);
    // Standard output first, whatever it is: where both streams go to one
    // file or pipe, its reader sees the lines in the order they were made.
    if (!g_failed) {
        if (const int err = WriteBuffer())
            ReportFailure(err);
    }
    std::fputs(line.c_str(), stderr);
    return n;
}

void SetProgramName(const char* name)
{
    g_program = name;
}

const char* ProgramName()
{
    return g_program;
}

bool OutputIsDevice()
{
    return g_device;
}

void WriteOutEachPrint()
{
    g_flush_each = true;
    if (g_failed)
        return;
    if (const int err = WriteBuffer())
        OutputFailed(err);
}

bool PrintText(const char* text)
{
    int err = WriteBuffer();
    if (err == 0)
        err = WriteAll(text, std::strlen(text));
    if (err == 0)
        return true;
    ReportFailure(err);
    return false;
}

bool FlushOutput()
{
    if (g_failed)
        return true;
    if (const int err = WriteBuffer()) {
        ReportFailure(err);
        return false;
    }
    return true;
}
