// Opening uinput and creating the device, against paths that are not a
// working uinput module; and the refusals after detection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "input/device.h"
#include "input/refusals.h"
#include "tests/support/run_program.h"

namespace {

bool Contains(const std::string& s, const std::string& part)
{
    return s.find(part) != std::string::npos;
}

TEST(OpenUinput, AMissingModuleSaysToLoadIt)
{
    const std::string path = TempPath("no-uinput");
    unlink(path.c_str());
    std::string error;
    EXPECT_EQ(OpenUinput(path.c_str(), &error), -1);
    EXPECT_EQ(error, "no uinput module at " + path +
                         " (No such file or directory); load it with `modprobe uinput`");
}

// A file only its owner may write, opened by someone else: as root the
// test lets a child drop to nobody, since root itself is never refused.
TEST(OpenUinput, NoRightToOpenItNamesRootAndTheUdevRule)
{
    const std::string path = TempPath("uinput-refused");
    const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    close(made);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 ? setresuid(65534, 65534, 65534) != 0 : chmod(path.c_str(), 0) != 0)
            _exit(2);
        std::string error;
        const int fd = OpenUinput(path.c_str(), &error);
        const ssize_t w = write(fds[1], error.data(), error.size());
        _exit(fd == -1 && w == static_cast<ssize_t>(error.size()) ? 0 : 1);
    }
    close(fds[1]);
    char buf[512];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(path.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string error(buf, static_cast<std::size_t>(n > 0 ? n : 0));
    EXPECT_EQ(error, "no right to open " + path +
                         " (Permission denied); run lptpad-input as root, or let a group write "
                         "to it with a udev rule such as the 60-lptpad-input.rules example");
}

TEST(CreateInputDevice, SomethingElseAtThePathIsNotTakenForUinput)
{
    const std::string path = TempPath("not-uinput");
    const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    close(made);
    std::string error;
    const int fd = OpenUinput(path.c_str(), &error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_FALSE(CreateInputDevice(fd, path.c_str(), DefaultDeviceName(1),
                                   PhysicalPath(1, -1, 0x378), 4, &error));
    close(fd);
    unlink(path.c_str());
    EXPECT_EQ(error, path + " is not the uinput module (UI_SET_EVBIT: Inappropriate ioctl for "
                            "device); load it with `modprobe uinput`");
}

TEST(DefaultDeviceName, NamesThePortAndFitsTheKernelsLimit)
{
    for (int port = 1; port <= 4; ++port) {
        const std::string name = DefaultDeviceName(port);
        EXPECT_EQ(name, "Digital joystick on parallel port " + std::to_string(port));
        EXPECT_LT(name.size(), kMaxDeviceName);
    }
}

// The user's port number is what the shipped udev rule makes the links
// from: the kernel's number and the address differ from it.
TEST(PhysicalPath, TheKernelsPortNumberOrElseTheAddressThenTheUsersPort)
{
    struct Case {
        int port;
        int kernel_port;
        std::uint16_t base;
        const char* phys;
    } const cases[] = {
        {1, 0, 0x378, "parport0/lpt1/input0"},        {1, 2, 0x278, "parport2/lpt1/input0"},
        {3, 11, 0xd010, "parport11/lpt3/input0"},     {1, -1, 0x378, "isa0378/lpt1/input0"},
        {2, -1, 0x278, "isa0278/lpt2/input0"},        {4, -1, 0xd010, "isad010/lpt4/input0"},
        {2, 9999, 0xd010, "parport9999/lpt2/input0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phys);
        EXPECT_EQ(PhysicalPath(c.port, c.kernel_port, c.base), c.phys);
    }
}

// The identity is the same for every port and name; only the button count
// changes the product, so each count has a GUID of its own.
TEST(InputIdentity, VendorOfItsOwnAndTheButtonCountAsProduct)
{
    for (std::uint16_t taken : {0x0001, 0x0002, 0x0003})
        EXPECT_NE(kInputVendor, taken) << "a vendor of the kernel's parport drivers";
    EXPECT_EQ(InputProduct(1), 1);
    EXPECT_EQ(InputProduct(4), 4);
    EXPECT_EQ(kInputVersion, 0x0100);
}

TEST(InitFailure, EachResultIsLptpadsVerdictThenARemedy)
{
    struct Case {
        std::int16_t result;
        int port;
        const char* verdict;
        const char* remedy;
    } const cases[] = {
        {kLptPadOutOfRange, 7, "command error, port number 7 is out of range (1-4)", ""},
        {kLptPadNoPort, 3, "error, parallel port 3 does not exist", "`lptpad 3`"},
        {kLptPadNoInterface, 2, "sorry, your parallel port 2 does not support the interface",
         "`lptpad 2`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        const std::string line = InitFailure(c.result, c.port);
        EXPECT_EQ(line.compare(0, std::strlen(c.verdict), c.verdict), 0) << line;
        EXPECT_TRUE(Contains(line, c.remedy)) << line;
        EXPECT_FALSE(Contains(line, "\n")) << line;
    }
}

// A one-button verdict that an extra button held pressed explains: the
// pulled reading as a port that reads its pins gives it, the released one
// with FIRE_3 (INIT, not inverted) still low.  --buttons 4 is refused with
// that reason, not the port's.
TEST(ChooseButtons, FourIsRefusedWithTheHeldButtonsReason)
{
    PulledCtrl = static_cast<std::uint8_t>(0xc0 | kLptPadCtrlPull);
    ReleasedCtrl = static_cast<std::uint8_t>((0xc0 | kLptPadCtrlRelease) & ~kCtrlInit);
    int buttons = 0;
    std::string error;
    EXPECT_FALSE(ChooseButtons(Buttons::kFour, kLptPadOneButton, 2, &buttons, &error));
    EXPECT_EQ(error, "parallel port 2 was detected as one-button: pin 16 (INIT, FIRE_3) reads "
                     "pressed: a stuck switch, or a wire touching ground; --buttons 4 cannot be "
                     "honoured until it reads released");
    EXPECT_TRUE(ChooseButtons(Buttons::kOne, kLptPadOneButton, 2, &buttons, &error));
    EXPECT_EQ(buttons, 1);
    PulledCtrl = ReleasedCtrl = 0;
}

TEST(ChooseButtons, FourIsRefusedOnlyOnAOneButtonPort)
{
    struct Case {
        Buttons wanted;
        std::int16_t detected;
        bool ok;
        int buttons;
    } const cases[] = {
        {Buttons::kAuto, kLptPadFourButtons, true, 4}, {Buttons::kAuto, kLptPadOneButton, true, 1},
        {Buttons::kOne, kLptPadFourButtons, true, 1},  {Buttons::kOne, kLptPadOneButton, true, 1},
        {Buttons::kFour, kLptPadFourButtons, true, 4}, {Buttons::kFour, kLptPadOneButton, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.wanted) * 10 + c.detected);
        int buttons = 5 - c.buttons;
        std::string error;
        EXPECT_EQ(ChooseButtons(c.wanted, c.detected, 2, &buttons, &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(buttons, c.buttons);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(error, "parallel port 2 was detected as one-button (this port cannot read "
                             "its control lines), so --buttons 4 cannot be honoured; use "
                             "--buttons 1 or auto");
        }
    }
}

} // namespace
