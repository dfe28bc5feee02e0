#include "platform/dos/text_stream.h"

namespace {

constexpr std::uint16_t kCharacterDeviceBit = 0x80;

void PutRaw(TextStream& stream, char c)
{
    if (stream.used == kTextBufferSize)
        TextStreamFlush(stream);
    stream.buffer[stream.used++] = c;
}

} // namespace

bool IsCharacterDevice(std::uint16_t device_info)
{
    return (device_info & kCharacterDeviceBit) != 0;
}

void TextStreamOpen(TextStream& stream, TextWriter write, bool character_device)
{
    stream.write = write;
    stream.flush_each_print = character_device;
    stream.used = 0;
}

void TextStreamPut(TextStream& stream, char c)
{
    if (c == '\n')
        PutRaw(stream, '\r');
    PutRaw(stream, c);
}

void TextStreamEndPrint(TextStream& stream)
{
    if (stream.flush_each_print)
        TextStreamFlush(stream);
}

void TextStreamFlush(TextStream& stream)
{
    if (stream.used != 0)
        stream.write(stream.buffer, stream.used);
    stream.used = 0;
}
