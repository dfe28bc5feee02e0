#include "platform/host/console.h"

#include <cstdarg>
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

int Print(const char* format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    const int n = std::vprintf(format, ap);
    va_end(ap);
    if (g_flush_each)
        std::fflush(stdout);
    return n;
}

int RegisterExitRoutine(void (*routine)())
{
    return std::atexit(routine);
}
