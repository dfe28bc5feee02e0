// The real-hardware program, run as a user would, on a machine that offers
// it no printer port at all.  Anywhere else the program would drive real
// ports, so the test is skipped there.
#include <cerrno>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tester/version.h"
#include "tests/support/run_program.h"

namespace {

bool Absent(const char* path)
{
    return access(path, F_OK) != 0 && errno == ENOENT;
}

TEST(LinuxNoPorts, ReportsFourAbsentPortsAndThatPort1DoesNotExist)
{
    if (!Absent("/dev/mem") || !Absent("/proc/sys/dev/parport"))
        GTEST_SKIP() << "/dev/mem or a kernel printer port exists here; the program would use it";

    const ProgramRun run = RunProgram({"1"}, {});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "lptpad " LPTPAD_VERSION ", digital joystick interface test for the printer port\n"
              "\n"
              "This program will test the digital joystick interface. Make sure the\n"
              "joystick is centred and that the fire button(s) are not pressed before\n"
              "running this program. Read the documentation for troubleshooting tips.\n"
              "\n"
              "Parallel port 1 does not exist\n"
              "Parallel port 2 does not exist\n"
              "Parallel port 3 does not exist\n"
              "Parallel port 4 does not exist\n"
              "\n"
              "error, parallel port 1 does not exist\n");
}

} // namespace
