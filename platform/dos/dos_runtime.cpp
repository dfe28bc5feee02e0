// The C runtime of the DOS program: start-up after the stack is set, the
// exit path, standard output and the exit-routine list.  Real mode, tiny
// model: CS, DS, ES and SS all hold the program segment prefix's segment.
#include <cstdarg>
#include <cstdint>

// The runtime shared with the host first: the order in which its inline
// functions first appear here is the order they take in the program.
#include "runtime/command_line.h"
#include "runtime/exit_routines.h"

#include "platform/dos/command_tail.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/format.h"
#include "platform/dos/record_file.h"
#include "platform/dos/text_stream.h"
#include "portio/services.h"
#include "tester/lptpad_main.h"
#include "texts/output.h"
#include "texts/usage.h"

// The program's name as start.S puts it in front of its own errors.
extern "C" const char error_prefix[];

namespace {

constexpr std::uint16_t kStdoutHandle = 1;
constexpr std::uint16_t kStderrHandle = 2;
constexpr std::uint16_t kCommandTailOffset = 0x80;
constexpr const char kProgramName[] = "LPTPAD";
constexpr const char kHelpText[] = LPTPAD_USAGE_TEXT LPTPAD_ABOUT_TEXT LPTPAD_CHECK_HELP_BEFORE
    "LPTPAD /C" LPTPAD_CHECK_HELP_AFTER LPTPAD_CHECK_BUTTONS_BEFORE
    "/B" LPTPAD_CHECK_BUTTONS_AFTER LPTPAD_CHECK_RECORD_BEFORE "/R" LPTPAD_CHECK_RECORD_AFTER "\n"
    "Troubleshooting tips are in the documentation that comes with LPTPAD.COM.\n";

constexpr std::uint16_t kDosExit = 0x4c00;

TextStream g_stdout;
bool g_stdout_device;
TextStream g_stderr;
ExitRoutines g_exit_routines;
CommandLine g_command_line;

[[noreturn]] void ExitProcess(int code);

// Set once the program is on its way out, when a failed write can only
// change the exit code.
bool g_exiting;
int g_exit_code;
// The first failed write of standard output is reported, and nothing is
// written there again.
bool g_stdout_failed;

// A report that does not arrive is no report: the first failure ends the
// program through the normal exit path, so the port is put back.
void WriteStdout(const char* data, std::uint16_t length)
{
    if (g_stdout_failed)
        return;
    const std::uint16_t result = DosWrite(kStdoutHandle, data, length);
    if (result == kDosDone)
        return;
    g_stdout_failed = true;
    PrintDiagnostic(LPTPAD_CANNOT_WRITE_STDOUT_TEXT "\n", DosFailure(result));
    if (!g_exiting)
        ExitProcess(1);
    g_exit_code = 1;
}

void WriteStderr(const char* data, std::uint16_t length)
{
    (void)DosWrite(kStderrHandle, data, length);
}

void PutToStream(char c, void* stream)
{
    TextStreamPut(*static_cast<TextStream*>(stream), c);
}

int PrintTo(TextStream& stream, const char* format, std::va_list ap)
{
    const int n = FormatTo(PutToStream, &stream, format, ap);
    TextStreamEndPrint(stream);
    return n;
}

// To a file the buffer's last block, often the whole report, is written
// only here, after the exit routines: its failure still sets exit code 1.
[[noreturn]] void ExitProcess(int code)
{
    g_exiting = true;
    g_exit_code = code;
    RunExitRoutines(g_exit_routines);
    TextStreamFlush(g_stdout);
    const auto ax = static_cast<std::uint16_t>(kDosExit | (g_exit_code & 0xff));
    __asm__ __volatile__("int $0x21" : : "a"(ax));
    __builtin_unreachable();
}

// The tail sits at a fixed offset in the data segment; laundering the
// address keeps the compiler from treating it as a near-null pointer.
const std::uint8_t* CommandTail()
{
    std::uint32_t offset = kCommandTailOffset;
    __asm__("" : "+r"(offset));
    return reinterpret_cast<const std::uint8_t*>(offset);
}

// DOS switches go by either case.
bool IsButtonsSwitch(const char* word)
{
    return SameWord(word, "/B") || SameWord(word, "/b");
}

bool IsRecordSwitch(const char* word)
{
    return SameWord(word, "/R") || SameWord(word, "/r");
}

} // namespace

