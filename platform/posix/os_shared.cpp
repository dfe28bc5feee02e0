#include "platform/posix/os_shared.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

int OpenCloseOnExec(const char* path, int flags)
{
    return open(path, flags | O_CLOEXEC);
}

bool RaisedIds()
{
    return getuid() != geteuid() || getgid() != getegid();
}

// setreuid and setregid with the real id set the saved id too, so the
// program cannot take the raised one back; the last step checks that.
bool GiveUpRaisedIds(const char* name, std::string* error)
{
    const uid_t raised_uid = geteuid();
    const gid_t raised_gid = getegid();
    const char* failed = setregid(getgid(), getgid()) != 0   ? "setregid"
                         : setreuid(getuid(), getuid()) != 0 ? "setreuid"
                                                             : nullptr;
    if (failed) {
        const int err = errno;
        *error = std::string("cannot give up the program's privileges for the simulated PC (") +
                 failed + ": " + std::strerror(err) + "): run " + name +
                 " without setuid or setgid for the simulated PC";
        return false;
    }
    if ((raised_uid != getuid() && seteuid(raised_uid) == 0) ||
        (raised_gid != getgid() && setegid(raised_gid) == 0)) {
        *error = std::string("cannot give up the program's privileges for the simulated PC (a "
                             "raised id can still be taken back): run ") +
                 name + " without setuid or setgid for the simulated PC";
        return false;
    }
    return true;
}
