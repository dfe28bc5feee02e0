// Text from outside the program (a word of a scenario, a file name, an
// option value, an argument) as an error line shows it: whatever the text
// holds, a NUL, an escape sequence, a newline or a megabyte, the line stays
// one line of printable text.  Bytes outside printable ASCII are shown as
// \xNN, and the text is cut after a bounded number of bytes with "...".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A word of a scenario or an option's value.
constexpr std::size_t kShownWordMax = 40;
// A file name, which is worth showing longer.
constexpr std::size_t kShownNameMax = 200;

[[nodiscard]] inline std::string Shown(std::string_view text, std::size_t max)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < max; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c <= 0x7e) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (text.size() > max)
        out += "...";
    return out;
}

// The same between single quotes, as error lines quote it.
[[nodiscard]] inline std::string Quote(std::string_view text, std::size_t max = kShownWordMax)
{
    return "'" + Shown(text, max) + "'";
}
