// lptpad-input on the simulated PC with the kernel's real uinput: the
// device appears with the right name, bus, axes and buttons, the
// scenario's moves arrive in order, and SIGTERM removes the device and puts
// the port back.  Skipped, saying why, unless LPTPAD_TEST_UINPUT=1 asks
// for it and uinput can be used.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kMachine[] = R"(lpt 1 0x378
port 0x378 bidirectional
joystick 0x378
at 0ms none
at 500ms up
at 700ms up right fire_1
at 900ms fire_4
at 1100ms none
)";

bool HasBit(const unsigned char* bits, int n)
{
    return bits[n / 8] & (1u << (n % 8));
}

// The event device whose name is name, or "" after the timeout.
std::string FindDevice(const std::string& name, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (DIR* dir = opendir("/dev/input")) {
            while (dirent* e = readdir(dir)) {
                if (std::string(e->d_name).rfind("event", 0) != 0)
                    continue;
                const std::string path = std::string("/dev/input/") + e->d_name;
                const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
                char got[256] = {};
                const bool match =
                    fd >= 0 && ioctl(fd, EVIOCGNAME(sizeof got - 1), got) >= 0 && name == got;
                if (fd >= 0)
                    close(fd);
                if (match) {
                    closedir(dir);
                    return path;
                }
            }
            closedir(dir);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

struct Ev {
    int type, code, value;
    bool operator==(const Ev& o) const
    {
        return type == o.type && code == o.code && value == o.value;
    }
};

std::ostream& operator<<(std::ostream& os, const Ev& e)
{
    return os << "{" << e.type << ", " << e.code << ", " << e.value << "}";
}

// The device is real: on a desktop every game and the session itself see a
// joystick appear and move.  So it is made only when asked for.
TEST(InputDevice, TheScenariosJoystickReachesTheInputLayer)
{
    const char* asked = std::getenv("LPTPAD_TEST_UINPUT");
    if (!asked || std::string(asked) != "1")
        GTEST_SKIP() << "this test makes a real joystick on this machine: set "
                        "LPTPAD_TEST_UINPUT=1 to run it";
    const int probe = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        GTEST_SKIP() << "/dev/uinput cannot be opened here (" << std::strerror(errno)
                     << "); load uinput and run as root";
    close(probe);
    if (access("/dev/input", F_OK) != 0)
        GTEST_SKIP() << "no /dev/input here, so no event device can be read";

    const std::string machine = TempPath("input-e2e.scn");
    const std::string trace = TempPath("input-e2e-trace");
    std::ofstream(machine) << kMachine;
    const std::string name = "lptpad-input test " + std::to_string(getpid());
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = SpawnProgram(LPTPAD_INPUT_PROGRAM, {"--name", name, "1"},
                                   {"LPTPAD_SIM=" + machine, "LPTPAD_SIM_TRACE=" + trace}, in, in);
    close(in);
    const std::string path = FindDevice(name, std::chrono::milliseconds(400));
    ASSERT_NE(path, "") << "no event device named '" << name << "' within 400 ms";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    input_id id{};
    ASSERT_EQ(ioctl(fd, EVIOCGID, &id), 0);
    EXPECT_EQ(id.bustype, BUS_PARPORT);
    for (int axis : {ABS_X, ABS_Y}) {
        input_absinfo abs{};
        ASSERT_EQ(ioctl(fd, EVIOCGABS(axis), &abs), 0);
        EXPECT_EQ(abs.minimum, -1) << axis;
        EXPECT_EQ(abs.maximum, 1) << axis;
        EXPECT_EQ(abs.value, 0) << axis;
    }
    unsigned char types[EV_MAX / 8 + 1] = {};
    unsigned char keys[KEY_MAX / 8 + 1] = {};
    ASSERT_GE(ioctl(fd, EVIOCGBIT(0, sizeof types), types), 0);
    ASSERT_GE(ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys), 0);
    EXPECT_TRUE(HasBit(types, EV_ABS));
    EXPECT_TRUE(HasBit(types, EV_KEY));
    for (int key : {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP})
        EXPECT_TRUE(HasBit(keys, key)) << key;
    EXPECT_FALSE(HasBit(keys, BTN_PINKIE));

    const std::vector<Ev> want = {
        {EV_ABS, ABS_Y, -1},  {EV_SYN, SYN_REPORT, 0},                           // up
        {EV_ABS, ABS_X, 1},   {EV_KEY, BTN_TRIGGER, 1}, {EV_SYN, SYN_REPORT, 0}, // up right fire_1
        {EV_ABS, ABS_X, 0},   {EV_ABS, ABS_Y, 0},       {EV_KEY, BTN_TRIGGER, 0},
        {EV_KEY, BTN_TOP, 1}, {EV_SYN, SYN_REPORT, 0}, // fire_4
        {EV_KEY, BTN_TOP, 0}, {EV_SYN, SYN_REPORT, 0}, // none
    };
    std::vector<Ev> got;
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (got.size() < want.size() && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        input_event e;
        if (read(fd, &e, sizeof e) == static_cast<ssize_t>(sizeof e))
            got.push_back({e.type, e.code, e.value});
    }
    EXPECT_EQ(got, want);

    // joydev, where it is loaded, gives the same device a jsN node.
    if (access("/sys/module/joydev", F_OK) == 0) {
        const std::string event = path.substr(path.rfind('/') + 1);
        DIR* dir = opendir(("/sys/class/input/" + event + "/device").c_str());
        bool js = false;
        while (dir && !js) {
            dirent* e = readdir(dir);
            if (!e)
                break;
            js = std::string(e->d_name).rfind("js", 0) == 0;
        }
        if (dir)
            closedir(dir);
        EXPECT_TRUE(js) << "joydev is loaded but made no jsN for " << path;
    }

    kill(pid, SIGTERM);
    ProgramRun run;
    WaitProgram(pid, &run);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
    // The device is gone: the open descriptor reports it and no node of
    // that name remains.
    EXPECT_EQ(FindDevice(name, std::chrono::milliseconds(100)), "");
    close(fd);
    const std::string t = ReadFile(trace);
    EXPECT_NE(t.find("out 0x37a 0xc\nout 0x378 0x0\nfinal 0x378 data=0x0 ctrl=0xc\n"),
              std::string::npos)
        << t.substr(t.size() > 400 ? t.size() - 400 : 0);
    unlink(machine.c_str());
    unlink(trace.c_str());
}

} // namespace
