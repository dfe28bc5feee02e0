// The decisions of the Linux platform against a fake /dev, /proc and /sys
// under a temporary directory, with ioperm and the ppdev ioctls recorded
// and their failures injected.  No port instruction is ever executed.
#include "platform/linux/ports.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/ppdev.h>

#include <gtest/gtest.h>

namespace {

struct Grant {
    unsigned long from;
    unsigned long num;
    int turn_on;
    bool operator==(const Grant& o) const
    {
        return from == o.from && num == o.num && turn_on == o.turn_on;
    }
};

struct Ioctl {
    std::string path;
    unsigned long request;
    bool operator==(const Ioctl& o) const
    {
        return path == o.path && request == o.request;
    }
};

void PrintTo(const Grant& g, std::ostream* os)
{
    *os << "ioperm(0x" << std::hex << g.from << ", " << std::dec << g.num << ", " << g.turn_on
        << ")";
}

void PrintTo(const Ioctl& c, std::ostream* os)
{
    *os << c.path
        << (c.request == PPCLAIM     ? " PPCLAIM"
            : c.request == PPRELEASE ? " PPRELEASE"
                                     : " ?");
}

// What the fake system was asked, and the failures it is to give.  Paths
// are kept relative to the fake root.
struct FakeSystem {
    std::string root;
    std::string refuse_open; // open of this path fails with open_errno
    int open_errno = 0;
    int ioperm_errno = 0; // every ioperm fails with this when set
    std::string refuse_claim;
    int claim_errno = 0;
    std::vector<Grant> grants;
    std::vector<Ioctl> ioctls;
    std::map<int, std::string> open_fds;
};

FakeSystem g_sys;

int FakeOpen(const char* path, int flags)
{
    const std::string relative = std::string(path).substr(g_sys.root.size());
    if (relative == g_sys.refuse_open) {
        errno = g_sys.open_errno;
        return -1;
    }
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd >= 0)
        g_sys.open_fds[fd] = relative;
    return fd;
}

int FakeClose(int fd)
{
    g_sys.open_fds.erase(fd);
    return close(fd);
}

int FakeIoperm(unsigned long from, unsigned long num, int turn_on)
{
    g_sys.grants.push_back({from, num, turn_on});
    if (g_sys.ioperm_errno) {
        errno = g_sys.ioperm_errno;
        return -1;
    }
    return 0;
}

int FakeIoctl(int fd, unsigned long request)
{
    const std::string path = g_sys.open_fds.count(fd) ? g_sys.open_fds[fd] : "(not open)";
    g_sys.ioctls.push_back({path, request});
    if (request == PPCLAIM && path == g_sys.refuse_claim) {
        errno = g_sys.claim_errno;
        return -1;
    }
    return 0;
}

constexpr LinuxSys FakeLinuxSys()
{
    LinuxSys sys{};
    sys.open = FakeOpen;
    sys.pread = pread;
    sys.close = FakeClose;
    sys.ioperm = FakeIoperm;
    sys.ioctl = FakeIoctl;
    return sys;
}

const LinuxSys kFakeSys = FakeLinuxSys();

using Table = std::array<std::uint16_t, kLptSlots>;

constexpr std::uint16_t k640KiB = 640;
constexpr std::uint16_t k639KiB = 639;
constexpr std::uint16_t kEbda639 = 639 * 64; // 0x9fc0

const std::string kProgram = "/usr/local/bin/lptpad";
// A missing capability and a device node's mode get the same command: one
// that can be pasted as it stands.
const std::string kPrivilegeRemedy =
    "run lptpad as root, or give it the rights once, as root: "
    "`setcap cap_sys_rawio,cap_dac_override+ep /usr/local/bin/lptpad`";
const std::string kLockdownRemedy =
    "start the machine with Secure Boot or kernel lockdown turned off";

class LinuxPortsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/lptpad-linux-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        g_sys = FakeSystem{};
        g_sys.root = dir;
    }

    void TearDown() override
    {
        for (const auto& fd : g_sys.open_fds)
            close(fd.first);
        std::filesystem::remove_all(g_sys.root);
    }

    static void WriteFile(const std::string& path, const std::string& text)
    {
        const std::filesystem::path full = g_sys.root + path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }

    // Physical memory up to size bytes, the table and the base-memory word
    // written byte by byte in the machine's little-endian order.
    static void WriteMemory(const Table& words, std::uint16_t base_kib, std::size_t size = 0x500)
    {
        std::string mem(size, '\0');
        auto put = [&mem](std::size_t at, std::uint16_t w) {
            if (at + 1 < mem.size()) {
                mem[at] = static_cast<char>(w & 0xff);
                mem[at + 1] = static_cast<char>(w >> 8);
            }
        };
        for (int i = 0; i < kLptSlots; ++i)
            put(0x408 + 2 * static_cast<std::size_t>(i), words[i]);
        put(0x413, base_kib);
        WriteFile("/dev/mem", mem);
    }

    // A port of the kernel's list as parport_pc leaves it: the base and the
    // ECP base in decimal, the default directory beside it.
    static void AddKernelPort(int number, std::uint16_t base, bool ppdev_node,
                              const std::string& active = "none\n")
    {
        const std::string dir = "/proc/sys/dev/parport/parport" + std::to_string(number);
        WriteFile(dir + "/base-addr",
                  std::to_string(base) + "\t" + std::to_string(base + 0x400) + "\n");
        WriteFile(dir + "/devices/active", active);
        WriteFile("/proc/sys/dev/parport/default/timeslice", "200\n");
        if (ppdev_node)
            WriteFile("/dev/parport" + std::to_string(number), "");
    }

    bool Run(std::string* error, std::int16_t only = 0)
    {
        return SetUpPorts(kFakeSys, g_sys.root, {"lptpad", kProgram}, only, &ports_, error);
    }

    Table Bases() const
    {
        Table t;
        for (int i = 0; i < kLptSlots; ++i)
            t[i] = ports_.base[i];
        return t;
    }

    static std::vector<Grant> GrantsFor(const std::vector<std::uint16_t>& bases)
    {
        std::vector<Grant> g;
        for (std::uint16_t b : bases)
            g.push_back({b, 3, 1});
        return g;
    }

    LinuxPorts ports_;
};

