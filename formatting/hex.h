// A number as the programs and their traces write addresses and register
// values: "0x" and lower-case hexadecimal without leading zeros.
#pragma once

#include <cstdio>
#include <string>

inline std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}
