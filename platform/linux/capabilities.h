// Giving up every privilege once the ports are held, or before the simulated
// PC opens a file.  The system calls go through CapabilitySys, as ports.h
// does it, so that the decisions can be checked against a fake; nothing
// here needs libcap.
#pragma once

#include <string>

#include <sys/types.h>

struct CapabilitySys {
    void (*getresuid)(uid_t* real, uid_t* effective, uid_t* saved);
    void (*getresgid)(gid_t* real, gid_t* effective, gid_t* saved);
    int (*setresuid)(uid_t real, uid_t effective, uid_t saved);
    int (*setresgid)(gid_t real, gid_t effective, gid_t saved);
    int (*prctl)(int option, unsigned long arg2, unsigned long arg3);
    // capset(2) with a version 3 header for this process and three sets
    // (effective, permitted, inheritable) of two 32-bit words each.
    int (*capset)(const unsigned effective[2], const unsigned permitted[2],
                  const unsigned inheritable[2]);
    // capget(2) for this process, the same three sets.
    int (*capget)(unsigned effective[2], unsigned permitted[2], unsigned inheritable[2]);
};

// The system itself.
extern const CapabilitySys kLinuxCapabilitySys;

// Clears the ambient set, drops the bounding set as far as the process may
// (without CAP_SETPCAP it may not, which is no error), goes back to the
// real user and group ids when they differ from the effective or saved
// ones (setuid and setgid programs), and empties the effective, permitted
// and inheritable sets.  On failure *error holds one line, which names the
// program by name; the process may then still hold privileges and must not
// go on.
[[nodiscard]] bool DropCapabilities(const CapabilitySys& sys, const char* name, std::string* error);

// For a run on the simulated PC by a program started with more rights than
// its caller: the same drop before any file the environment names is
// opened, then PR_SET_NO_NEW_PRIVS, so that nothing the process runs can
// gain rights again; and each of it checked (the ids are the real ones,
// the four sets hold nothing, the flag is set).  On failure *error holds
// one line and the process must not go on.
[[nodiscard]] bool GiveUpPrivileges(const CapabilitySys& sys, const char* name, std::string* error);
