#include "bench/counting_port.h"

#include "portio/portio.h"
#include "portio/services.h"

std::uint64_t g_port_accesses;

// Reads walk through every status and control pattern, so the decoding is
// measured over all its table entries rather than one well-predicted case.
std::uint16_t InByte(std::uint16_t)
{
    return static_cast<std::uint8_t>(++g_port_accesses * 0x9d);
}

void OutByte(std::uint16_t, std::uint8_t)
{
    ++g_port_accesses;
}

std::uint16_t InWord(std::uint16_t)
{
    ++g_port_accesses;
    return 0xffff;
}

std::uint16_t GetLptBase(std::int16_t)
{
    ++g_port_accesses;
    return 0x378;
}

int RegisterExitRoutine(void (*)())
{
    return 0;
}
