#include "platform/unix_pc/x86_backend.h"

#if defined(__i386__) || defined(__x86_64__)

#include "x86/port_instructions.h"

namespace {

const std::uint16_t* g_base;
std::int16_t g_only;

// The back end's table holds plain functions: the widened byte is what
// the port layer hands on.
std::uint16_t PortInByte(std::uint16_t addr)
{
    return X86InByte(addr);
}

// The table found at start: only its ports were granted, so a fresh look
// at the BIOS area could only name a port that would fault.
std::uint16_t PortLptBase(std::int16_t n)
{
    if (!LptSlotExists(n) || (g_only != 0 && n != g_only))
        return 0;
    return g_base[n - 1];
}

} // namespace

void UsePortInstructions(const std::uint16_t base[kLptSlots], std::int16_t only,
                         PortBackend* backend)
{
    g_base = base;
    g_only = only;
    backend->in_byte = PortInByte;
    backend->out_byte = X86OutByte;
    backend->in_word = X86InWord;
    backend->get_lpt_base = PortLptBase;
}

#endif
