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

int SysCapget(unsigned effective[2], unsigned permitted[2], unsigned inheritable[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    const int r = static_cast<int>(syscall(SYS_capget, &header, data));
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) {
        effective[i] = data[i].effective;
        permitted[i] = data[i].permitted;
        inheritable[i] = data[i].inheritable;
    }
    return r;
}

constexpr char kCannotGiveUp[] = "cannot give up the program's privileges ";
constexpr char kAfterPorts[] = "after taking the ports";
constexpr char kForSimulator[] = "for the simulated PC";

std::string Failed(const char* name, const char* when, const char* what, int err)
{
    return std::string(kCannotGiveUp) + when + " (" + what + ": " + std::strerror(err) +
           "): a sandbox (seccomp or a security module) forbids it; run " + name + " outside it";
}

// A check that found a right still held, after every call had succeeded.
std::string StillHeld(const char* what)
{
    return std::string(kCannotGiveUp) + kForSimulator + " (" + what +
           "): run a copy without setuid, setgid or file capabilities for the simulated PC";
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

bool DropAll(const CapabilitySys& sys, const char* name, const char* when, std::string* error)
{
    // Kernels before 4.3 have no ambient set (EINVAL): nothing to clear.
    sys.prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0);
    // Before the ids change: a setuid-root program loses CAP_SETPCAP with
    // its effective id 0 and could not drop the bounding set afterwards.
    DropBoundingSet(sys);

    gid_t rgid, egid, sgid;
    sys.getresgid(&rgid, &egid, &sgid);
    if ((egid != rgid || sgid != rgid) && sys.setresgid(rgid, rgid, rgid) != 0) {
        *error = Failed(name, when, "setresgid", errno);
        return false;
    }
    uid_t ruid, euid, suid;
    sys.getresuid(&ruid, &euid, &suid);
    if ((euid != ruid || suid != ruid) && sys.setresuid(ruid, ruid, ruid) != 0) {
        *error = Failed(name, when, "setresuid", errno);
        return false;
    }
    const unsigned none[2] = {0, 0};
    if (sys.capset(none, none, none) != 0) {
        *error = Failed(name, when, "capset", errno);
        return false;
    }
    return true;
}

bool AnySet(const unsigned set[2])
{
    return (set[0] | set[1]) != 0;
}

// Filled by name: the user's and the group's calls share signatures, and
// the two swapped would still compile.
constexpr CapabilitySys LinuxCapabilitySys()
{
    CapabilitySys sys{};
    sys.getresuid = SysGetresuid;
    sys.getresgid = SysGetresgid;
    sys.setresuid = setresuid;
    sys.setresgid = setresgid;
    sys.prctl = SysPrctl;
    sys.capset = SysCapset;
    sys.capget = SysCapget;
    return sys;
}

} // namespace

const CapabilitySys kLinuxCapabilitySys = LinuxCapabilitySys();

bool DropCapabilities(const CapabilitySys& sys, const char* name, std::string* error)
{
    return DropAll(sys, name, kAfterPorts, error);
}

bool GiveUpPrivileges(const CapabilitySys& sys, const char* name, std::string* error)
{
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
    sys.getresuid(&ruid, &euid, &suid);
    sys.getresgid(&rgid, &egid, &sgid);
    const uid_t caller_uid = ruid;
    const gid_t caller_gid = rgid;
    if (!DropAll(sys, name, kForSimulator, error))
        return false;
    if (sys.prctl(PR_SET_NO_NEW_PRIVS, 1, 0) != 0) {
        *error = Failed(name, kForSimulator, "PR_SET_NO_NEW_PRIVS", errno);
        return false;
    }

    // Each call above has answered; the process itself is asked now what
    // it still holds.
    sys.getresuid(&ruid, &euid, &suid);
    sys.getresgid(&rgid, &egid, &sgid);
    if (ruid != caller_uid || euid != caller_uid || suid != caller_uid) {
        *error = StillHeld("a user id other than the caller's");
        return false;
    }
    if (rgid != caller_gid || egid != caller_gid || sgid != caller_gid) {
        *error = StillHeld("a group id other than the caller's");
        return false;
    }
    unsigned effective[2], permitted[2], inheritable[2];
    if (sys.capget(effective, permitted, inheritable) != 0) {
        *error = Failed(name, kForSimulator, "capget", errno);
        return false;
    }
    if (AnySet(effective) || AnySet(permitted) || AnySet(inheritable)) {
        *error = StillHeld("a capability still in the effective, permitted or inheritable set");
        return false;
    }
    for (unsigned long cap = 0; cap < kCapLimit; ++cap) {
        const int set = sys.prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap);
        // Past the kernel's last capability, or a kernel without the set.
        if (set < 0)
            break;
        if (set != 0) {
            *error = StillHeld("a capability still in the ambient set");
            return false;
        }
    }
    if (sys.prctl(PR_GET_NO_NEW_PRIVS, 0, 0) != 1) {
        *error = StillHeld("PR_SET_NO_NEW_PRIVS not in force");
        return false;
    }
    return true;
}