int Print(const char* format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    const int n = PrintTo(g_stdout, format, ap);
    va_end(ap);
    return n;
}

// A diagnostic is one line however long, and the DOS screen would break
// it at its 80th column, mid-word: it is broken at blanks instead, into
// lines that leave the last column free.
namespace {

constexpr int kDiagnosticColumns = 79;
constexpr int kDiagnosticMax = 480;

struct DiagnosticLine {
    char text[kDiagnosticMax];
    int used;
};

void PutToLine(char c, void* line)
{
    auto* l = static_cast<DiagnosticLine*>(line);
    if (l->used < kDiagnosticMax)
        l->text[l->used++] = c;
}

DiagnosticLine g_diagnostic;

} // namespace

int PrintDiagnostic(const char* format, ...)
{
    DiagnosticLine& line = g_diagnostic;
    line.used = 0;
    for (const char* p = error_prefix; *p != '\0'; ++p)
        PutToLine(*p, &line);
    std::va_list ap;
    va_start(ap, format);
    const int n = FormatTo(PutToLine, &line, format, ap);
    va_end(ap);
    int length = line.used;
    if (length > 0 && line.text[length - 1] == '\n')
        --length;
    WrapAtBlanks(line.text, length, kDiagnosticColumns, PutToStream, &g_stderr);
    TextStreamEndPrint(g_stderr);
    return n;
}

bool OutputIsDevice()
{
    return g_stdout_device;
}

void WriteOutEachPrint()
{
    TextStreamFlush(g_stdout);
    g_stdout.flush_each_print = true;
}

int RegisterExitRoutine(void (*routine)())
{
    return AddExitRoutine(g_exit_routines, routine);
}

// Entered from start.S with the stack set and the storage zeroed.
extern "C" [[noreturn]] void DosStart()
{
    g_stdout_device = IsCharacterDevice(DosDeviceInformation(kStdoutHandle));
    TextStreamOpen(g_stdout, WriteStdout, g_stdout_device);
    // Diagnostics show at once wherever they go.
    TextStreamOpen(g_stderr, WriteStderr, true);
    SplitCommandTail(CommandTail(), kProgramName, g_command_line);
    // DOS's own convention since version 5: /? alone asks for help, which
    // comes before the survey, so no port is touched.
    if (OnlyArgumentIs(g_command_line.argc, g_command_line.argv, "/?")) {
        Print("%s", kHelpText);
        ExitProcess(0);
    }
    // DOS switches go by either case.
    char** const argv = g_command_line.argv;
    const int argc = g_command_line.argc;
    if (argc >= 2 && (SameWord(argv[1], "/C") || SameWord(argv[1], "/c"))) {
        CheckRequest request{};
        const int n = CheckPortNumber(argc, argv, {IsButtonsSwitch, IsRecordSwitch}, &request);
        if (n == 0) {
            PrintDiagnostic(LPTPAD_CHECK_USAGE_TEXT "\n", argv[1], "/B", "/R", kProgramName,
                            argv[1]);
            ExitProcess(1);
        }
        if (request.record && !OpenRecordFile(request.record))
            ExitProcess(1);
        ExitProcess(LptPadCheckMain(static_cast<std::int16_t>(n), request.buttons,
                                    {"LPTPAD /C", "/B", "/R"}, request.record));
    }
    ExitProcess(LptPadMain(argc, argv));
}

// The compiler may emit calls to these for structure copies and clears.
// The string instructions keep it from recognising a loop here as memset
// itself.  DS and ES both hold the program's segment.
extern "C" void* memset(void* dest, int c, std::size_t n)
{
    void* d = dest;
    __asm__ __volatile__("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dest;
}

extern "C" void* memcpy(void* dest, const void* src, std::size_t n)
{
    void* d = dest;
    __asm__ __volatile__("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dest;
}
