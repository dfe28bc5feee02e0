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

void EmitUnsigned(Output& out, unsigned value, unsigned base)
{
    char digits[kMaxDigits];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    while (n > 0)
        Emit(out, digits[--n]);
}

void EmitSigned(Output& out, int value)
{
    // Negating in unsigned arithmetic keeps the most negative int exact.
    unsigned magnitude = static_cast<unsigned>(value);
    if (value < 0) {
        Emit(out, '-');
        magnitude = 0u - magnitude;
    }
    EmitUnsigned(out, magnitude, kDecimal);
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
        const char conversion = *++p;
        switch (conversion) {
        case 'd':
            EmitSigned(out, va_arg(ap, int));
            break;
        case 'x':
            EmitUnsigned(out, va_arg(ap, unsigned), kHexadecimal);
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
            // A '%' that ends the format stands for itself.
            Emit(out, '%');
            return out.count;
        default:
            Emit(out, '%');
            Emit(out, conversion);
            break;
        }
    }
    return out.count;
}
