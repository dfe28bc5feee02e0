// Giving up privileges once the ports are held: the calls asked of a fake
// system for each kind of privileged start, and the real system call in a
// child process, whose own status shows what it still holds.
#include "platform/linux/capabilities.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace {

struct Fake {
    uid_t uid[3];
    gid_t gid[3];
    unsigned last_cap = 40; // PR_CAPBSET_DROP beyond it: EINVAL
    int bounding_errno = 0; // every PR_CAPBSET_DROP fails with this when set
    int setresuid_errno = 0;
    int capset_errno = 0;
    std::vector<std::string> calls;
    unsigned sets[3][2] = {{1, 1}, {1, 1}, {1, 1}};
    // What the process holds as the checks see it, and the ways a kernel
    // or a sandbox could leave a right behind while each call succeeds.
    bool no_new_privs = false;
    unsigned long ambient_held = ~0UL; // a capability left in the ambient set, or none
    bool ids_stay = false;             // setresuid and setresgid answer 0 and change nothing
    bool capset_keeps = false;         // capset answers 0 and changes nothing
    bool no_new_privs_ignored = false;
} g_fake;

void FakeGetresuid(uid_t* r, uid_t* e, uid_t* s)
{
    *r = g_fake.uid[0];
    *e = g_fake.uid[1];
    *s = g_fake.uid[2];
}

void FakeGetresgid(gid_t* r, gid_t* e, gid_t* s)
{
    *r = g_fake.gid[0];
    *e = g_fake.gid[1];
    *s = g_fake.gid[2];
}

std::string Ids(const char* name, unsigned r, unsigned e, unsigned s)
{
    return std::string(name) + " " + std::to_string(r) + " " + std::to_string(e) + " " +
           std::to_string(s);
}

int FakeSetresuid(uid_t r, uid_t e, uid_t s)
{
    g_fake.calls.push_back(Ids("setresuid", r, e, s));
    errno = g_fake.setresuid_errno;
    if (errno == 0 && !g_fake.ids_stay) {
        g_fake.uid[0] = r;
        g_fake.uid[1] = e;
        g_fake.uid[2] = s;
    }
    return errno ? -1 : 0;
}

int FakeSetresgid(gid_t r, gid_t e, gid_t s)
{
    g_fake.calls.push_back(Ids("setresgid", r, e, s));
    if (!g_fake.ids_stay) {
        g_fake.gid[0] = r;
        g_fake.gid[1] = e;
        g_fake.gid[2] = s;
    }
    return 0;
}

int FakePrctl(int option, unsigned long arg2, unsigned long arg3)
{
    if (option == PR_CAP_AMBIENT && arg2 == PR_CAP_AMBIENT_CLEAR_ALL && arg3 == 0) {
        g_fake.calls.push_back("clear ambient");
        return 0;
    }
    if (option == PR_CAPBSET_DROP && arg3 == 0) {
        errno = g_fake.bounding_errno ? g_fake.bounding_errno : arg2 > g_fake.last_cap ? EINVAL : 0;
        if (errno == 0)
            g_fake.calls.push_back("drop " + std::to_string(arg2));
        return errno ? -1 : 0;
    }
    if (option == PR_SET_NO_NEW_PRIVS && arg2 == 1 && arg3 == 0) {
        g_fake.calls.push_back("no new privs");
        g_fake.no_new_privs = !g_fake.no_new_privs_ignored;
        return 0;
    }
    if (option == PR_GET_NO_NEW_PRIVS)
        return g_fake.no_new_privs ? 1 : 0;
    if (option == PR_CAP_AMBIENT && arg2 == PR_CAP_AMBIENT_IS_SET) {
        errno = arg3 > g_fake.last_cap ? EINVAL : 0;
        return arg3 > g_fake.last_cap ? -1 : arg3 == g_fake.ambient_held ? 1 : 0;
    }
    g_fake.calls.push_back("unexpected prctl " + std::to_string(option));
    errno = EINVAL;
    return -1;
}

int FakeCapset(const unsigned effective[2], const unsigned permitted[2],
               const unsigned inheritable[2])
{
    g_fake.calls.push_back("capset");
    for (int i = 0; i < 2 && !g_fake.capset_keeps; ++i) {
        g_fake.sets[0][i] = effective[i];
        g_fake.sets[1][i] = permitted[i];
        g_fake.sets[2][i] = inheritable[i];
    }
    errno = g_fake.capset_errno;
    return errno ? -1 : 0;
}

int FakeCapget(unsigned effective[2], unsigned permitted[2], unsigned inheritable[2])
{
    for (int i = 0; i < 2; ++i) {
        effective[i] = g_fake.sets[0][i];
        permitted[i] = g_fake.sets[1][i];
        inheritable[i] = g_fake.sets[2][i];
    }
    return 0;
}

