// The x86 port instructions, one for each kind of access, shared by every
// platform that executes them (Linux and DOS).  volatile keeps each one
// where it was issued, and the "memory" clobber stops the compiler from
// moving other accesses across it or keeping a value read earlier: the
// driver's probes depend on every write reaching the port before the next
// read.
#pragma once

#include <cstdint>

inline std::uint8_t X86InByte(std::uint16_t addr)
{
    std::uint8_t value;
    __asm__ __volatile__("inb %w1, %b0" : "=a"(value) : "Nd"(addr) : "memory");
    return value;
}

inline void X86OutByte(std::uint16_t addr, std::uint8_t value)
{
    __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "Nd"(addr) : "memory");
}

inline std::uint16_t X86InWord(std::uint16_t addr)
{
    std::uint16_t value;
    __asm__ __volatile__("inw %w1, %w0" : "=a"(value) : "Nd"(addr) : "memory");
    return value;
}
