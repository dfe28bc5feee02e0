// The BIOS table's explanation as the host's back ends hand it on from
// where_looked: lines apart by "\n", none after the last.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "portio/bios_table.h"

struct LptTableAppend {
    std::string* text;

    __attribute__((format(printf, 2, 3))) void operator()(const char* format, ...) const
    {
        char line[128];
        std::va_list ap;
        va_start(ap, format);
        std::vsnprintf(line, sizeof line, format, ap);
        va_end(ap);
        *text += line;
    }
};

[[nodiscard]] inline std::string
LptTableText(const char* where, const std::uint16_t word[kLptSlots], std::uint16_t base_kib)
{
    std::string text;
    ExplainLptTable(where, word, base_kib, LptTableAppend{&text});
    text.pop_back();
    return text;
}
