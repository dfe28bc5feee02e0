#include <sys/auxv.h>

#include "platform/posix/os.h"

#include "platform/linux/capabilities.h"

// The kernel's secure flag: set for setuid and setgid programs and for
// file capabilities, and kept for the life of the process.
bool StartedPrivileged()
{
    return getauxval(AT_SECURE) != 0;
}

bool GiveUpRaisedRights(const char* name, std::string* error)
{
    return GiveUpPrivileges(kLinuxCapabilitySys, name, error);
}
