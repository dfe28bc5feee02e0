#include "platform/dos/format.h"

namespace {

constexpr unsigned kDecimal = 10;
constexpr unsigned kHexadecimal = 16;
// Enough for 32 bits in any base from 2 up.
constexpr int kMaxDigits = 32;

struct Output {
    CharSink sink;
    void* context;
    int count;
};

void Emit(Output& out, char c)
{
    out.sink(c, out.context);
    ++out.count;
}

// A field of at least width characters, padded on the left with pad; a
// sign goes before zeros but after blanks.
struct Field {
    int width;
    char pad;
};

void EmitUnsigned(Output& out, unsigned value, unsigned base, Field field, bool negative = false)
{
    char digits[kMaxDigits];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    int fill = field.width - n - (negative ? 1 : 0);
    if (negative && field.pad == '0')
        Emit(out, '-');
    for (; fill > 0; --fill)
        Emit(out, field.pad);
    if (negative && field.pad != '0')
        Emit(out, '-');
    while (n > 0)
        Emit(out, digits[--n]);
}

void EmitSigned(Output& out, int value, Field field)
{
    // Negating in unsigned arithmetic keeps the most negative int exact.
    unsigned magnitude = static_cast<unsigned>(value);
    if (value < 0)
        magnitude = 0u - magnitude;
    EmitUnsigned(out, magnitude, kDecimal, field, value < 0);
}

void EmitString(Output& out, const char* s)
{
    if (s == nullptr)
        s = "(null)";
    while (*s != '\0')
        Emit(out, *s++);
}

} // namespace

int FormatTo(CharSink sink, void* context, const char* format, std::va_list ap)
{
    Output out{sink, context, 0};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            Emit(out, *p);
            continue;
        }
        const char* const directive = p + 1;
        Field field{0, ' '};
        if (*directive == '0') {
            field.pad = '0';
            ++p;
        }
        while (p[1] >= '0' && p[1] <= '9')
            field.width = field.width * 10 + (*++p - '0');
        const char conversion = *++p;
        switch (conversion) {
        case 'd':
            EmitSigned(out, va_arg(ap, int), field);
            break;
        case 'u':
            EmitUnsigned(out, va_arg(ap, unsigned), kDecimal, field);
            break;
        case 'x':
            EmitUnsigned(out, va_arg(ap, unsigned), kHexadecimal, field);
            break;
        case 's':
            EmitString(out, va_arg(ap, const char*));
            break;
        case 'c':
            Emit(out, static_cast<char>(va_arg(ap, int)));
            break;
        case '%':
            Emit(out, '%');
            break;
        case '\0':
            // A '%' that ends the format stands for itself, with what
            // followed it.
            Emit(out, '%');
            for (const char* q = directive; q < p; ++q)
                Emit(out, *q);
            return out.count;
        default:
            Emit(out, '%');
            for (const char* q = directive; q <= p; ++q)
                Emit(out, *q);
            break;
        }
    }
    return out.count;
}

void WrapAtBlanks(const char* text, int length, int columns, CharSink sink, void* context)
{
    constexpr int kIndent = 2;
    int at = 0;
    bool first = true;
    for (;;) {
        const int room = first ? columns : columns - kIndent;
        int end = length;
        if (length - at > room) {
            // The last blank that leaves the line within room, or else the
            // first one after it.
            end = at + room;
            while (end > at && text[end] != ' ')
                --end;
            if (end == at) {
                end = at + room;
                while (end < length && text[end] != ' ')
                    ++end;
            }
        }
        if (!first) {
            for (int i = 0; i < kIndent; ++i)
                sink(' ', context);
        }
        for (int i = at; i < end; ++i)
            sink(text[i], context);
        sink('\n', context);
        if (end >= length)
            return;
        at = end + 1;
        first = false;
    }
}
