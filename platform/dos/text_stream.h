// Standard output as a DOS text stream: "\n" goes out as "\r\n", any other
// byte, a lone "\r" included, as itself.  Plain code around a write
// function, so that the host tests drive it with a recording writer.
#pragma once

#include <cstdint>

constexpr int kTextBufferSize = 512;

// Writes length bytes to the device or file behind the stream.
using TextWriter = void (*)(const char* data, std::uint16_t length);

struct TextStream {
    TextWriter write;
    // Set for a character device: every formatted print is written out at
    // its end, so a status line ending in "\r" shows at once.
    bool flush_each_print;
    std::uint16_t used;
    char buffer[kTextBufferSize];
};

// DOS IOCTL 0x4400 device information: bit 7 marks a character device.
[[nodiscard]] bool IsCharacterDevice(std::uint16_t device_info);

void TextStreamOpen(TextStream& stream, TextWriter write, bool character_device);
void TextStreamPut(TextStream& stream, char c);
// Called at the end of every formatted print.
void TextStreamEndPrint(TextStream& stream);
void TextStreamFlush(TextStream& stream);
