#include <sys/auxv.h>

#include "platform/posix/os.h"

// The kernel's secure flag: set for setuid and setgid programs and for
// file capabilities, and kept for the life of the process.
bool StartedPrivileged()
{
    return getauxval(AT_SECURE) != 0;
}
