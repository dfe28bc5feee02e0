// The port number is the first byte of the first argument, taken as a
// signed char, minus '0'.  Each possible byte, the empty argument and no
// argument at all go through the built program on machine.scn, whose four
// slots give the four verdicts a number in range can get.  --help and
// --version, each the whole command line, are answered before anything is
// opened; any other argument that starts like them keeps the rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/run_program.h"
#include "texts/version.h"

namespace {

const std::vector<std::string> kEnv{std::string("LPTPAD_SIM=") + LPTPAD_ARGS_MACHINE};

struct Verdict {
    std::string tail; // what the output ends with, after the common part
    int exit_code;
    std::string err_start = ""; // how the diagnostic stream begins
};

std::string OutOfRange(int n)
{
    return "command error, port number " + std::to_string(n) + " is out of range (1-4)\n";
}

constexpr char kLiveTestEnd[] = "Hit any key to exit program.\n\n\n";

Verdict Expected(int n)
{
    switch (n) {
    case 1:
        return {"Support for 4 button joystick detected\n", 0};
    case 2:
        return {"sorry, your parallel port 2 does not support the interface\n", 1,
                "lptpad: with 0xff on the data lines the status register reads 0xdf:"};
    case 3:
        return {"Support for 1 button joystick detected\n", 0,
                "lptpad: four buttons ruled out: after 0x0a the control register read 0xc4,"};
    case 4:
        return {"error, parallel port 4 does not exist\n", 1,
                "lptpad: the BIOS table at 0040:0008 holds 0x378, 0x278, 0x3bc, 0x9fc0\n"};
    default:
        return {OutOfRange(n), 1};
    }
}

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class Args : public ::testing::Test {
protected:
    // Banner, introduction and survey: the same in every run with an
    // argument.  Taken from the run of "0", whose verdict is known.
    static void SetUpTestSuite()
    {
        const ProgramRun run = RunProgram({"0"}, kEnv);
        const std::string end = OutOfRange(0);
        ASSERT_TRUE(EndsWith(run.out, end)) << run.out;
        common_ = run.out.substr(0, run.out.size() - end.size());
        ASSERT_NE(common_.find("Parallel port 4 does not exist\n\n"), std::string::npos) << common_;
    }

    static void Check(const std::string& arg, int n, const std::string& what)
    {
        SCOPED_TRACE(what + ", n = " + std::to_string(n));
        // A trailing digit and a second argument, neither of which may count.
        const ProgramRun run = RunProgram({arg + "2", "3"}, kEnv);
        const Verdict want = Expected(n);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, want.exit_code);
        EXPECT_EQ(run.err.substr(0, want.err_start.size()), want.err_start);
        EXPECT_EQ(run.err.empty(), want.err_start.empty());
        if (want.exit_code != 0) {
            EXPECT_EQ(run.out, common_ + want.tail);
            return;
        }
        // A working port: detection, the register dump, and a live test that
        // ends at once on the waiting key with no status line.
        ASSERT_EQ(run.out.compare(0, common_.size(), common_), 0) << run.out;
        EXPECT_EQ(run.out.compare(common_.size(), want.tail.size(), want.tail), 0) << run.out;
        EXPECT_TRUE(EndsWith(run.out, kLiveTestEnd)) << run.out;
        EXPECT_EQ(run.out.find('\r'), std::string::npos);
    }

    static std::string common_;
};

std::string Args::common_;

TEST_F(Args, EveryFirstByte)
{
    for (int b = 1; b <= 255; ++b) {
        const char c = static_cast<char>(b);
        Check(std::string(1, c), static_cast<signed char>(c) - '0', "byte " + std::to_string(b));
    }
}

TEST_F(Args, EmptyArgumentIsMinus48)
{
    // The same as a first byte of 0, which argv cannot carry.
    const ProgramRun run = RunProgram({"", "1"}, kEnv);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, common_ + OutOfRange(-48));
}

TEST_F(Args, NoArgumentGivesUsageAndSurvey)
{
    const ProgramRun run = RunProgram({}, kEnv);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 1);
    // The usage line goes between the banner and the introduction; the
    // survey runs in full; no port is probed.
    std::string want = common_;
    want.insert(want.find("\n\n") + 2, "Usage: lptpad <port number>\n\n");
    EXPECT_EQ(run.out, want + "command error, missing parallel port number 1 - 4\n");
}

TEST_F(Args, OnlyAWholeCommandLineOfHelpOrVersionIsARequest)
{
    const std::vector<std::string> cases[] = {
        {"--help", "1"},    {"0", "--help"}, {"--help2"}, {"--Help"}, {"-help"},
        {"--version", "x"}, {"--versions"},  {"-"},       {"--"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()));
        const ProgramRun run = RunProgram(args, kEnv);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, common_ + OutOfRange(args[0][0] - '0'));
    }
}

ProgramRun RunUnprivileged(const std::vector<std::string>& args,
                           const std::vector<std::string>& env)
{
    return RunProgramAsNobody(BuiltProgram(), args, env);
}

// Neither the scenario nor the trace is opened, so a scenario that cannot
// be read changes nothing and the trace is never made: no BIOS table
// lookup, no port access.  The user has no privilege at all.
TEST(HelpAndVersion, AnsweredBeforeTheSimulatedPcOrThePortsAreOpened)
{
    const std::string trace = TempPath("request.trace");
    const std::string environments[][2] = {
        {LPTPAD_ARGS_MACHINE, "a scenario that runs"},
        {"/nonexistent/machine.scn", "a scenario that cannot be opened"},
        {"/dev/null", "a scenario that is not a regular file"},
        {"", "an empty LPTPAD_SIM"},
    };
    for (const auto& env : environments) {
        SCOPED_TRACE(env[1]);
        unlink(trace.c_str());
        const std::vector<std::string> vars{"LPTPAD_SIM=" + env[0], "LPTPAD_SIM_TRACE=" + trace};

        const ProgramRun help = RunUnprivileged({"--help"}, vars);
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind("Usage: lptpad <port number>\n", 0), 0u) << help.out;
        for (const char* part :
             {"The port number is 1 to 4", "lptpad --check <port number>", "LPTPAD_SIM=demo",
              "LPTPAD_SIM=FILE", "LPTPAD_SIM_TRACE=FILE", "man lptpad"})
            EXPECT_NE(help.out.find(part), std::string::npos) << part;
        EXPECT_EQ(help.out.find("lptpad " LPTPAD_VERSION ","), std::string::npos) << "a banner";

        const ProgramRun version = RunUnprivileged({"--version"}, vars);
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_EQ(version.err, "");
        EXPECT_EQ(version.out, "lptpad " LPTPAD_VERSION "\n");

        EXPECT_NE(access(trace.c_str(), F_OK), 0) << "the trace was made";
    }
}

} // namespace
