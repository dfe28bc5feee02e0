// The build for a system without port access (LPTPAD_OS=none): the real
// ports are refused in one line, and a set-id copy is its caller before it
// opens a file the environment names, with nothing but POSIX to do it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/run_program.h"

namespace {

const char kMachine[] = "lpt 1 0x378\nport 0x378 bidirectional\njoystick 0x378\nkey 0\n";

TEST(NoPortAccess, TheRealPortsAreRefusedInOneLine)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"1"}, {"--check", "1"}}) {
        SCOPED_TRACE(args[0]);
        const ProgramRun run = RunProgram(args, {});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "lptpad: this build of lptpad drives no real printer port "
                           "(LPTPAD_OS=none); LPTPAD_SIM=demo runs the simulated PC\n");
        EXPECT_EQ(run.exit_code, 1);
    }
}

TEST(NoPortAccess, ASetIdCopyRunsTheSimulatedPcAsItsCaller)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a copy a set-id bit to root";
    std::string why;
    const std::string dir = SetIdFolder("set-id", &why);
    if (dir.empty())
        GTEST_SKIP() << why;
    const std::string secret = dir + "/secret.scn";
    std::ofstream(secret) << kMachine;
    ASSERT_EQ(chmod(secret.c_str(), 0640), 0);
    const std::string open_scn = dir + "/open.scn";
    std::ofstream(open_scn) << kMachine;
    ASSERT_EQ(chmod(open_scn.c_str(), 0644), 0);
    const std::string copy = dir + "/lptpad";
    for (const mode_t mode : {04755, 02755}) {
        SCOPED_TRACE(mode == 04755 ? "setuid" : "setgid");
        std::filesystem::remove(copy);
        std::filesystem::copy_file(BuiltProgram(), copy);
        ASSERT_EQ(chmod(copy.c_str(), mode), 0);

        const ProgramRun refused =
            RunProgramAt(copy, {"1"}, {"LPTPAD_SIM=" + secret}, "/dev/null", DropToNobody);
        EXPECT_EQ(refused.err,
                  "lptpad: cannot open scenario file '" + secret + "': Permission denied\n");
        EXPECT_EQ(refused.exit_code, 1);

        const ProgramRun run =
            RunProgramAt(copy, {"1"}, {"LPTPAD_SIM=" + open_scn}, "/dev/null", DropToNobody);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Support for 4 button joystick detected\n"), std::string::npos)
            << run.out;
        EXPECT_EQ(run.exit_code, 0);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
