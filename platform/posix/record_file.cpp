#include "platform/posix/record_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formatting/quote.h"
#include "portio/services.h"

namespace {

struct RecordFile {
    int fd = -1;
    std::string path;
    std::string kept; // formatted, not yet written
    int error = 0;    // the first failure, after which nothing more is written
};

RecordFile g_record;

constexpr char kNotRegular[] =
    " is not a regular file; name a regular file, or a new one, for the record";

std::string Named(const std::string& path)
{
    return "record file " + Quote(path, kShownNameMax);
}

} // namespace

// Opened without blocking and without truncating, so that a FIFO that
// no program reads cannot hold the start, and a file that is refused
// keeps what it held.
bool OpenRecordFile(const char* path, const struct stat* scenario, std::string* error)
{
    struct stat st;
    const bool exists = stat(path, &st) == 0;
    const char* refusal = nullptr;
    if (exists && !S_ISREG(st.st_mode))
        refusal = kNotRegular;
    int fd = -1;
    if (!refusal) {
        fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd < 0) {
            *error = "cannot open " + Named(path) + ": " + std::strerror(errno);
            return false;
        }
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            refusal = kNotRegular;
        else if (scenario && st.st_dev == scenario->st_dev && st.st_ino == scenario->st_ino)
            refusal = " is the scenario file; name another file for the record";
    }
    if (refusal) {
        if (fd >= 0)
            close(fd);
        *error = Named(path) + refusal;
        return false;
    }
    if (ftruncate(fd, 0) != 0) {
        *error = "cannot empty " + Named(path) + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    g_record = RecordFile{fd, path, "", 0};
    return true;
}

int PrintRecord(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const std::size_t at = g_record.kept.size();
        g_record.kept.resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&g_record.kept[at], static_cast<std::size_t>(n) + 1, format, again);
        g_record.kept.resize(at + static_cast<std::size_t>(n));
    }
    va_end(again);
    return n;
}

void FlushRecord()
{
    const char* text = g_record.kept.data();
    std::size_t left = g_record.kept.size();
    while (left != 0 && g_record.fd >= 0 && !g_record.error) {
        const ssize_t n = write(g_record.fd, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            g_record.error = n < 0 ? errno : EIO;
        else {
            text += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    g_record.kept.clear();
}

bool CloseRecord()
{
    FlushRecord();
    if (g_record.fd >= 0 && close(g_record.fd) != 0 && !g_record.error)
        g_record.error = errno;
    g_record.fd = -1;
    if (!g_record.error)
        return true;
    PrintDiagnostic("cannot write %s: %s\n", Named(g_record.path).c_str(),
                    std::strerror(g_record.error));
    return false;
}
