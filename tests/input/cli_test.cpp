// The built lptpad-input as a user runs it: usage errors, --help,
// --version, the rate's bounds, and a run on the simulated PC where
// /dev/uinput cannot be had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/run_program.h"

namespace {

ProgramRun RunInput(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    return RunProgramAt(LPTPAD_INPUT_PROGRAM, args, env);
}

constexpr char kTry[] = "Try 'lptpad-input --help'.\n";

TEST(InputCli, UsageErrorsAreOneLineAndAHint)
{
    struct Case {
        std::vector<std::string> args;
        std::string line;
    } const cases[] = {
        {{}, "missing port number 1-4"},
        {{"0"}, "the port '0' is not 1, 2, 3 or 4"},
        {{"5"}, "the port '5' is not 1, 2, 3 or 4"},
        {{"12"}, "the port '12' is not 1, 2, 3 or 4"},
        {{""}, "the port '' is not 1, 2, 3 or 4"},
        {{"1", "2"}, "unexpected argument '2'"},
        {{"--rate", "9", "1"}, "the rate 9 is out of range (10-10000 samples per second)"},
        {{"--rate", "10001", "1"}, "the rate 10001 is out of range (10-10000 samples per second)"},
        {{"--rate", "99999999999999999999", "1"},
         "the rate 99999999999999999999 is out of range (10-10000 samples per second)"},
        {{"--rate", "1e3", "1"}, "the rate '1e3' is not a whole number of samples per second"},
        {{"--rate", "", "1"}, "the rate '' is not a whole number of samples per second"},
        {{"--rate"}, "the option '--rate' needs a value"},
        {{"--debounce", "51", "1"}, "the bounce window 51 is out of range (0-50 ms)"},
        {{"--debounce", "-1", "1"}, "the bounce window '-1' is not a whole number of milliseconds"},
        {{"--debounce", "2.5", "1"},
         "the bounce window '2.5' is not a whole number of milliseconds"},
        {{"--debounce"}, "the option '--debounce' needs a value"},
        {{"--release-delay", "51", "1"}, "the release delay 51 is out of range (0-50 ms)"},
        {{"--release-delay", "-1", "1"},
         "the release delay '-1' is not a whole number of milliseconds"},
        {{"--release-delay", "3ms", "1"},
         "the release delay '3ms' is not a whole number of milliseconds"},
        {{"--release-delay", std::string(3000, '7'), "1"},
         "the release delay " + std::string(40, '7') + "... is out of range (0-50 ms)"},
        {{"--release-delay"}, "the option '--release-delay' needs a value"},
        {{"--release-delay=", "1"}, "the release delay '' is not a whole number of milliseconds"},
        {{"--buttons", "2", "1"}, "the button count '2' is not auto, 1 or 4"},
        {{"--name", "", "1"}, "the option '--name' takes 1 to 79 bytes, not 0"},
        {{"--name", std::string(80, 'n'), "1"}, "the option '--name' takes 1 to 79 bytes, not 80"},
        // The name reaches /proc/bus/input/devices and every tool that
        // lists devices: no line of its own, no escape sequence, no byte
        // that is not text.
        {{"--name", "pad\nN: Name=\"fake\"", "1"},
         "the option '--name' takes printable text (ASCII, or UTF-8 without control characters), "
         "not 'pad\\x0aN: Name=\"fake\"'"},
        {{"--name", "\x1b[31mred", "1"},
         "the option '--name' takes printable text (ASCII, or UTF-8 without control characters), "
         "not '\\x1b[31mred'"},
        {{"--name", "bad \xc3\x28 utf-8", "1"},
         "the option '--name' takes printable text (ASCII, or UTF-8 without control characters), "
         "not 'bad \\xc3( utf-8'"},
        {{"--name", "overlong \xc0\xaf", "1"},
         "the option '--name' takes printable text (ASCII, or UTF-8 without control characters), "
         "not 'overlong \\xc0\\xaf'"},
        {{"--name", "C1 \xc2\x9b", "1"},
         "the option '--name' takes printable text (ASCII, or UTF-8 without control characters), "
         "not 'C1 \\xc2\\x9b'"},
        {{"--name", "tab\there", "1"},
         "the option '--name' takes printable text (ASCII, or UTF-8 without control characters), "
         "not 'tab\\x09here'"},
        // UTF-8 text is a name: the error is then the port's.
        {{"--name", "J\xc3\xb6ystick \xe2\x9c\x93 \xf0\x9f\x95\xb9", "9"},
         "the port '9' is not 1, 2, 3 or 4"},
        // What the user typed is shown as text and cut, on one line.
        {{"\x1b[31mred"}, "the port '\\x1b[31mred' is not 1, 2, 3 or 4"},
        {{"--buttons", std::string(3000, 'b'), "1"},
         "the button count '" + std::string(40, 'b') + "...' is not auto, 1 or 4"},
        {{"--rate", std::string(3000, '9'), "1"},
         "the rate " + std::string(40, '9') + "... is out of range (10-10000 samples per second)"},
        {{"1", "two\nlines"}, "unexpected argument 'two\\x0alines'"},
        {{"--\x1b[2J", "1"}, "unknown option '--\\x1b[2J'"},
        {{"--frobnicate", "1"}, "unknown option '--frobnicate'"},
        {{"-r", "100", "1"}, "unknown option '-r'"},
        {{"--version=2"}, "the option '--version' takes no value"},
        {{"--sdl-mapping", "1"},
         "--sdl-mapping takes no port, since its lines serve every port, not '1'"},
        {{"--sdl-mapping", "x\n\x1b[2J" + std::string(100, 'p')},
         "--sdl-mapping takes no port, since its lines serve every port, not 'x\\x0a\\x1b[2J" +
             std::string(34, 'p') + "...'"},
        {{"--sdl-mapping", "--buttons", "3"}, "the button count '3' is not auto, 1 or 4"},
        {{"--sdl-mapping=4"}, "the option '--sdl-mapping' takes no value"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a.substr(0, 20) + "]";
        SCOPED_TRACE(shown);
        const ProgramRun run = RunInput(c.args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "lptpad-input: " + c.line + "\n" + kTry);
    }
}

TEST(InputCli, HelpDescribesEveryOption)
{
    const ProgramRun run = RunInput({"--help"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Usage: lptpad-input [OPTION]... PORT\n", 0), 0u) << run.out;
    for (const char* option :
         {"--rate HZ", "--debounce MS", "0 to 50", "(default 5)", "--release-delay MS",
          "(default 0)", "--buttons auto|1|4", "--name TEXT", "--sdl-mapping", "--help",
          "--version", "10 to 10000", "default 1000", "LPTPAD_SIM"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    // Help wins over what follows it, even a bad port.
    EXPECT_EQ(RunInput({"--help", "9"}).out, run.out);
}

// The lines touch no port and need no uinput, so they come out on any
// machine, the same whatever --name or --rate says.
TEST(InputCli, SdlMappingPrintsTheLinesForTheButtonCountOrBoth)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> guids;
    } const cases[] = {
        {{"--sdl-mapping"},
         {"15000000504c00000100000000010000", "15000000504c00000400000000010000"}},
        {{"--sdl-mapping", "--buttons", "auto"},
         {"15000000504c00000100000000010000", "15000000504c00000400000000010000"}},
        {{"--buttons", "1", "--sdl-mapping"}, {"15000000504c00000100000000010000"}},
        {{"--sdl-mapping", "--buttons", "4", "--name", "My, stick", "--rate", "10"},
         {"15000000504c00000400000000010000"}},
        // The filters' limits are values it takes.
        {{"--release-delay", "50", "--debounce", "0", "--sdl-mapping", "--release-delay", "0",
          "--buttons", "1", "--debounce", "50"},
         {"15000000504c00000100000000010000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        const ProgramRun run = RunInput(c.args, {"LPTPAD_SIM=/nonexistent/machine.scn"});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        std::string want;
        for (const std::string& guid : c.guids) {
            const bool four = guid.substr(16, 4) == "0400";
            want += guid + ",Digital joystick on parallel port,a:b0," +
                    (four ? "b:b1,x:b2,y:b3," : "") +
                    "dpup:-a1,dpdown:+a1,dpleft:-a0,dpright:+a0,platform:Linux,\n";
        }
        EXPECT_EQ(run.out, want);
    }
}

TEST(InputCli, VersionIsTheProjects)
{
    const ProgramRun run = RunInput({"--version"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "lptpad-input " LPTPAD_INPUT_VERSION "\n");
}

// The two programs word one failure alike, each under its own name.
TEST(InputCli, AFailedWriteIsWordedAsLptpadWordsIt)
{
    for (const std::string& program : {std::string(LPTPAD_INPUT_PROGRAM), BuiltProgram()}) {
        const std::string name = program.substr(program.rfind('/') + 1);
        for (const char* request : {"--help", "--version"}) {
            SCOPED_TRACE(name + " " + request);
            const std::string err_path = TempPath("full.err");
            const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int out = open("/dev/full", O_WRONLY | O_CLOEXEC);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ProgramRun run;
            WaitProgram(SpawnProgram(program, {request}, {"LPTPAD_SIM=demo"}, in, out, err), &run);
            close(in);
            close(out);
            close(err);
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(ReadFile(err_path),
                      name + ": cannot write standard output: No space left on device\n");
            unlink(err_path.c_str());
        }
    }
}

// Without a usable /dev/uinput the run stops at it, before the port is
// probed: the trace holds no access at all, only the final latches as the
// machine had them.  Where /dev/uinput works the device test covers it.
TEST(InputCli, MissingUinputStopsBeforeThePortIsTouched)
{
    if (access("/dev/uinput", F_OK) == 0)
        GTEST_SKIP() << "/dev/uinput exists here; the device test runs instead";
    const std::string trace = TempPath("input-trace");
    for (const char* rate : {"10", "10000"}) {
        SCOPED_TRACE(rate);
        const ProgramRun run =
            RunInput({"--rate", rate, "1"}, {"LPTPAD_SIM=demo", "LPTPAD_SIM_TRACE=" + trace});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "lptpad-input: no uinput module at /dev/uinput (No such file or "
                           "directory); load it with `modprobe uinput`\n");
        EXPECT_EQ(ReadFile(trace),
                  "final 0x378 data=0x0 ctrl=0xc\nfinal 0x278 data=0x0 ctrl=0xc\n");
    }
    unlink(trace.c_str());
}

TEST(InputCli, ABadScenarioIsAPlatformError)
{
    const ProgramRun run = RunInput({"1"}, {"LPTPAD_SIM=/nonexistent/machine.scn"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "lptpad-input: cannot open scenario file '/nonexistent/machine.scn': No "
                       "such file or directory\n");
    // An empty name is refused as lptpad refuses it, by an ordinary user
    // whom the ports would be refused if the program reached for them.
    const ProgramRun empty = RunProgramAsNobody(LPTPAD_INPUT_PROGRAM, {"1"}, {"LPTPAD_SIM="});
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "lptpad-input: LPTPAD_SIM is empty: set it to demo or to a scenario file "
                         "for the simulated PC, or unset it for the real printer ports\n");
}

} // namespace
