#include "platform/host/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include "portio/services.h"

namespace {

const char* g_program = "lptpad";
bool g_flush_each;
// Set once standard output has failed: the reason is on standard error
// and nothing more is written there.
bool g_failed;

void ReportFailure(int err)
{
    g_failed = true;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", g_program,
                 std::strerror(err != 0 ? err : EIO));
    // Whatever stdio still holds would only fail again at exit, or raise
    // SIGPIPE there after the failure was reported.
    __fpurge(stdout);
}

// A report that shows nothing is no report: the program ends here, through
// exit() so that the exit routines put the port back.
[[noreturn]] void OutputFailed(int err)
{
    ReportFailure(err);
    std::exit(1);
}

// Hands a whole line to the device in one write; what the device took
// only in part is written on from where it stopped.
int WriteAll(const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR)
            continue;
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

} // namespace

void SetupOutput()
{
    struct stat st;
    g_flush_each = fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode);
    std::setvbuf(stdout, nullptr, g_flush_each ? _IOLBF : _IOFBF, BUFSIZ);
}

int Print(const char* format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    if (g_flush_each) {
        // The live test prints one line per pass to a character device; going
        // through stdio's buffer and then flushing it costs more than the
        // formatting itself.  The stdio buffer is always empty here, since
        // every print is written out, so the order of output is unchanged.
        char line[256];
        std::va_list copy;
        va_copy(copy, ap);
        const int n = std::vsnprintf(line, sizeof line, format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<std::size_t>(n) < sizeof line) {
            va_end(ap);
            const int err = WriteAll(line, static_cast<std::size_t>(n));
            if (err != 0)
                OutputFailed(err);
            return n;
        }
    }
    errno = 0;
    int n = std::vprintf(format, ap);
    va_end(ap);
    if (n >= 0 && g_flush_each && std::fflush(stdout) != 0)
        n = -1;
    if (n < 0 || std::ferror(stdout))
        OutputFailed(errno);
    return n;
}

int PrintDiagnostic(const char* format, ...)
{
    std::fprintf(stderr, "%s: ", g_program);
    std::va_list ap;
    va_start(ap, format);
    const int n = std::vfprintf(stderr, format, ap);
    va_end(ap);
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
    return g_flush_each;
}

bool PrintText(const char* text)
{
    errno = 0;
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    ReportFailure(errno);
    return false;
}

bool FlushOutput()
{
    if (g_failed)
        return true;
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    ReportFailure(errno);
    return false;
}
