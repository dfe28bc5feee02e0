// Splitting of the DOS command tail into C-style arguments.  DOS hands a
// program one line of text and leaves the splitting to it.
#pragma once

#include <cstdint>

// The tail at offset 0x80 of the program segment prefix: a length byte, up
// to 127 characters, then a carriage return.
constexpr int kCommandTailMaxLength = 127;
// Arguments are separated by at least one blank, so 127 characters hold at
// most 64 of them; argv[0] and the closing null pointer come on top.
constexpr int kMaxArguments = (kCommandTailMaxLength + 1) / 2 + 1;
constexpr int kProgramNameSize = 9;

struct CommandLine {
    char name[kProgramNameSize];
    char text[kCommandTailMaxLength + 1];
    char* argv[kMaxArguments + 1];
    int argc;
};

// Splits tail on blanks and tabs into line.argv[1..], with argv[0] a copy
// of program_name (cut to 8 characters) and argv[argc] null.  The text ends
// at the length byte's count or the first carriage return, whichever comes
// first.  Returns argc.
int SplitCommandTail(const std::uint8_t* tail, const char* program_name, CommandLine& line);
