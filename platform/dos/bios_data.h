// Reading memory outside the program's segment from real mode: the BIOS
// data area at segment 0x40 above all.
#pragma once

#include <cstdint>

constexpr std::uint16_t kBiosDataSegment = 0x40;

// The BIOS timer's count of ticks since midnight (micro_clock.h has its
// rate and its day).
constexpr std::uint16_t kTimerCountOffset = 0x6c;

// FS is free in this program (the compiler never uses it), so it can point
// at any segment without saving anything.  The read is volatile so that
// every call reads the memory afresh, and it is one instruction of the
// value's size, so the timer's interrupt cannot fall between the two
// halves of its count.
template <typename Value> Value ReadFar(std::uint16_t segment, std::uint16_t offset)
{
    Value value;
    const std::uint32_t address = offset;
    __asm__ __volatile__("movw %w1, %%fs\n\t"
                         "mov%z0 %%fs:(%2), %0"
                         : "=r"(value)
                         : "r"(segment), "r"(address));
    return value;
}

template <typename Value> Value ReadBios(std::uint16_t offset)
{
    return ReadFar<Value>(kBiosDataSegment, offset);
}