TEST_F(LinuxPortsTest, BiosTableGivesEachSlotAndDropsTheExtendedBiosSegment)
{
    struct Case {
        const char* what;
        Table words;
        std::uint16_t base_kib;
        Table expected;
        std::vector<std::uint16_t> granted;
    } cases[] = {
        {"three ports",
         {0x378, 0x278, 0x3bc, 0},
         k640KiB,
         {0x378, 0x278, 0x3bc, 0},
         {0x378, 0x278, 0x3bc}},
        {"slots stay where they are", {0, 0x278, 0, 0}, k640KiB, {0, 0x278, 0, 0}, {0x278}},
        {"fourth word is the EBDA segment",
         {0x3bc, 0, 0, kEbda639},
         k639KiB,
         {0x3bc, 0, 0, 0},
         {0x3bc}},
        {"fourth word is a port",
         {0x378, 0, 0, 0x2bc},
         k639KiB,
         {0x378, 0, 0, 0x2bc},
         {0x378, 0x2bc}},
        {"EBDA-like word with other memory size",
         {0, 0, 0, kEbda639},
         k640KiB,
         {0, 0, 0, kEbda639},
         {kEbda639}},
        {"words in the system board's space are no ports",
         {0x62, 0x1, 0xff, 0x50},
         k640KiB,
         {0, 0, 0, 0},
         {}},
        {"the same port twice is granted once",
         {0x378, 0x378, 0, 0},
         k640KiB,
         {0x378, 0x378, 0, 0},
         {0x378}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_sys.grants.clear();
        WriteMemory(c.words, c.base_kib);
        std::string error;
        ASSERT_TRUE(Run(&error)) << error;
        EXPECT_EQ(Bases(), c.expected);
        EXPECT_EQ(g_sys.grants, GrantsFor(c.granted));
        EXPECT_TRUE(g_sys.ioctls.empty());
        EXPECT_TRUE(g_sys.open_fds.empty());
    }
}

TEST_F(LinuxPortsTest, NoDevMemAndNoParportDriverMeanNoPortsAndNoPrivilegeNeeded)
{
    // Any ioperm would fail: none may be asked for.
    g_sys.ioperm_errno = EPERM;
    std::string error;
    ASSERT_TRUE(Run(&error)) << error;
    EXPECT_EQ(Bases(), (Table{0, 0, 0, 0}));
    EXPECT_TRUE(g_sys.grants.empty());
    EXPECT_TRUE(g_sys.ioctls.empty());
}

TEST_F(LinuxPortsTest, KernelPortsFillOnlyTheSlotsTheTableLeavesEmpty)
{
    struct Port {
        int number;
        std::uint16_t base;
    };
    struct Case {
        const char* what;
        bool have_mem;
        Table words;
        std::vector<Port> kernel;
        Table expected;
    } cases[] = {
        {"UEFI: no table at all", false, {}, {{0, 0x378}, {1, 0xd010}}, {0x378, 0xd010, 0, 0}},
        {"table of zeros", true, {0, 0, 0, 0}, {{0, 0xe800}}, {0xe800, 0, 0, 0}},
        {"a port the table names is not repeated",
         true,
         {0x378, 0, 0, 0},
         {{0, 0x378}, {1, 0xd010}},
         {0x378, 0xd010, 0, 0}},
        {"filled slots are never changed",
         true,
         {0, 0x278, 0, kEbda639},
         {{0, 0x278}, {1, 0xd010}, {2, 0xe800}},
         {0xd010, 0x278, 0xe800, 0}},
        {"lowest N first, by number",
         false,
         {},
         {{10, 0xb000}, {2, 0xc000}, {1, 0xd010}},
         {0xd010, 0xc000, 0xb000, 0}},
        {"a kernel port in the system board's space is none",
         false,
         {},
         {{0, 0x62}, {1, 0x1}, {2, 0x378}},
         {0x378, 0, 0, 0}},
        {"more ports than empty slots",
         true,
         {0x378, 0x278, 0x3bc, 0},
         {{0, 0x378}, {1, 0xd010}, {2, 0xe800}},
         {0x378, 0x278, 0x3bc, 0xd010}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(g_sys.root + "/dev");
        std::filesystem::remove_all(g_sys.root + "/proc");
        g_sys.grants.clear();
        if (c.have_mem)
            WriteMemory(c.words, k639KiB);
        std::vector<std::uint16_t> granted;
        for (const Port& p : c.kernel)
            AddKernelPort(p.number, p.base, false);
        for (std::uint16_t b : c.expected) {
            if (b != 0)
                granted.push_back(b);
        }
        std::string error;
        ASSERT_TRUE(Run(&error)) << error;
        EXPECT_EQ(Bases(), c.expected);
        EXPECT_EQ(g_sys.grants, GrantsFor(granted));
    }
}

TEST_F(LinuxPortsTest, TheSearchSaysWhereItLookedAndWhatItFound)
{
    const std::string no_driver = "the kernel lists no printer ports: the parport_pc module is "
                                  "not loaded: modprobe parport_pc";
    const std::string none_at_all = "\nthis machine shows no printer port at all; LPTPAD_SIM=demo "
                                    "runs the program on a simulated PC";
    struct Case {
        const char* what;
        bool have_mem;
        Table words;
        bool proc;
        std::vector<std::pair<int, std::uint16_t>> kernel;
        std::string search;
    } cases[] = {
        {"nothing at all",
         false,
         {},
         false,
         {},
         "there is no /dev/mem, so the BIOS table could not be read\n" + no_driver + none_at_all},
        {"the table and its extended BIOS data area",
         true,
         {0x378, 0, 0, kEbda639},
         false,
         {},
         "the BIOS table (read from /dev/mem) holds 0x378, 0x0, 0x0, 0x9fc0\n"
         "its fourth word is the segment of the extended BIOS data area, not a port\n" +
             no_driver},
        {"words in the system board's space, and one like the EBDA's segment",
         true,
         {0x62, 0, 0x1, 0x50},
         false,
         {},
         "the BIOS table (read from /dev/mem) holds 0x62, 0x0, 0x1, 0x50\n"
         "word 1, 0x62, lies below 0x100, which belongs to the system board, not a port\n"
         "word 3, 0x1, lies below 0x100, which belongs to the system board, not a port\n"
         "word 4, 0x50, lies below 0x100, which belongs to the system board, not a port\n" +
             no_driver + none_at_all},
        {"ports only the kernel knows",
         true,
         {0, 0, 0, 0},
         true,
         {{1, 0xd010}, {0, 0xe800}},
         "the BIOS table (read from /dev/mem) holds 0x0, 0x0, 0x0, 0x0\n"
         "the kernel lists parport0 at 0xe800, parport1 at 0xd010 in /proc/sys/dev/parport"},
        {"a driver that found nothing",
         true,
         {0, 0, 0, 0},
         true,
         {},
         "the BIOS table (read from /dev/mem) holds 0x0, 0x0, 0x0, 0x0\n"
         "the kernel lists no printer ports in /proc/sys/dev/parport" +
             none_at_all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(g_sys.root + "/dev");
        std::filesystem::remove_all(g_sys.root + "/proc");
        if (c.have_mem)
            WriteMemory(c.words, k639KiB);
        if (c.proc)
            std::filesystem::create_directories(g_sys.root + "/proc/sys/dev/parport/default");
        for (const auto& p : c.kernel)
            AddKernelPort(p.first, p.second, false);
        std::string error;
        ASSERT_TRUE(Run(&error)) << error;
        EXPECT_EQ(ports_.search, c.search);
    }
}

TEST_F(LinuxPortsTest, PortsWithAPpdevNodeAreClaimedUntilReleased)
{
    WriteMemory({0x378, 0x278, 0, 0}, k640KiB);
    AddKernelPort(0, 0x378, true);
    AddKernelPort(1, 0xd010, false); // ppdev node missing: driven directly
    AddKernelPort(2, 0x278, true);
    std::string error;
    ASSERT_TRUE(Run(&error)) << error;
    EXPECT_EQ(Bases(), (Table{0x378, 0x278, 0xd010, 0}));
    EXPECT_EQ(g_sys.grants, GrantsFor({0x378, 0x278, 0xd010}));
    EXPECT_EQ(g_sys.ioctls,
              (std::vector<Ioctl>{{"/dev/parport0", PPCLAIM}, {"/dev/parport2", PPCLAIM}}));
    EXPECT_EQ(g_sys.open_fds[ports_.claim_fd[0]], "/dev/parport0");
    EXPECT_EQ(g_sys.open_fds[ports_.claim_fd[1]], "/dev/parport2");
    EXPECT_EQ(ports_.claim_fd[2], -1);
    EXPECT_EQ(g_sys.open_fds.size(), 2u);
    // The kernel's numbers, which name the input device's place.
    EXPECT_EQ(ports_.kernel_number[0], 0);
    EXPECT_EQ(ports_.kernel_number[1], 2);
    EXPECT_EQ(ports_.kernel_number[2], -1);
    EXPECT_EQ(ports_.kernel_number[3], -1);

    g_sys.ioctls.clear();
    ReleasePorts(kFakeSys, &ports_);
    EXPECT_EQ(g_sys.ioctls,
              (std::vector<Ioctl>{{"/dev/parport0", PPRELEASE}, {"/dev/parport2", PPRELEASE}}));
    EXPECT_TRUE(g_sys.open_fds.empty());
    for (int fd : ports_.claim_fd)
        EXPECT_EQ(fd, -1);
    for (int number : ports_.kernel_number)
        EXPECT_EQ(number, -1);
}

// An instance of lptpad-input drives one port: the other ports stay free
// for the next instance, which a claim of every port would lock out.
TEST_F(LinuxPortsTest, OnePortAloneIsGrantedAndClaimed)
{
    struct Case {
        const char* what;
        std::int16_t only;
        std::vector<std::uint16_t> granted;
        std::vector<Ioctl> claims;
    } cases[] = {
        {"port 1", 1, {0x378}, {{"/dev/parport0", PPCLAIM}}},
        {"port 2, another program holding port 1", 2, {0x278}, {{"/dev/parport1", PPCLAIM}}},
        {"port 3, the kernel's alone, no ppdev node", 3, {0xd010}, {}},
        {"port 4, none", 4, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(g_sys.root + "/dev");
        std::filesystem::remove_all(g_sys.root + "/proc");
        g_sys.grants.clear();
        g_sys.ioctls.clear();
        WriteMemory({0x378, 0x278, 0, 0}, k640KiB);
        AddKernelPort(0, 0x378, true, c.only == 1 ? "none\n" : "ppdev0\n");
        AddKernelPort(1, 0x278, true);
        AddKernelPort(2, 0xd010, false);
        std::string error;
        ASSERT_TRUE(Run(&error, c.only)) << error;
        // Every slot is still found, so that the numbers mean what they do
        // for lptpad.
        EXPECT_EQ(Bases(), (Table{0x378, 0x278, 0xd010, 0}));
        EXPECT_EQ(g_sys.grants, GrantsFor(c.granted));
        EXPECT_EQ(g_sys.ioctls, c.claims);
        EXPECT_EQ(g_sys.open_fds.size(), c.claims.size());
        ReleasePorts(kFakeSys, &ports_);
        EXPECT_TRUE(g_sys.open_fds.empty());
    }
}

// A table that names one port twice: the second slot's instance drives it
// all the same.
TEST_F(LinuxPortsTest, ThePortOfTheSecondSlotThatNamesItIsGrantedToo)
{
    WriteMemory({0x378, 0x378, 0, 0}, k640KiB);
    AddKernelPort(0, 0x378, true);
    std::string error;
    ASSERT_TRUE(Run(&error, 2)) << error;
    EXPECT_EQ(g_sys.grants, GrantsFor({0x378}));
    EXPECT_EQ(g_sys.ioctls, (std::vector<Ioctl>{{"/dev/parport0", PPCLAIM}}));
    EXPECT_EQ(ports_.kernel_number[1], 0);
    ReleasePorts(kFakeSys, &ports_);
}

TEST_F(LinuxPortsTest, ARefusedClaimLetsGoOfTheClaimsAlreadyMade)
{
    WriteMemory({0x378, 0x278, 0, 0}, k640KiB);
    AddKernelPort(0, 0x378, true);
    AddKernelPort(1, 0x278, true);
    g_sys.refuse_claim = "/dev/parport1";
    g_sys.claim_errno = EBUSY;
    std::string error;
    ASSERT_FALSE(Run(&error));
    EXPECT_EQ(error, "the kernel refused to hand over the printer port at 0x278 (/dev/parport1: "
                     "Device or resource busy): another program or driver holds it (`fuser -v "
                     "/dev/parport1` shows a program); end it, then try again");
    EXPECT_EQ(g_sys.ioctls, (std::vector<Ioctl>{{"/dev/parport0", PPCLAIM},
                                                {"/dev/parport1", PPCLAIM},
                                                {"/dev/parport0", PPRELEASE}}));
    EXPECT_TRUE(g_sys.open_fds.empty());
}

// Every case starts from port 1 at 0x378 in the BIOS table, driven by the
// kernel as parport0 with a ppdev node, and injects one failure.
TEST_F(LinuxPortsTest, EachRefusalIsOneLineWithCauseAndRemedyAndNothingHeld)
{
    struct Case {
        const char* what;
        std::string refuse_open;
        int open_errno;
        int ioperm_errno;
        int claim_errno;
        const char* lockdown; // contents of the securityfs file, or none
        std::string active;
        std::size_t mem_size;
        std::string expected;
        bool reaches_ioperm;
        std::vector<Ioctl> ioctls;
    } cases[] = {
        {"/dev/mem by its mode",
         "/dev/mem",
         EACCES,
         0,
         0,
         nullptr,
         "none\n",
         0x500,
         "no right to read the BIOS data area from /dev/mem (Permission denied): " +
             kPrivilegeRemedy,
         false,
         {}},
        {"/dev/mem by its mode under lockdown",
         "/dev/mem",
         EACCES,
         0,
         0,
         "none [integrity]\n",
         "none\n",
         0x500,
         "no right to read the BIOS data area from /dev/mem: the kernel is locked down "
         "(integrity) and refuses it even to root; " +
             kLockdownRemedy,
         false,
         {}},
        {"/dev/mem without CAP_SYS_RAWIO",
         "/dev/mem",
         EPERM,
         0,
         0,
         "[none] integrity\n",
         "none\n",
         0x500,
         "no right to read the BIOS data area from /dev/mem (Operation not permitted): " +
             kPrivilegeRemedy,
         false,
         {}},
        {"/dev/mem under lockdown",
         "/dev/mem",
         EPERM,
         0,
         0,
         "none [integrity] confidentiality\n",
         "none\n",
         0x500,
         "no right to read the BIOS data area from /dev/mem: the kernel is locked down "
         "(integrity) and refuses it even to root; " +
             kLockdownRemedy,
         false,
         {}},
        {"/dev/mem too short",
         "",
         0,
         0,
         0,
         nullptr,
         "none\n",
         0x410,
         "cannot read the BIOS data area from /dev/mem: Input/output error",
         false,
         {}},
        {"ioperm without CAP_SYS_RAWIO",
         "",
         0,
         EPERM,
         0,
         nullptr,
         "none\n",
         0x500,
         "no right to use I/O ports 0x378-0x37a (Operation not permitted): " + kPrivilegeRemedy,
         true,
         {}},
        {"ioperm under lockdown",
         "",
         0,
         EPERM,
         0,
         "none integrity [confidentiality]\n",
         "none\n",
         0x500,
         "no right to use I/O ports 0x378-0x37a: the kernel is locked down (confidentiality) and "
         "refuses it even to root; " +
             kLockdownRemedy,
         true,
         {}},
        {"ioperm refused otherwise",
         "",
         0,
         EINVAL,
         0,
         nullptr,
         "none\n",
         0x500,
         "cannot use I/O ports 0x378-0x37a: Invalid argument",
         true,
         {}},
        {"ppdev node by its mode",
         "/dev/parport0",
         EACCES,
         0,
         0,
         nullptr,
         "none\n",
         0x500,
         "no right to open /dev/parport0 to claim the port (Permission denied): " +
             kPrivilegeRemedy,
         true,
         {}},
        {"claim refused",
         "",
         0,
         0,
         EBUSY,
         nullptr,
         "none\n",
         0x500,
         "the kernel refused to hand over the printer port at 0x378 (/dev/parport0: Device or "
         "resource busy): another program or driver holds it (`fuser -v /dev/parport0` shows a "
         "program); end it, then try again",
         true,
         {{"/dev/parport0", PPCLAIM}}},
        {"port held by the printer driver",
         "",
         0,
         0,
         0,
         nullptr,
         "lp\n",
         0x500,
         "the printer port at 0x378 (/dev/parport0) is in use by lp; end the program (`fuser -v "
         "/dev/parport0` shows it) or unload the driver that holds it, then try again",
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(g_sys.root + "/sys");
        g_sys.refuse_open = c.refuse_open;
        g_sys.open_errno = c.open_errno;
        g_sys.ioperm_errno = c.ioperm_errno;
        g_sys.refuse_claim = c.claim_errno ? "/dev/parport0" : "";
        g_sys.claim_errno = c.claim_errno;
        g_sys.grants.clear();
        g_sys.ioctls.clear();
        WriteMemory({0x378, 0, 0, 0}, k640KiB, c.mem_size);
        AddKernelPort(0, 0x378, true, c.active);
        if (c.lockdown)
            WriteFile("/sys/kernel/security/lockdown", c.lockdown);

        std::string error;
        EXPECT_FALSE(Run(&error));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(g_sys.grants, c.reaches_ioperm ? GrantsFor({0x378}) : std::vector<Grant>{});
        EXPECT_EQ(g_sys.ioctls, c.ioctls);
        EXPECT_TRUE(g_sys.open_fds.empty());
        for (int fd : ports_.claim_fd)
            EXPECT_EQ(fd, -1);
    }
}

// The remedy is pasted into a shell as it stands, so a path that the shell
// would split or expand is quoted; and it names the program that asked,
// lptpad-input as well as lptpad.
TEST_F(LinuxPortsTest, TheRemedyNamesTheProgramAndItsFileAsOneShellWord)
{
    const struct {
        const char* name;
        std::string program;
        std::string word;
    } cases[] = {
        {"lptpad", "/home/ann/lptpad-1.0/build/lptpad", "/home/ann/lptpad-1.0/build/lptpad"},
        {"lptpad", "/home/ann/my tools/lptpad", "'/home/ann/my tools/lptpad'"},
        {"lptpad", "/tmp/it's/$HOME", "'/tmp/it'\\''s/$HOME'"},
        {"lptpad-input", "/usr/bin/lptpad-input", "/usr/bin/lptpad-input"},
        // Bytes that are not text would split the error line or colour
        // the terminal: the shell's own escapes keep both line and word.
        {"lptpad", "/tmp/x\x1b[31m\nFAKE", "$'/tmp/x\\x1b[31m\\x0aFAKE'"},
        {"lptpad", "/tmp/a'b\\c\x01", "$'/tmp/a\\'b\\\\c\\x01'"},
    };
    g_sys.ioperm_errno = EPERM;
    WriteMemory({0x378, 0, 0, 0}, k640KiB, 0x500);
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SetUpPorts(kFakeSys, g_sys.root, {c.name, c.program}, 0, &ports_, &error));
        EXPECT_EQ(error, "no right to use I/O ports 0x378-0x37a (Operation not permitted): run " +
                             std::string(c.name) +
                             " as root, or give it the rights once, as root: "
                             "`setcap cap_sys_rawio,cap_dac_override+ep " +
                             c.word + "`");
    }
}

} // namespace
