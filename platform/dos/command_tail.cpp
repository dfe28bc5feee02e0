#include "platform/dos/command_tail.h"

namespace {

constexpr char kCarriageReturn = '\r';

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

int SplitCommandTail(const std::uint8_t* tail, const char* program_name, CommandLine& line)
{
    int n = 0;
    while (n < kProgramNameSize - 1 && program_name[n] != '\0') {
        line.name[n] = program_name[n];
        ++n;
    }
    line.name[n] = '\0';
    line.argc = 0;
    line.argv[line.argc++] = line.name;

    int length = tail[0];
    if (length > kCommandTailMaxLength)
        length = kCommandTailMaxLength;
    int end = 0;
    while (end < length && static_cast<char>(tail[1 + end]) != kCarriageReturn) {
        line.text[end] = static_cast<char>(tail[1 + end]);
        ++end;
    }
    line.text[end] = '\0';

    // Each separator that ends an argument becomes its terminator.
    bool in_argument = false;
    for (int i = 0; i < end; ++i) {
        if (IsSeparator(line.text[i])) {
            line.text[i] = '\0';
            in_argument = false;
        } else if (!in_argument) {
            line.argv[line.argc++] = &line.text[i];
            in_argument = true;
        }
    }
    line.argv[line.argc] = nullptr;
    return line.argc;
}
