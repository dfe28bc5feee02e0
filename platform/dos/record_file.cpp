#include "platform/dos/record_file.h"

#include <cstdarg>
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/format.h"
#include "platform/dos/text_stream.h"
#include "portio/services.h"

namespace {

constexpr const char* kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "LPT1", "LPT2",
                                        "LPT3", "LPT4", "COM1", "COM2", "COM3", "COM4"};

bool g_open;
std::uint16_t g_handle;
const char* g_path;
// The first failure, after which nothing more is written.
std::uint16_t g_error;
TextStream g_stream;

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void WriteOut(const char* text, std::uint16_t length)
{
    if (g_open && g_error == kDosDone)
        g_error = DosWrite(g_handle, text, length);
}

// Each line end takes a CR too, which the record's bound must count.
void PutToRecord(char c, void* line_ends)
{
    if (c == '\n')
        ++*static_cast<int*>(line_ends);
    TextStreamPut(g_stream, c);
}

void Refuse(const char* path)
{
    PrintDiagnostic("record file %s is a DOS device; name a file for the record\n", path);
}

} // namespace

bool NamesDosDevice(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    }
    for (const char* device : kDeviceNames) {
        const char* p = name;
        const char* d = device;
        while (*d != '\0' && Upper(*p) == *d) {
            ++p;
            ++d;
        }
        // DOS ignores the extension, and the blanks that pad a name.
        while (*p == ' ')
            ++p;
        if (*d == '\0' && (*p == '\0' || *p == '.'))
            return true;
    }
    return false;
}

bool OpenRecordFile(const char* path)
{
    if (NamesDosDevice(path)) {
        Refuse(path);
        return false;
    }
    std::uint16_t handle;
    const std::uint16_t result = DosCreate(path, &handle);
    if (result != kDosDone) {
        PrintDiagnostic("cannot create record file %s: %s\n", path, DosFailure(result));
        return false;
    }
    // Any other device is one that a driver answers for by a name of its
    // own.
    if (IsCharacterDevice(DosDeviceInformation(handle))) {
        (void)DosClose(handle);
        Refuse(path);
        return false;
    }
    g_open = true;
    g_handle = handle;
    g_path = path;
    TextStreamOpen(g_stream, WriteOut, false);
    return true;
}

// Its lines end in CR LF, as DOS's text files do; the scenario reader
// takes either.
int PrintRecord(const char* format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    int line_ends = 0;
    const int n = FormatTo(PutToRecord, &line_ends, format, ap);
    va_end(ap);
    return n + line_ends;
}

void FlushRecord()
{
    TextStreamFlush(g_stream);
}

bool CloseRecord()
{
    if (g_open) {
        FlushRecord();
        const std::uint16_t closed = DosClose(g_handle);
        if (g_error == kDosDone)
            g_error = closed;
        g_open = false;
    }
    if (g_error == kDosDone)
        return true;
    PrintDiagnostic("cannot write record file %s: %s\n", g_path, DosFailure(g_error));
    return false;
}
