// The printf-style formatter behind Print on DOS.  Plain code with no
// system calls, so that the host tests run it as it is.
#pragma once

#include <cstdarg>

// Receives the formatted text one character at a time.
using CharSink = void (*)(char c, void* context);

// Formats like printf for the conversions lptpad prints: %d (int, decimal),
// %u (unsigned int, decimal), %x (unsigned int, lower-case hexadecimal, no
// leading zeros), %s, %c and %%, where %d, %u and %x take a minimum width padded with blanks, or
// with zeros after a 0 ("%02x").  Any other conversion is passed through as it stands, '%' and all.
// Returns the number of characters sent to sink.
int FormatTo(CharSink sink, void* context, const char* format, std::va_list ap);

// Sends text (length characters, no line end) to sink as lines of at most
// columns characters each, broken at blanks, each after the first
// indented by two blanks and each ended by "\n".  A word longer than a
// line stands on a line of its own.
void WrapAtBlanks(const char* text, int length, int columns, CharSink sink, void* context);
