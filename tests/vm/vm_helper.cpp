// Guest-side tools for the tests that boot a Linux kernel under QEMU.  It
// runs inside the virtual machine only, as root, and is linked statically
// so that the guest needs no C++ library of its own for it:
//
//   vm_helper regs BASE...              print each port's data and control
//   vm_helper setregs BASE DATA CTRL    write control, then data
//   vm_helper claim DEVICE              hold an exclusive ppdev claim until killed
//   vm_helper asuser UID GID PROG ARG...   run PROG as that user, no groups
//   vm_helper blocked PROG ARG...       run PROG with its standard output on a
//                                       full pipe; while its first write waits,
//                                       print its capability sets, then drain
//   vm_helper joystick NAME REPORTS     wait for the event device named NAME,
//                                       print what it declares and its jsN
//                                       node, then the events of REPORTS
//                                       reports from both, in order
//   vm_helper inputs NAME               count the event devices and jsN nodes
//                                       named NAME
//   vm_helper nodes NAME                wait for the event device named NAME and
//                                       print its eventN and jsN paths
//   vm_helper gamepad NAME              make a uinput device named NAME whose
//                                       buttons are a gamepad's, BTN_SOUTH on,
//                                       and keep it until SIGTERM
//   vm_helper uevents PROG ARG...       run PROG, passing on SIGTERM, SIGINT
//                                       and SIGHUP; print its exit and the
//                                       input devices the kernel added and
//                                       removed meanwhile; exit as it did
//
// Each prints one line per fact on standard output; a failure is one line
// on standard error and exit code 2, so that a case sees it in its output.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <linux/input.h>
#include <linux/joystick.h>
#include <linux/netlink.h>
#include <linux/ppdev.h>
#include <linux/uinput.h>

#include "platform/posix/signals.h"

