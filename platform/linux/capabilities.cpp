#include "platform/linux/capabilities.h"

#include <cerrno>
#include <cstring>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <linux/capability.h>

namespace {

// No capability number reaches this; the loop stops at the kernel's last
// one anyway (EINVAL).
constexpr unsigned long kCapLimit = 64;

void SysGetresuid(uid_t* r, uid_t* e, uid_t* s)
{
    getresuid(r, e, s);
}

void SysGetresgid(gid_t* r, gid_t* e, gid_t* s)
{
    getresgid(r, e, s);
}

int SysPrctl(int option, unsigned long arg2, unsigned long arg3)
{
    return prctl(option, arg2, arg3, 0UL, 0UL);
}

int SysCapset(const unsigned effective[2], const unsigned permitted[2],
              const unsigned inheritable[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
        data[i] = {effective[i], permitted[i], inheritable[i]};
    return static_cast<int>(syscall(SYS_capset, &header, data));
}

std::string Failed(const char* name, const char* what, int err)
{
    return std::string("cannot give up the program's privileges after taking the ports (") + what +
           ": " + std::strerror(err) +
           "): a sandbox (seccomp or a security module) forbids it; run " + name + " outside it";
}

// The bounding set limits what any later exec could gain.  Dropping from
// it needs CAP_SETPCAP, which a setcap program usually lacks: the other
// sets, emptied below, are what counts for this process.
void DropBoundingSet(const CapabilitySys& sys)
{
    for (unsigned long cap = 0; cap < kCapLimit; ++cap) {
        if (sys.prctl(PR_CAPBSET_DROP, cap, 0) != 0)
            return;
    }
}

} // namespace

const CapabilitySys kLinuxCapabilitySys = {SysGetresuid, SysGetresgid, setresuid,
                                           setresgid,    SysPrctl,     SysCapset};

bool DropCapabilities(const CapabilitySys& sys, const char* name, std::string* error)
{
    // Kernels before 4.3 have no ambient set (EINVAL): nothing to clear.
    sys.prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0);
    // Before the ids change: a setuid-root program loses CAP_SETPCAP with
    // its effective id 0 and could not drop the bounding set afterwards.
    DropBoundingSet(sys);

    gid_t rgid, egid, sgid;
    sys.getresgid(&rgid, &egid, &sgid);
    if ((egid != rgid || sgid != rgid) && sys.setresgid(rgid, rgid, rgid) != 0) {
        *error = Failed(name, "setresgid", errno);
        return false;
    }
    uid_t ruid, euid, suid;
    sys.getresuid(&ruid, &euid, &suid);
    if ((euid != ruid || suid != ruid) && sys.setresuid(ruid, ruid, ruid) != 0) {
        *error = Failed(name, "setresuid", errno);
        return false;
    }
    const unsigned none[2] = {0, 0};
    if (sys.capset(none, none, none) != 0) {
        *error = Failed(name, "capset", errno);
        return false;
    }
    return true;
}