constexpr CapabilitySys FakeCapabilitySys()
{
    CapabilitySys sys{};
    sys.getresuid = FakeGetresuid;
    sys.getresgid = FakeGetresgid;
    sys.setresuid = FakeSetresuid;
    sys.setresgid = FakeSetresgid;
    sys.prctl = FakePrctl;
    sys.capset = FakeCapset;
    sys.capget = FakeCapget;
    return sys;
}

const CapabilitySys kFake = FakeCapabilitySys();

std::vector<std::string> Drops(unsigned last)
{
    std::vector<std::string> d;
    for (unsigned cap = 0; cap <= last; ++cap)
        d.push_back("drop " + std::to_string(cap));
    return d;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DropCapabilities, EachKindOfPrivilegedStartEndsWithNothingHeld)
{
    const std::vector<std::string> start = Join({"clear ambient"}, Drops(40));
    const struct {
        const char* what;
        uid_t uid[3];
        gid_t gid[3];
        int bounding_errno;
        std::vector<std::string> calls;
    } cases[] = {
        {"root, or file capabilities",
         {1000, 1000, 1000},
         {100, 100, 100},
         0,
         Join(start, {"capset"})},
        {"setuid root",
         {1000, 0, 0},
         {100, 100, 100},
         0,
         Join(start, {"setresuid 1000 1000 1000", "capset"})},
        {"setgid kmem",
         {1000, 1000, 1000},
         {100, 15, 15},
         0,
         Join(start, {"setresgid 100 100 100", "capset"})},
        {"setuid and setgid, saved ids only",
         {1000, 1000, 0},
         {100, 100, 15},
         0,
         Join(start, {"setresgid 100 100 100", "setresuid 1000 1000 1000", "capset"})},
        // Without CAP_SETPCAP the bounding set stays: no error, and the
        // loop does not go on asking.
        {"file capabilities without cap_setpcap",
         {1000, 1000, 1000},
         {100, 100, 100},
         EPERM,
         {"clear ambient", "capset"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_fake = Fake{};
        std::copy(c.uid, c.uid + 3, g_fake.uid);
        std::copy(c.gid, c.gid + 3, g_fake.gid);
        g_fake.bounding_errno = c.bounding_errno;
        std::string error;
        EXPECT_TRUE(DropCapabilities(kFake, "lptpad", &error)) << error;
        EXPECT_EQ(g_fake.calls, c.calls);
        for (const auto& set : g_fake.sets)
            EXPECT_EQ(set[0] | set[1], 0u);
    }
}

TEST(DropCapabilities, AFailureIsOneLineAndStopsThere)
{
    g_fake = Fake{};
    g_fake.uid[0] = 1000;
    g_fake.setresuid_errno = EPERM;
    std::string error;
    EXPECT_FALSE(DropCapabilities(kFake, "lptpad", &error));
    EXPECT_EQ(error, "cannot give up the program's privileges after taking the ports (setresuid: "
                     "Operation not permitted): a sandbox (seccomp or a security module) forbids "
                     "it; run lptpad outside it");
    EXPECT_EQ(g_fake.calls.back(), "setresuid 1000 1000 1000");

    // Each program names itself.
    g_fake = Fake{};
    g_fake.capset_errno = EPERM;
    error.clear();
    EXPECT_FALSE(DropCapabilities(kFake, "lptpad-input", &error));
    EXPECT_EQ(error, "cannot give up the program's privileges after taking the ports (capset: "
                     "Operation not permitted): a sandbox (seccomp or a security module) forbids "
                     "it; run lptpad-input outside it");
}

// For the simulated PC: the same drop, then the flag, and the process is
// asked afterwards what it holds.  A call that answers 0 and leaves a right
// behind is caught by the checks, each in one line.
TEST(GiveUpPrivileges, EachKindOfPrivilegedStartEndsAsTheCallerOrStopsInOneLine)
{
    const std::string still = "cannot give up the program's privileges for the simulated PC (";
    const std::string remedy =
        "): run a copy without setuid, setgid or file capabilities for the simulated PC";
    const struct {
        const char* what;
        uid_t uid[3];
        gid_t gid[3];
        int bounding_errno;
        void (*leave)(); // what the fake leaves behind, or null
        std::string error;
    } cases[] = {
        {"setcap copy, no CAP_SETPCAP", {1000, 1000, 1000}, {100, 100, 100}, EPERM, nullptr, ""},
        {"setuid root", {1000, 0, 0}, {100, 100, 100}, 0, nullptr, ""},
        {"setgid kmem, saved only", {1000, 1000, 1000}, {100, 100, 15}, 0, nullptr, ""},
        {"ids that stay",
         {1000, 0, 0},
         {100, 100, 100},
         0,
         [] { g_fake.ids_stay = true; },
         still + "a user id other than the caller's" + remedy},
        {"group ids that stay",
         {1000, 1000, 1000},
         {100, 15, 15},
         0,
         [] { g_fake.ids_stay = true; },
         still + "a group id other than the caller's" + remedy},
        {"sets that stay",
         {1000, 1000, 1000},
         {100, 100, 100},
         EPERM,
         [] { g_fake.capset_keeps = true; },
         still + "a capability still in the effective, permitted or inheritable set" + remedy},
        {"an ambient capability",
         {1000, 1000, 1000},
         {100, 100, 100},
         EPERM,
         [] { g_fake.ambient_held = 21; },
         still + "a capability still in the ambient set" + remedy},
        {"the flag ignored",
         {1000, 1000, 1000},
         {100, 100, 100},
         EPERM,
         [] { g_fake.no_new_privs_ignored = true; },
         still + "PR_SET_NO_NEW_PRIVS not in force" + remedy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_fake = Fake{};
        std::copy(c.uid, c.uid + 3, g_fake.uid);
        std::copy(c.gid, c.gid + 3, g_fake.gid);
        g_fake.bounding_errno = c.bounding_errno;
        if (c.leave)
            c.leave();
        std::string error;
        EXPECT_EQ(GiveUpPrivileges(kFake, "lptpad", &error), c.error.empty());
        EXPECT_EQ(error, c.error);
        ASSERT_FALSE(g_fake.calls.empty());
        // The flag comes after the drop, which it would not stop.
        EXPECT_EQ(g_fake.calls.back(), "no new privs");
        if (c.error.empty()) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(g_fake.uid[i], c.uid[0]);
                EXPECT_EQ(g_fake.gid[i], c.gid[0]);
            }
        }
    }

    // A call that fails stops there, worded for the simulated PC.
    g_fake = Fake{};
    g_fake.uid[0] = 1000;
    g_fake.setresuid_errno = EPERM;
    std::string error;
    EXPECT_FALSE(GiveUpPrivileges(kFake, "lptpad-input", &error));
    EXPECT_EQ(error, "cannot give up the program's privileges for the simulated PC (setresuid: "
                     "Operation not permitted): a sandbox (seccomp or a security module) forbids "
                     "it; run lptpad-input outside it");
    EXPECT_EQ(g_fake.calls.back(), "setresuid 1000 1000 1000");
}

std::string StatusLine(const std::string& status, const std::string& name)
{
    std::istringstream in(status);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(name.size() + 1);
    }
    return "missing";
}