namespace {

constexpr int kFailed = 2;
constexpr unsigned kRegisters = 3;
// Long enough for the slowest guest (TCG on a loaded two-core machine) to
// reach its first write; a hung program ends the case instead of the boot.
constexpr int kBlockedWaitMs = 30000;
constexpr int kPollMs = 20;
// The program under test creates its device within a fraction of this even
// on TCG; the events of a scenario then come within its own times.
constexpr int kDeviceWaitMs = 10000;
constexpr int kEventsWaitMs = 20000;
// joydev queues its events in the same pass as evdev: by the last report
// they are there, and this only covers a slow reader.
constexpr int kJsDrainMs = 200;

int Fail(const char* what)
{
    std::fprintf(stderr, "vm_helper: %s: %s\n", what, std::strerror(errno));
    return kFailed;
}

bool ParseNumber(const char* text, unsigned long* value)
{
    char* end;
    errno = 0;
    *value = std::strtoul(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

bool ParsePort(const char* text, unsigned* base)
{
    unsigned long value;
    if (!ParseNumber(text, &value) || value == 0 || value > 0xffff - kRegisters) {
        std::fprintf(stderr, "vm_helper: '%s' is no port base\n", text);
        return false;
    }
    *base = static_cast<unsigned>(value);
    return true;
}

bool ParseByte(const char* text, unsigned char* byte)
{
    unsigned long value;
    if (!ParseNumber(text, &value) || value > 0xff) {
        std::fprintf(stderr, "vm_helper: '%s' is no byte\n", text);
        return false;
    }
    *byte = static_cast<unsigned char>(value);
    return true;
}

unsigned char In(unsigned addr)
{
    unsigned char value;
    __asm__ volatile("inb %w1, %b0" : "=a"(value) : "Nd"(static_cast<unsigned short>(addr)));
    return value;
}

void Out(unsigned addr, unsigned char value)
{
    __asm__ volatile("outb %b0, %w1" : : "a"(value), "Nd"(static_cast<unsigned short>(addr)));
}

// The status register is left alone: on QEMU's port a read of it can
// change what the next one returns.
int Regs(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        unsigned base;
        if (!ParsePort(argv[i], &base))
            return kFailed;
        if (ioperm(base, kRegisters, 1) != 0)
            return Fail("ioperm");
        std::printf("0x%x data=0x%02x ctrl=0x%02x\n", base, In(base), In(base + 2));
    }
    return 0;
}

// Control first, so that the data byte lands in a latch that drives.
int SetRegs(int argc, char** argv)
{
    unsigned base;
    unsigned char data, ctrl;
    if (argc != 3 || !ParsePort(argv[0], &base) || !ParseByte(argv[1], &data) ||
        !ParseByte(argv[2], &ctrl))
        return kFailed;
    if (ioperm(base, kRegisters, 1) != 0)
        return Fail("ioperm");
    Out(base + 2, ctrl);
    Out(base, data);
    return 0;
}

// PPEXCL keeps every other driver off the port, not only other ppdev
// users; the kernel lets go of the claim when the process dies.
int Claim(int argc, char** argv)
{
    if (argc != 1)
        return kFailed;
    const int fd = open(argv[0], O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return Fail(argv[0]);
    if (ioctl(fd, PPEXCL) != 0)
        return Fail("PPEXCL");
    if (ioctl(fd, PPCLAIM) != 0)
        return Fail("PPCLAIM");
    std::printf("claimed %s\n", argv[0]);
    std::fflush(stdout);
    for (;;)
        pause();
}

// Groups first: once the uid is no longer 0 the right to change them is
// gone.  The exec then gains exactly the file's capabilities.
int AsUser(int argc, char** argv)
{
    unsigned long uid, gid;
    if (argc < 3 || !ParseNumber(argv[0], &uid) || !ParseNumber(argv[1], &gid))
        return kFailed;
    if (setgroups(0, nullptr) != 0)
        return Fail("setgroups");
    if (setgid(static_cast<gid_t>(gid)) != 0)
        return Fail("setgid");
    if (setuid(static_cast<uid_t>(uid)) != 0)
        return Fail("setuid");
    execv(argv[2], argv + 2);
    return Fail(argv[2]);
}

void SleepMs(int ms)
{
    const timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

std::string ReadSmall(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// The kernel function the process sleeps in; pipe_write once its write
// waits for room.
bool WaitsInPipeWrite(pid_t pid)
{
    const std::string wchan = ReadSmall("/proc/" + std::to_string(pid) + "/wchan");
    return wchan.compare(0, 10, "pipe_write") == 0;
}

void PrintCapabilities(pid_t pid)
{
    const std::string status = ReadSmall("/proc/" + std::to_string(pid) + "/status");
    for (const char* name : {"CapInh:", "CapPrm:", "CapEff:", "CapBnd:"}) {
        const std::size_t at = status.find(std::string("\n") + name);
        if (at == std::string::npos) {
            std::printf("%s missing\n", name);
            continue;
        }
        const std::size_t end = status.find('\n', at + 1);
        std::printf("%s\n", status.substr(at + 1, end - at - 1).c_str());
    }
}

// A pipe of one page, filled until it takes no more: the program's first
// write to standard output then blocks, and its process can be looked at
// in that state from outside.
int Blocked(int argc, char** argv)
{
    if (argc < 1)
        return kFailed;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return Fail("pipe2");
    if (fcntl(fds[1], F_SETPIPE_SZ, 4096) < 0)
        return Fail("F_SETPIPE_SZ");
    std::size_t filled = 0;
    const char filler[512] = {};
    for (;;) {
        const ssize_t n = write(fds[1], filler, sizeof filler);
        if (n < 0 && errno == EAGAIN)
            break;
        if (n < 0)
            return Fail("filling the pipe");
        filled += static_cast<std::size_t>(n);
    }
    // The flag belongs to the open pipe, which the program shares: it must
    // wait, not fail with EAGAIN.
    if (fcntl(fds[1], F_SETFL, 0) != 0)
        return Fail("F_SETFL");

    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        return Fail("fork");
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        execv(argv[0], argv);
        _exit(127);
    }
    close(fds[1]);
    int waited = 0;
    while (!WaitsInPipeWrite(pid) && waited < kBlockedWaitMs) {
        SleepMs(kPollMs);
        waited += kPollMs;
    }
    if (waited >= kBlockedWaitMs)
        std::printf("never waited for the pipe\n");
    PrintCapabilities(pid);

    if (fcntl(fds[0], F_SETFL, 0) != 0)
        return Fail("F_SETFL");
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    int status;
    if (waitpid(pid, &status, 0) != pid)
        return Fail("waitpid");
    std::printf("--- its output\n");
    if (out.size() > filled)
        std::fwrite(out.data() + filled, 1, out.size() - filled, stdout);
    if (WIFEXITED(status))
        std::printf("--- its exit %d\n", WEXITSTATUS(status));
    else
        std::printf("--- its signal %d\n", WTERMSIG(status));
    return 0;
}

struct Named {
    int value;
    const char* name;
};

// Only what a joystick of the interface can have needs a name; anything
// else shows as a number, so an unexpected code still stands out.
constexpr Named kTypes[] = {{EV_SYN, "EV_SYN"}, {EV_KEY, "EV_KEY"}, {EV_ABS, "EV_ABS"}};
constexpr Named kAxes[] = {{ABS_X, "ABS_X"}, {ABS_Y, "ABS_Y"}};
constexpr Named kKeys[] = {{BTN_TRIGGER, "BTN_TRIGGER"}, {BTN_THUMB, "BTN_THUMB"},
                           {BTN_THUMB2, "BTN_THUMB2"},   {BTN_TOP, "BTN_TOP"},
                           {BTN_SOUTH, "BTN_SOUTH"},     {BTN_EAST, "BTN_EAST"},
                           {BTN_NORTH, "BTN_NORTH"},     {BTN_WEST, "BTN_WEST"}};
constexpr Named kSyns[] = {{SYN_REPORT, "SYN_REPORT"}};

template <std::size_t N> std::string NameOf(const Named (&table)[N], int value)
{
    for (const Named& n : table) {
        if (n.value == value)
            return n.name;
    }
    return std::to_string(value);
}

std::string CodeName(int type, int code)
{
    switch (type) {
    case EV_SYN:
        return NameOf(kSyns, code);
    case EV_KEY:
        return NameOf(kKeys, code);
    case EV_ABS:
        return NameOf(kAxes, code);
    default:
        return std::to_string(code);
    }
}

bool HasBit(const unsigned char* bits, int n)
{
    return (bits[n / 8] >> (n % 8)) & 1;
}

bool HasPrefix(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The names of the nodes in /dev/input that start with prefix.
std::vector<std::string> InputNodes(const char* prefix)
{
    std::vector<std::string> nodes;
    if (DIR* dir = opendir("/dev/input")) {
        while (const dirent* e = readdir(dir)) {
            if (HasPrefix(e->d_name, prefix))
                nodes.push_back(e->d_name);
        }
        closedir(dir);
    }
    return nodes;
}

// The name the node at path gives for request, or "" when it gives none.
std::string NodeName(const std::string& path, bool js)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "";
    char name[256] = {};
    const int r = js ? ioctl(fd, JSIOCGNAME(sizeof name - 1), name)
                     : ioctl(fd, EVIOCGNAME(sizeof name - 1), name);
    close(fd);
    return r < 0 ? "" : name;
}

std::vector<std::string> NodesNamed(const std::string& name, bool js)
{
    std::vector<std::string> found;
    for (const std::string& node : InputNodes(js ? "js" : "event")) {
        if (NodeName("/dev/input/" + node, js) == name)
            found.push_back(node);
    }
    return found;
}

// The jsN that joydev made for the same input device as eventN: both are
// children of it in sysfs.
std::string JsNodeOf(const std::string& event)
{
    std::string js;
    if (DIR* dir = opendir(("/sys/class/input/" + event + "/device").c_str())) {
        while (const dirent* e = readdir(dir)) {
            if (HasPrefix(e->d_name, "js"))
                js = e->d_name;
        }
        closedir(dir);
    }
    return js;
}

void PrintDeclared(int fd)
{
    input_id id{};
    if (ioctl(fd, EVIOCGID, &id) != 0) {
        std::printf("EVIOCGID: %s\n", std::strerror(errno));
    } else {
        std::printf("bus 0x%02x%s vendor 0x%04x product 0x%04x version 0x%04x\n", id.bustype,
                    id.bustype == BUS_PARPORT ? " BUS_PARPORT" : "", id.vendor, id.product,
                    id.version);
    }
    char phys[256] = {};
    if (ioctl(fd, EVIOCGPHYS(sizeof phys - 1), phys) < 0)
        std::printf("EVIOCGPHYS: %s\n", std::strerror(errno));
    else
        std::printf("phys %s\n", phys);
    unsigned char types[EV_MAX / 8 + 1] = {};
    unsigned char keys[KEY_MAX / 8 + 1] = {};
    unsigned char axes[ABS_MAX / 8 + 1] = {};
    if (ioctl(fd, EVIOCGBIT(0, sizeof types), types) < 0 ||
        ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0 ||
        ioctl(fd, EVIOCGBIT(EV_ABS, sizeof axes), axes) < 0) {
        std::printf("EVIOCGBIT: %s\n", std::strerror(errno));
        return;
    }
    std::printf("types");
    for (int t = 0; t <= EV_MAX; ++t) {
        if (HasBit(types, t))
            std::printf(" %s", NameOf(kTypes, t).c_str());
    }
    std::printf("\nkeys");
    for (int k = 0; k <= KEY_MAX; ++k) {
        if (HasBit(keys, k))
            std::printf(" %s", NameOf(kKeys, k).c_str());
    }
    std::printf("\n");
    for (int a = 0; a <= ABS_MAX; ++a) {
        if (!HasBit(axes, a))
            continue;
        input_absinfo abs{};
        if (ioctl(fd, EVIOCGABS(a), &abs) != 0) {
            std::printf("%s EVIOCGABS: %s\n", NameOf(kAxes, a).c_str(), std::strerror(errno));
            continue;
        }
        std::printf("%s min %d max %d fuzz %d flat %d value %d\n", NameOf(kAxes, a).c_str(),
                    abs.minimum, abs.maximum, abs.fuzz, abs.flat, abs.value);
    }
}

// The node must be a character device of joydev's, which answers its own
// requests with what the event device declared.
void PrintJsDeclared(const std::string& path, int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        std::printf("%s is no character device\n", path.c_str());
        return;
    }
    unsigned char axes = 0, buttons = 0;
    char name[256] = {};
    if (ioctl(fd, JSIOCGAXES, &axes) < 0 || ioctl(fd, JSIOCGBUTTONS, &buttons) < 0 ||
        ioctl(fd, JSIOCGNAME(sizeof name - 1), name) < 0) {
        std::printf("%s: joydev's requests fail: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    std::printf("js: a character device, %u axes, %u buttons, named \"%s\"\n", axes, buttons, name);
}

std::string JsLine(const js_event& e)
{
    std::string line = "js";
    if (e.type & JS_EVENT_INIT)
        line += " init";
    const int kind = e.type & ~JS_EVENT_INIT;
    line += kind == JS_EVENT_AXIS ? " axis " : kind == JS_EVENT_BUTTON ? " button " : " type ";
    return line + std::to_string(e.number) + " " + std::to_string(e.value);
}

// Both nodes are opened before the first move, so that every event of the
// scenario is seen; joydev then first reports the state as it stands.
int Joystick(int argc, char** argv)
{
    unsigned long reports;
    if (argc != 2 || !ParseNumber(argv[1], &reports))
        return kFailed;
    const std::string name = argv[0];
    std::vector<std::string> events;
    int waited = 0;
    while ((events = NodesNamed(name, false)).empty() && waited < kDeviceWaitMs) {
        SleepMs(kPollMs);
        waited += kPollMs;
    }
    if (events.size() != 1) {
        std::printf("%zu event devices named \"%s\" after %d ms\n", events.size(), name.c_str(),
                    waited);
        return 0;
    }
    const std::string event_path = "/dev/input/" + events[0];
    const int fd = open(event_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(event_path.c_str());
    std::printf("event device named \"%s\"\n", name.c_str());
    PrintDeclared(fd);

    const std::string js = JsNodeOf(events[0]);
    int js_fd = -1;
    if (js.empty()) {
        std::printf("joydev made no jsN for it\n");
    } else {
        const std::string js_path = "/dev/input/" + js;
        js_fd = open(js_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (js_fd < 0)
            std::printf("%s cannot be opened: %s\n", js_path.c_str(), std::strerror(errno));
        else
            PrintJsDeclared(js_path, js_fd);
    }
    std::fflush(stdout);

    std::vector<std::string> lines, js_lines;
    unsigned long seen = 0;
    const auto read_js = [&] {
        js_event e;
        while (read(js_fd, &e, sizeof e) == static_cast<ssize_t>(sizeof e))
            js_lines.push_back(JsLine(e));
    };
    waited = 0;
    while (seen < reports && waited < kEventsWaitMs) {
        pollfd p[2] = {{fd, POLLIN, 0}, {js_fd, POLLIN, 0}};
        if (poll(p, js_fd >= 0 ? 2 : 1, kPollMs) <= 0) {
            waited += kPollMs;
            continue;
        }
        input_event e;
        while (seen < reports && read(fd, &e, sizeof e) == static_cast<ssize_t>(sizeof e)) {
            const std::string type = NameOf(kTypes, e.type);
            lines.push_back(type + " " + CodeName(e.type, e.code) + " " + std::to_string(e.value));
            if (e.type == EV_SYN && e.code == SYN_REPORT)
                ++seen;
        }
        if (js_fd >= 0)
            read_js();
    }
    if (js_fd >= 0) {
        pollfd p = {js_fd, POLLIN, 0};
        while (poll(&p, 1, kJsDrainMs) > 0 && (p.revents & POLLIN))
            read_js();
        close(js_fd);
    }
    close(fd);
    std::printf("--- %lu of %lu reports from the event device\n", seen, reports);
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    std::printf("--- from the jsN node\n");
    for (const std::string& line : js_lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

int Inputs(int argc, char** argv)
{
    if (argc != 1)
        return kFailed;
    std::printf("event devices named \"%s\": %zu\n", argv[0], NodesNamed(argv[0], false).size());
    std::printf("jsN nodes named \"%s\": %zu\n", argv[0], NodesNamed(argv[0], true).size());
    return 0;
}

// The first event device named name, waited for; "" after kDeviceWaitMs.
std::string WaitForNode(const std::string& name)
{
    std::vector<std::string> events;
    for (int waited = 0; (events = NodesNamed(name, false)).empty() && waited < kDeviceWaitMs;
         waited += kPollMs)
        SleepMs(kPollMs);
    return events.empty() ? "" : events[0];
}

int Nodes(int argc, char** argv)
{
    if (argc != 1)
        return kFailed;
    const std::string event = WaitForNode(argv[0]);
    if (event.empty()) {
        std::fprintf(stderr, "vm_helper: no event device named \"%s\"\n", argv[0]);
        return kFailed;
    }
    const std::string js = JsNodeOf(event);
    std::printf("/dev/input/%s /dev/input/%s\n", event.c_str(), js.empty() ? "-" : js.c_str());
    return 0;
}

volatile std::sig_atomic_t g_stop_gamepad;

void StopGamepad(int)
{
    g_stop_gamepad = 1;
}

// The same stick with the buttons in the gamepad range, to see what SDL
// makes of such a device by itself.
int Gamepad(int argc, char** argv)
{
    if (argc != 1 || std::strlen(argv[0]) >= UINPUT_MAX_NAME_SIZE)
        return kFailed;
    struct sigaction sa {};
    sa.sa_handler = StopGamepad;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    const int fd = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail("/dev/uinput");
    bool ok = ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0;
    for (int key : {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST})
        ok = ok && ioctl(fd, UI_SET_KEYBIT, key) == 0;
    uinput_setup setup{};
    setup.id.bustype = BUS_PARPORT;
    std::strcpy(setup.name, argv[0]);
    ok = ok && ioctl(fd, UI_DEV_SETUP, &setup) == 0;
    for (int axis : {ABS_X, ABS_Y}) {
        uinput_abs_setup abs{};
        abs.code = static_cast<__u16>(axis);
        abs.absinfo.minimum = -1;
        abs.absinfo.maximum = 1;
        ok = ok && ioctl(fd, UI_SET_ABSBIT, axis) == 0 && ioctl(fd, UI_ABS_SETUP, &abs) == 0;
    }
    if (!ok || ioctl(fd, UI_DEV_CREATE) != 0)
        return Fail("uinput");
    while (!g_stop_gamepad)
        pause();
    ioctl(fd, UI_DEV_DESTROY);
    close(fd);
    return 0;
}

volatile pid_t g_child;

void PassOn(int sig)
{
    if (g_child > 0)
        kill(g_child, sig);
}

// Counts one uevent of the input subsystem ("add@/devices/...\0ACTION=add
// \0...SUBSYSTEM=input\0..."), which covers inputN, eventN and jsN alike.
void CountUevent(const char* msg, std::size_t size, int* added, int* removed)
{
    bool input = false;
    std::string action;
    for (std::size_t at = 0; at < size; at += std::strlen(msg + at) + 1) {
        const char* field = msg + at;
        if (std::strcmp(field, "SUBSYSTEM=input") == 0)
            input = true;
        else if (HasPrefix(field, "ACTION="))
            action = field + 7;
    }
    if (input && action == "add")
        ++*added;
    else if (input && action == "remove")
        ++*removed;
}

// The kernel announces every device it adds or removes on this socket as
// it does so: a device made and removed again within the run is counted
// however short its life.
int Uevents(int argc, char** argv)
{
    if (argc < 1)
        return kFailed;
    const int sock = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (sock < 0)
        return Fail("netlink socket");
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = 1;
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return Fail("netlink bind");
    const int size = 1 << 20;
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);

    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        HandleUnlessIgnored(sig, PassOn, 0);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        return Fail("fork");
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    g_child = pid;
    int status;
    while (waitpid(pid, &status, 0) != pid) {
        if (errno != EINTR)
            return Fail("waitpid");
    }
    int added = 0, removed = 0;
    char msg[8192];
    ssize_t n;
    while ((n = recv(sock, msg, sizeof msg - 1, MSG_DONTWAIT)) > 0) {
        msg[n] = '\0';
        CountUevent(msg, static_cast<std::size_t>(n), &added, &removed);
    }
    close(sock);
    if (WIFEXITED(status))
        std::printf("--- its exit %d\n", WEXITSTATUS(status));
    else
        std::printf("--- its signal %d\n", WTERMSIG(status));
    std::printf("input devices added %d, removed %d\n", added, removed);
    return WIFEXITED(status) ? WEXITSTATUS(status) : kFailed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: vm_helper regs|setregs|claim|asuser|blocked|joystick|inputs|nodes|gamepad|"
            "uevents ...\n");
        return kFailed;
    }
    const std::string command = argv[1];
    if (command == "regs")
        return Regs(argc - 2, argv + 2);
    if (command == "setregs")
        return SetRegs(argc - 2, argv + 2);
    if (command == "claim")
        return Claim(argc - 2, argv + 2);
    if (command == "asuser")
        return AsUser(argc - 2, argv + 2);
    if (command == "blocked")
        return Blocked(argc - 2, argv + 2);
    if (command == "joystick")
        return Joystick(argc - 2, argv + 2);
    if (command == "inputs")
        return Inputs(argc - 2, argv + 2);
    if (command == "nodes")
        return Nodes(argc - 2, argv + 2);
    if (command == "gamepad")
        return Gamepad(argc - 2, argv + 2);
    if (command == "uevents")
        return Uevents(argc - 2, argv + 2);
    std::fprintf(stderr, "vm_helper: unknown command '%s'\n", argv[1]);
    return kFailed;
}
