#include "platform/unix_pc/devmem_table.h"

#include <cerrno>

#include <fcntl.h>

#include "formatting/table_text.h"
#include "portio/bios_table.h"

namespace {

constexpr const char* kDevMem = "/dev/mem";
constexpr std::size_t kTableBytes = 2 * kLptSlots;

// 0 when all count bytes were read, else an errno value.
int ReadAt(const DevMemSys& sys, int fd, void* buf, std::size_t count, off_t offset)
{
    const ssize_t n = sys.pread(fd, buf, count, offset);
    if (n < 0)
        return errno;
    return static_cast<std::size_t>(n) == count ? 0 : EIO;
}

} // namespace

int ReadDevMemTable(const DevMemSys& sys, const std::string& root, std::uint16_t base[kLptSlots],
                    std::string* found, DevMemStep* failed)
{
    for (int i = 0; i < kLptSlots; ++i)
        base[i] = 0;
    const int fd = sys.open((root + kDevMem).c_str(), O_RDONLY);
    if (fd < 0) {
        const int err = errno;
        // Without /dev/mem there is no table to offer, which is no error:
        // the system's own list may still name ports.
        if (err == ENOENT) {
            *found = "there is no /dev/mem, so the BIOS table could not be read";
            return 0;
        }
        *failed = kDevMemOpen;
        return err;
    }
    unsigned char table[kTableBytes];
    unsigned char kib[2];
    int err = ReadAt(sys, fd, table, sizeof table, kBiosLptTable);
    if (err == 0)
        err = ReadAt(sys, fd, kib, sizeof kib, kBiosBaseMemoryKiB);
    sys.close(fd);
    if (err != 0) {
        *failed = kDevMemRead;
        return err;
    }
    const auto base_kib = static_cast<std::uint16_t>(kib[0] | kib[1] << 8);
    std::uint16_t word[kLptSlots];
    for (int i = 0; i < kLptSlots; ++i) {
        word[i] = static_cast<std::uint16_t>(table[2 * i] | table[2 * i + 1] << 8);
        base[i] = LptBaseFromTable(static_cast<std::int16_t>(i + 1), word[i], base_kib);
    }
    *found = LptTableText("(read from /dev/mem)", word, base_kib);
    return 0;
}
