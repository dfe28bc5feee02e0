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
    return errno ? -1 : 0;
}

int FakeSetresgid(gid_t r, gid_t e, gid_t s)
{
    g_fake.calls.push_back(Ids("setresgid", r, e, s));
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
    g_fake.calls.push_back("unexpected prctl " + std::to_string(option));
    errno = EINVAL;
    return -1;
}

int FakeCapset(const unsigned effective[2], const unsigned permitted[2],
               const unsigned inheritable[2])
{
    g_fake.calls.push_back("capset");
    for (int i = 0; i < 2; ++i) {
        g_fake.sets[0][i] = effective[i];
        g_fake.sets[1][i] = permitted[i];
        g_fake.sets[2][i] = inheritable[i];
    }
    errno = g_fake.capset_errno;
    return errno ? -1 : 0;
}

const CapabilitySys kFake = {FakeGetresuid, FakeGetresgid, FakeSetresuid,
                             FakeSetresgid, FakePrctl,     FakeCapset};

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

// The real calls, in a child: what its own /proc/self/status says after the
// drop, whether a file only a capability could open still opens, and
// whether a descriptor opened before the drop still reads.
TEST(DropCapabilities, AChildThatDropsHoldsNoCapabilityAndKeepsItsDescriptors)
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
        const bool ok = DropCapabilities(kLinuxCapabilitySys, "lptpad", &error);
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