std::string Trim(std::string s)
{
    s.erase(0, s.find_first_not_of(" \t"));
    return s;
}

// The real calls, in a child: what its own /proc/self/status says after
// the drop (the simulated PC's, which is the ports' drop and more), whether a file only a
// capability could open still opens, and whether a descriptor opened before the drop still reads.
TEST(GiveUpPrivileges, AChildThatGivesUpHoldsNoCapabilityAndKeepsItsDescriptors)
{
    const std::string own = ReadFile("/proc/self/status");
    if (Trim(StatusLine(own, "CapPrm")) == "0000000000000000")
        GTEST_SKIP() << "this test runs without capabilities, so a drop would show nothing";

    // Mode 0: only CAP_DAC_OVERRIDE opens it, whoever owns it.
    const std::string locked = TempPath("locked");
    {
        std::ofstream(locked) << "secret\n";
    }
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const bool may_override = open(locked.c_str(), O_RDONLY | O_CLOEXEC) >= 0;

    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int before = open("/proc/self/status", O_RDONLY);
        std::string error;
        const bool ok = GiveUpPrivileges(kLinuxCapabilitySys, "lptpad", &error);
        std::string report = ok ? "ok\n" : error + "\n";
        report += ReadFile("/proc/self/status");
        report += open(locked.c_str(), O_RDONLY) >= 0 ? "locked: opened\n" : "locked: refused\n";
        char buf[16];
        report += pread(before, buf, sizeof buf, 0) > 0 ? "before: reads\n" : "before: lost\n";
        (void)!write(p[1], report.data(), report.size());
        _exit(0);
    }
    close(p[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<std::size_t>(n));
    close(p[0]);
    waitpid(pid, nullptr, 0);
    unlink(locked.c_str());

    ASSERT_EQ(report.substr(0, 3), "ok\n") << report;
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
        EXPECT_EQ(Trim(StatusLine(report, set)), "0000000000000000") << set;
    EXPECT_EQ(Trim(StatusLine(report, "NoNewPrivs")), "1");
    // Only a process holding CAP_SETPCAP may shrink its bounding set.
    const unsigned long long effective = std::stoull(Trim(StatusLine(own, "CapEff")), nullptr, 16);
    if (effective & (1ULL << 8)) {
        EXPECT_EQ(Trim(StatusLine(report, "CapBnd")), "0000000000000000");
    }
    if (may_override) {
        EXPECT_NE(report.find("locked: refused\n"), std::string::npos) << report;
    }
    EXPECT_NE(report.find("before: reads\n"), std::string::npos) << report;
}

} // namespace
