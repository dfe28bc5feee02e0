// The DOS functions on file handles that the program calls: create, close,
// write and device information (int 0x21, functions 0x3c, 0x3e, 0x40 and
// 0x4400).  Each gives DOS's error code, with kDosDone for success.
#pragma once

#include <cstdint>

constexpr std::uint16_t kDosDone = 0;
// Not a DOS error code: fewer bytes written than asked, without carry,
// which is how DOS says the disk is full.
constexpr std::uint16_t kDosWriteShort = 0xffff;
constexpr std::uint16_t kDosErrorPathNotFound = 3;
constexpr std::uint16_t kDosErrorTooManyFiles = 4;
constexpr std::uint16_t kDosErrorAccessDenied = 5;
constexpr std::uint16_t kDosErrorInvalidHandle = 6;

inline std::uint16_t DosWrite(std::uint16_t handle, const char* data, std::uint16_t length)
{
    while (length != 0) {
        std::uint16_t written;
        bool failed;
        __asm__ __volatile__("int $0x21"
                             : "=a"(written), "=@ccc"(failed)
                             : "a"(0x4000), "b"(handle), "c"(length), "d"(data)
                             : "memory");
        if (failed)
            return written;
        if (written == 0 || written > length)
            return kDosWriteShort;
        data += written;
        length = static_cast<std::uint16_t>(length - written);
    }
    return kDosDone;
}

// A new file, or an existing one emptied, with no attribute: *handle, or
// DOS's error code.
inline std::uint16_t DosCreate(const char* path, std::uint16_t* handle)
{
    std::uint16_t ax;
    bool failed;
    __asm__ __volatile__("int $0x21"
                         : "=a"(ax), "=@ccc"(failed)
                         : "a"(0x3c00), "c"(0), "d"(path)
                         : "memory");
    *handle = ax;
    return failed ? ax : kDosDone;
}

inline std::uint16_t DosClose(std::uint16_t handle)
{
    std::uint16_t ax;
    bool failed;
    __asm__ __volatile__("int $0x21" : "=a"(ax), "=@ccc"(failed) : "a"(0x3e00), "b"(handle));
    return failed ? ax : kDosDone;
}

// Function 0x4400's word for a handle; a failure counts as a file.
inline std::uint16_t DosDeviceInformation(std::uint16_t handle)
{
    std::uint16_t info;
    std::uint16_t ax;
    bool failed;
    __asm__ __volatile__("int $0x21"
                         : "=a"(ax), "=d"(info), "=@ccc"(failed)
                         : "a"(0x4400), "b"(handle));
    return failed ? 0 : info;
}

// DOS's error codes, and the short write, in words.
inline const char* DosFailure(std::uint16_t result)
{
    switch (result) {
    case kDosWriteShort:
        return "disk full";
    case kDosErrorPathNotFound:
        return "path not found";
    case kDosErrorTooManyFiles:
        return "too many open files";
    case kDosErrorAccessDenied:
        return "access denied";
    case kDosErrorInvalidHandle:
        return "invalid handle";
    default:
        return "DOS error";
    }
}
