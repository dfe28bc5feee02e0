#include "platform/host/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "portio/platform.h"

namespace {
bool g_flush_each;
}

void SetupOutput()
{
    struct stat st;
    g_flush_each = fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode);
    std::setvbuf(stdout, nullptr, g_flush_each ? _IOLBF : _IOFBF, BUFSIZ);
}

namespace {

// Hands a whole line to the device in one write.
bool WriteAll(const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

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
            return WriteAll(line, static_cast<std::size_t>(n)) ? n : -1;
        }
    }
    const int n = std::vprintf(format, ap);
    va_end(ap);
    if (g_flush_each)
        std::fflush(stdout);
    return n;
}

int PrintDiagnostic(const char* format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    const int n = std::vfprintf(stderr, format, ap);
    va_end(ap);
    return n;
}

bool OutputIsDevice()
{
    return g_flush_each;
}

int RegisterExitRoutine(void (*routine)())
{
    return std::atexit(routine);
}
