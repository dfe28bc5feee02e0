// LPTPAD.COM's own machine code under build/dosrun against the host build
// on the same scenarios: the DOS program must print what the host program
// prints (with CR LF for each line end), end with the same exit code and
// leave the same trace of port accesses.  Then what only the DOS build has:
// its buffering choice, its processor and memory checks, the runner's
// own refusals and its DOS file functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#if LPTPAD_TEST_BEYOND_POSIX
#include <pty.h>
#endif
#include <sys/ioctl.h>
#if LPTPAD_TEST_BEYOND_POSIX
#include <sched.h>
#include <sys/mount.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "sim/scenario.h"
#if LPTPAD_TEST_BEYOND_POSIX
#include "tests/support/pty.h"
#endif
#include "tests/support/run_program.h"

namespace {

const std::string kE2e = LPTPAD_E2E_DATA;

struct Traced {
    ProgramRun run;
    std::string trace;
};

// The host program with args, or the DOS program under the runner when
// runner_env is given (its DOSRUN_ settings).
Traced RunOn(const std::string& scenario, const std::vector<std::string>& args, bool dos,
             const std::vector<std::string>& runner_env = {}, const char* stdin_path = "/dev/null")
{
    const std::string trace = TempPath("trace");
    std::vector<std::string> env{"LPTPAD_SIM=" + scenario, "LPTPAD_SIM_TRACE=" + trace};
    env.insert(env.end(), runner_env.begin(), runner_env.end());
    Traced t;
    if (dos) {
        std::vector<std::string> with_com{LPTPAD_COM};
        with_com.insert(with_com.end(), args.begin(), args.end());
        t.run = RunProgramAt(DOSRUN_PROGRAM, with_com, env, stdin_path);
    } else {
        t.run = RunProgram(args, env, stdin_path);
    }
    t.trace = ReadFile(trace);
    unlink(trace.c_str());
    return t;
}

// What a DOS program writes for a host program's text: CR LF for each line
// end, a lone CR left alone.  Comparing this way, rather than undoing the
// CR LF of the DOS output, also catches a bare LF from the DOS build.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Standard error mixes the program's lines, which DOS ends in CR LF, with
// the runner's own one-line platform errors, which end in LF.
std::string WithoutCr(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    }
    return out;
}

// A character device gets a status line on every pass, a file only when it
// changes: with repeats dropped, device output reads as file output.
std::string WithoutRepeatedLines(const std::string& text)
{
    std::string out;
    std::string last;
    std::size_t start = 0;
    for (std::size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 1) {
        const std::string piece = text.substr(start, cr + 1 - start);
        // A status line may follow the "\r\n" of the text before it.
        const std::string line = piece.substr(piece.find_first_not_of('\n'));
        const bool status = line.rfind("UP ", 0) == 0;
        if (!status || line != last)
            out += piece;
        last = status ? line : "";
    }
    return out + text.substr(start);
}

const char* const kStdoutModes[] = {"DOSRUN_STDOUT=device", "DOSRUN_STDOUT=file"};

void ExpectSameRun(const std::string& scenario, const std::vector<std::string>& args,
                   const std::string& what)
{
    const Traced host = RunOn(scenario, args, false);
    ASSERT_FALSE(host.run.out.empty() && host.run.err.empty()) << what;
    for (const char* mode : kStdoutModes) {
        SCOPED_TRACE(what + ", " + mode);
        const Traced dos = RunOn(scenario, args, true, {mode});
        const bool device = std::string(mode) == "DOSRUN_STDOUT=device";
        EXPECT_EQ(device ? WithoutRepeatedLines(dos.run.out) : dos.run.out, WithCrLf(host.run.out));
        EXPECT_EQ(JoinedContinuations(WithoutCr(dos.run.err)), host.run.err);
        EXPECT_EQ(dos.run.signal, 0);
        EXPECT_EQ(dos.run.exit_code, host.run.exit_code);
        EXPECT_EQ(dos.trace, host.trace);
    }
}

struct Case {
    std::string scenario;
    std::vector<std::string> args;
};

// The end-to-end tests' scenarios with their argument sets.  Their empty
// argument is not here: a command tail cannot carry one.
std::vector<Case> EndToEndCases()
{
    const std::string machine = kE2e + "/machine.scn";
    std::vector<Case> cases;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"1"}, {"12", "3"}, {"2"}, {"4"}, {"0"}, {"9"}, {"a"}, {"-1"}, {}})
        cases.push_back({machine, args});
    cases.push_back({kE2e + "/no-ports.scn", {}});
    cases.push_back({kE2e + "/no-ports.scn", {"3"}});
    cases.push_back({kE2e + "/printer.scn", {"1"}});
    cases.push_back({kE2e + "/input-mode-joystick.scn", {"1"}});
    cases.push_back({kE2e + "/changes-only.scn", {"1"}});
    cases.push_back({kE2e + "/one-button.scn", {"1"}});
    cases.push_back({kE2e + "/key-waiting.scn", {"2"}});
    cases.push_back({kE2e + "/input-mode.scn", {}});
    cases.push_back({kE2e + "/printer.scn", {"1"}});
    for (const char* port : {"1", "2", "4"})
        cases.push_back({kE2e + "/system-board.scn", {port}});
    for (const char* port : {"1", "2", "3", "4"})
        cases.push_back({LPTPAD_ARGS_MACHINE, {port}});
    return cases;
}

std::string Describe(const Case& c)
{
    std::string s = c.scenario;
    for (const std::string& a : c.args)
        s += " '" + a + "'";
    return s;
}

TEST(DosRun, EveryEndToEndScenarioAsOnTheHost)
{
    for (const Case& c : EndToEndCases())
        ExpectSameRun(c.scenario, c.args, Describe(c));
}

// LPTPAD.COM reads the table itself: a word below 0x100 must be no port
// there too, and nothing of the system board's I/O space is touched.
TEST(DosRun, SystemBoardIoIsNeverTouched)
{
    for (const char* port : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(port);
        const Traced dos = RunOn(kE2e + "/system-board.scn", {port}, true);
        EXPECT_EQ(dos.run.exit_code, std::string(port) == "3" ? 0 : 1);
        std::size_t accesses = 0;
        for (std::size_t at = 0; at < dos.trace.size();) {
            const std::size_t end = dos.trace.find('\n', at);
            const std::string line = dos.trace.substr(at, end - at);
            at = end == std::string::npos ? end : end + 1;
            if (line.rfind("in", 0) != 0 && line.rfind("out", 0) != 0)
                continue;
            ++accesses;
            EXPECT_GE(std::stoul(line.substr(line.find(' ') + 1), nullptr, 16), 0x100u) << line;
        }
        EXPECT_GT(accesses, 0u) << "the port in slot 3 was not surveyed";
    }
    const Traced missing = RunOn(kE2e + "/system-board.scn", {"1"}, true);
    EXPECT_NE(missing.run.out.find("error, parallel port 1 does not exist\r\n"), std::string::npos)
        << missing.run.out;
}

TEST(DosRun, DemoWithAKeyAsOnTheHost)
{
    // The demo as it stands asks standard input, which /dev/null answers at
    // once; with a key statement its joystick moves for a few samples first.
    ExpectSameRun("demo", {"1"}, "demo");
    const std::string path = TempPath("demo-key.scn");
    std::ofstream(path) << kDemoScenario << "key 3\n";
    ExpectSameRun(path, {"1"}, "demo with key 3");
    unlink(path.c_str());
}

TEST(DosRun, BadScenarioIsTheSameOneLine)
{
    const std::string path = TempPath("bad.scn");
    std::ofstream(path) << "lpt 1 0x378\nport 0x378 parallel\n";
    for (const std::string& scenario : {path, std::string("/nonexistent/x.scn")}) {
        const Traced host = RunOn(scenario, {"1"}, false);
        const Traced dos = RunOn(scenario, {"1"}, true);
        EXPECT_NE(host.run.err, "");
        EXPECT_EQ(dos.run.err, host.run.err);
        EXPECT_EQ(dos.run.out, "");
        EXPECT_EQ(dos.run.exit_code, 1);
    }
    unlink(path.c_str());
}

// Every first byte of the first argument, as the args test runs it on the
// host, through the command tail.  Three bytes cannot get there as a first
// byte: CR ends the tail, and a blank or a tab separates arguments, so the
// DOS program would see the next argument instead.  A 0 byte cannot be in
// argv on the host either.
class DosRunFirstByte : public ::testing::TestWithParam<int> {};

TEST_P(DosRunFirstByte, AsOnTheHost)
{
    const int first = GetParam();
    for (int b = first; b < first + 64 && b <= 255; ++b) {
        if (b == 0 || b == '\r' || b == ' ' || b == '\t')
            continue;
        const std::string arg(1, static_cast<char>(b));
        SCOPED_TRACE("byte " + std::to_string(b));
        const Traced host = RunOn(LPTPAD_ARGS_MACHINE, {arg + "2", "3"}, false);
        const Traced dos =
            RunOn(LPTPAD_ARGS_MACHINE, {arg + "2", "3"}, true, {"DOSRUN_STDOUT=file"});
        EXPECT_EQ(dos.run.out, WithCrLf(host.run.out));
        EXPECT_EQ(dos.run.exit_code, host.run.exit_code);
        EXPECT_EQ(dos.trace, host.trace);
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, DosRunFirstByte, ::testing::Values(0, 64, 128, 192));

// The DOS build's own refusals: the message on standard error with CR LF,
// exit code 1, nothing on standard output and no port touched.
TEST(DosRun, PlatformErrorsGoToStandardErrorBeforeAnyPortAccess)
{
    const struct {
        const char* env;
        const char* err;
    } cases[] = {
        {"DOSRUN_CPU=8086", "lptpad: needs an 80386 or later processor\r\n"},
        {"DOSRUN_CPU=286", "lptpad: needs an 80386 or later processor\r\n"},
        {"DOSRUN_PARAGRAPHS=16", "lptpad: not enough memory\r\n"},
        {"DOSRUN_PARAGRAPHS=0x200", "lptpad: not enough memory\r\n"},
    };
    // key-waiting.scn's one port powers up with values of its own, which a
    // run that touched nothing leaves as they were.
    const std::string scenario = kE2e + "/key-waiting.scn";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        const Traced dos = RunOn(scenario, {"2"}, true, {c.env});
        EXPECT_EQ(dos.run.out, "");
        EXPECT_EQ(dos.run.err, c.err);
        EXPECT_EQ(dos.run.exit_code, 1);
        EXPECT_EQ(dos.trace, "final 0x278 data=0x81 ctrl=0xe\n");
    }
    // A 386 and enough memory: the ordinary run.
    const Traced host = RunOn(scenario, {"2"}, false);
    const Traced ok = RunOn(scenario, {"2"}, true, {"DOSRUN_CPU=386", "DOSRUN_PARAGRAPHS=0x1000"});
    EXPECT_EQ(ok.run.out, WithCrLf(host.run.out));
    EXPECT_EQ(ok.run.exit_code, 0);
    EXPECT_EQ(ok.trace, host.trace);
}

// docs/dos.md gives the memory the program needs as 45 KiB: the wiring
// check, whose readings of a step take the most of it, runs in that, and
// records.
TEST(DosRun, TheWiringCheckRunsInTheMemoryTheDocumentationGives)
{
    const std::string scenario = kE2e + "/check-right.scn";
    const Traced check =
        RunOn(scenario, {"/C", "1", "/R", "CHECK.SCN"}, true, {"DOSRUN_PARAGRAPHS=0xb40"});
    EXPECT_NE(ReadFile("CHECK.SCN").find("\r\nkey "), std::string::npos);
    unlink("CHECK.SCN");
    EXPECT_EQ(check.run.err, "");
    EXPECT_EQ(check.run.exit_code, 0);
    EXPECT_NE(check.run.out.find("Wiring check: 8 of 8 lines right.\r\n"), std::string::npos);
}

// /? alone is DOS's request for help: the usage, what the port number
// means and the wiring check in DOS's form, as lptpad --help gives them on
// Linux, then exit code 0, before the survey, so the port keeps its
// power-on values.  /? with anything else,
// or followed by more, keeps the rule of the first character: '/' is -1.
TEST(DosRun, SlashQuestionMarkGivesHelpBeforeAnyPortAccess)
{
    const std::string scenario = kE2e + "/key-waiting.scn";
    const Traced host = RunOn(scenario, {"--help"}, false);
    // The wiring check's paragraph names each platform's own form of it.
    const std::string host_check = "\nThe wiring check, lptpad --check <port number>";
    const std::size_t check = host.run.out.find(host_check);
    const std::size_t environment = host.run.out.find("\nEnvironment:");
    ASSERT_NE(check, std::string::npos) << host.run.out;
    ASSERT_NE(environment, std::string::npos) << host.run.out;
    const std::string common = WithCrLf(host.run.out.substr(0, check + 1));
    std::string dos_check =
        "The wiring check, LPTPAD /C <port number>" +
        host.run.out.substr(check + host_check.size(), environment + 1 - check - host_check.size());
    for (const auto& [host_option, dos_option] :
         {std::pair<std::string, std::string>{"--buttons", "/B"}, {"--record", "/R"}}) {
        const std::size_t at = dos_check.find(host_option);
        ASSERT_NE(at, std::string::npos) << dos_check;
        dos_check.replace(at, host_option.size(), dos_option);
    }
    dos_check = WithCrLf(dos_check);
    for (const char* out : {"DOSRUN_STDOUT=device", "DOSRUN_STDOUT=file"}) {
        SCOPED_TRACE(out);
        const Traced dos = RunOn(scenario, {"/?"}, true, {out});
        EXPECT_EQ(dos.run.exit_code, 0);
        EXPECT_EQ(dos.run.err, "");
        EXPECT_EQ(dos.run.out.substr(0, common.size()), common);
        EXPECT_EQ(dos.run.out.substr(common.size(), dos_check.size()), dos_check);
        // The DOS machine has no manual pages and no Linux folders.
        EXPECT_EQ(dos.run.out.substr(common.size() + dos_check.size()),
                  "Troubleshooting tips are in the documentation that comes with LPTPAD.COM.\r\n");
        for (const char* linux_only : {"man ", "/usr/", "Linux"}) {
            EXPECT_EQ(dos.run.out.find(linux_only), std::string::npos) << linux_only;
        }
        EXPECT_EQ(dos.trace, "final 0x278 data=0x81 ctrl=0xe\n");
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/?", "2"}, {"/?2"}, {"/"}, {"/h"}}) {
        SCOPED_TRACE(args[0]);
        const Traced want = RunOn(scenario, args, false);
        const Traced dos = RunOn(scenario, args, true, {"DOSRUN_STDOUT=file"});
        EXPECT_NE(want.run.out.find("port number -1 is out of range"), std::string::npos);
        EXPECT_EQ(dos.run.out, WithCrLf(want.run.out));
        EXPECT_EQ(dos.run.exit_code, 1);
        EXPECT_EQ(dos.trace, want.trace);
    }
}

constexpr char kLiveHeader[] = "Hit any key to exit program.\r\n\r\n";

// Status lines that have reached out, each ended by its CR.
std::size_t LiveLines(const std::string& out)
{
    const std::size_t header = out.find(kLiveHeader);
    if (header == std::string::npos)
        return 0;
    const std::string live = out.substr(header + sizeof kLiveHeader - 1);
    return static_cast<std::size_t>(std::count(live.begin(), live.end(), '\r'));
}

// Starts the demo's live test, which runs until a key that never comes on
// a pipe, lets it print a few status lines and kills it: what reached
// standard output by then shows how the program buffers.
std::string OutputWhenKilled(const std::vector<std::string>& env, int stdout_fd,
                             const std::string& out_path, int pty_master)
{
    int key[2];
    EXPECT_EQ(pipe2(key, O_CLOEXEC), 0);
    std::vector<std::string> all{"LPTPAD_SIM=demo"};
    all.insert(all.end(), env.begin(), env.end());
    const pid_t pid = SpawnProgram(DOSRUN_PROGRAM, {LPTPAD_COM, "1"}, all, key[0], stdout_fd);
    close(key[0]);
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LiveLines(got) < 3 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (pty_master < 0) {
            got = ReadFile(out_path);
            continue;
        }
        char buf[4096];
        const ssize_t n = read(pty_master, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
    }
    kill(pid, SIGKILL);
    ProgramRun run;
    WaitProgram(pid, &run);
    EXPECT_EQ(run.signal, SIGKILL);
    close(key[1]);
    if (pty_master < 0)
        return ReadFile(out_path);
    for (char buf[4096];;) {
        const ssize_t n = read(pty_master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// Each print is written as it is made, on a character device from the
// start and to a file once the live test starts, so the output holds the
// whole report and stops after a whole status line.
void ExpectWrittenPerPrint(const std::string& out)
{
    EXPECT_NE(out.find("Support for 4 button joystick detected\r\n"), std::string::npos) << out;
    const std::size_t header = out.find(kLiveHeader);
    ASSERT_NE(header, std::string::npos) << out;
    const std::string live = out.substr(header + sizeof kLiveHeader - 1);
    const std::size_t line = live.find('\r') + 1;
    ASSERT_GT(line, 1u) << out;
    EXPECT_EQ(live.size() % line, 0u) << live;
    EXPECT_EQ(live.back(), '\r');
}

TEST(DosRun, OutputIsWrittenPerPrintOnADeviceAndOnceTheLiveTestStartsToAFile)
{
    const std::string path = TempPath("killed");
    const char* const cases[] = {
        "DOSRUN_STDOUT=device", "DOSRUN_STDOUT=file",
        nullptr, // the runner's own standard output decides: a regular file
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c ? c : "default");
        const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<std::string> env;
        if (c)
            env.emplace_back(c);
        ExpectWrittenPerPrint(OutputWhenKilled(env, out, path, -1));
        close(out);
    }
    unlink(path.c_str());

#if LPTPAD_TEST_BEYOND_POSIX
    // A terminal, raw so that nothing is added to what the program writes.
    int master = -1;
    int slave = -1;
    termios t{};
    cfmakeraw(&t);
    ASSERT_EQ(openpty(&master, &slave, nullptr, &t, nullptr), 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, O_NONBLOCK);
    const std::string got = OutputWhenKilled({}, slave, "", master);
    close(slave);
    close(master);
    ExpectWrittenPerPrint(got);
#endif
}

#if LPTPAD_TEST_BEYOND_POSIX
void CloseStdout()
{
    close(1);
}

// LPTPAD.COM with standard output on /dev/full or closed, as DOS reports
// it: a short count for a file on a full disk, an error for a device.
// The first failure is one line on standard error and exit code 1, after
// the exit routine has put the port back; a failure of the final write,
// after the exit routines, is reported the same way.
TEST(DosRun, AFailedWriteOfStandardOutputIsOneLineAndExitCodeOne)
{
    const std::string one_button = kE2e + "/one-button.scn";
    const std::string no_ports = kE2e + "/no-ports.scn";
    const std::string four_ports = kE2e + "/four-ports.scn";
    const std::string empty_table =
        "lptpad: the BIOS table at 0040:0008 holds 0x0, 0x0, 0x0, 0x0\n";
    const std::string ruled_out =
        "lptpad: four buttons ruled out: after 0x0a the control register read 0xc4, bits 1 to 3 = "
        "2 where a port that reads its pins shows 5; it reads a constant or drives those lines "
        "push-pull, so FIRE_2 to FIRE_4 cannot be seen: try another port mode (standard or PS/2) "
        "in the firmware setup\n";
    // The port's registers as found and as the driver puts them back
    // (its control register reads 0xc4, whose writable bits are 0x04).
    const std::string untouched = "final 0x3bc data=0x0 ctrl=0xc\n";
    const std::string put_back = "final 0x3bc data=0x0 ctrl=0x4\n";
    const struct {
        const char* what;
        std::string scenario;
        const char* arg;
        const char* mode;
        bool closed;
        std::string diagnostics; // what the run says before it fails
        std::string err;
        std::string finals;
    } cases[] = {
        // The first 512-byte block fills in the register dump, with the
        // port held.
        {"a file on a full disk", one_button, "1", "DOSRUN_STDOUT=file", false, ruled_out,
         "disk full", put_back},
        {"a full disk at the final write", no_ports, "3", "DOSRUN_STDOUT=file", false, empty_table,
         "disk full", ""},
        // A device gets the banner at once, before any port is touched.
        {"a device that fails", one_button, "1", "DOSRUN_STDOUT=device", false, "", "access denied",
         untouched},
        {"a closed file", one_button, "1", "DOSRUN_STDOUT=file", true, ruled_out, "invalid handle",
         put_back},
        {"a closed device", no_ports, "3", "DOSRUN_STDOUT=device", true, "", "invalid handle", ""},
        // The first block fills in the survey's fourth line: every port
        // surveyed, that one included, is back as found.
        {"a full disk in the survey", four_ports, "1", "DOSRUN_STDOUT=file", false, "", "disk full",
         "final 0x378 data=0x5a ctrl=0xc\nfinal 0x278 data=0xa5 ctrl=0xe\n"
         "final 0x3bc data=0x3c ctrl=0x8\nfinal 0x2bc data=0xc3 ctrl=0xd\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string trace = TempPath("trace");
        const std::string err_path = TempPath("err");
        const int out = open("/dev/full", O_WRONLY | O_CLOEXEC);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const pid_t pid =
            SpawnProgram(DOSRUN_PROGRAM, {LPTPAD_COM, c.arg},
                         {"LPTPAD_SIM=" + c.scenario, "LPTPAD_SIM_TRACE=" + trace, c.mode}, in, out,
                         err, c.closed ? CloseStdout : nullptr);
        close(in);
        close(out);
        close(err);
        ProgramRun run;
        WaitProgram(pid, &run);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(JoinedContinuations(WithoutCr(ReadFile(err_path))),
                  c.diagnostics + "lptpad: cannot write standard output: " + c.err + "\n");
        const std::string got = ReadFile(trace);
        EXPECT_EQ(got.substr(std::min(got.find("final "), got.size())), c.finals);
        unlink(trace.c_str());
        unlink(err_path.c_str());
    }
}
#endif

// Small programs of a few instructions for the runner itself.
std::string WriteCom(const std::string& name, const std::vector<unsigned char>& code)
{
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(code.data()),
               static_cast<std::streamsize>(code.size()));
    return path;
}

ProgramRun RunCom(const std::vector<unsigned char>& code, const std::vector<std::string>& args = {},
                  const std::string& scenario = kE2e + "/no-ports.scn")
{
    const std::string path = WriteCom("test.com", code);
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    ProgramRun run = RunProgramAt(DOSRUN_PROGRAM, all, {"LPTPAD_SIM=" + scenario});
    unlink(path.c_str());
    return run;
}

// mov ah,40h; mov bx,HANDLE; mov cl,[80h]; mov ch,0; inc cx; mov dx,81h;
// int 21h; mov ax,4C00h+CODE; int 21h: the command tail and its CR to a
// handle, then exit.
std::vector<unsigned char> EchoTail(unsigned char handle, unsigned char code)
{
    return {0xb4, 0x40, 0xbb, handle, 0x00, 0x8a, 0x0e, 0x80, 0x00, 0xb5, 0x00,
            0x41, 0xba, 0x81, 0x00,   0xcd, 0x21, 0xb8, code, 0x4c, 0xcd, 0x21};
}

TEST(DosRun, CommandTailAsDosBuildsIt)
{
    const struct {
        std::vector<std::string> args;
        std::string tail;
    } cases[] = {
        {{}, "\r"},
        {{"1"}, "1\r"},
        {{"a", "b  c", "\t"}, "a b  c \t\r"},
        {{std::string(130, 'x')}, std::string(126, 'x') + "\r"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunCom(EchoTail(1, 3), c.args);
        EXPECT_EQ(run.out, c.tail);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, 3);
    }
    const ProgramRun err = RunCom(EchoTail(2, 0), {"to", "stderr"});
    EXPECT_EQ(err.out, "");
    EXPECT_EQ(err.err, "to stderr\r");
    EXPECT_EQ(err.exit_code, 0);
}

TEST(DosRun, AnythingNotProvidedStopsWithExitCode2)
{
    const struct {
        const char* what;
        std::vector<unsigned char> code;
        std::string err;
    } cases[] = {
        {"BIOS video", {0xcd, 0x10}, "dosrun: interrupt 10h, not provided, at 1000:0100\n"},
        {"DOS version",
         {0x90, 0xb4, 0x30, 0xcd, 0x21},
         "dosrun: int 21h AX=3000h, a DOS function not provided, at 1000:0103\n"},
        {"device information of standard input",
         {0xb8, 0x00, 0x44, 0x31, 0xdb, 0xcd, 0x21},
         "dosrun: int 21h AX=4400h on handle 0 at 1000:0105\n"},
        {"16-bit OUT", {0xba, 0x78, 0x03, 0xef}, "dosrun: 16-bit OUT to port 0378h at 1000:0103\n"},
        {"32-bit IN",
         {0xba, 0x79, 0x03, 0x66, 0xed},
         "dosrun: 32-bit IN from port 0379h at 1000:0103\n"},
        {"far jump out",
         {0xea, 0x00, 0x00, 0x00, 0x20},
         "dosrun: jump outside the program's image at 2000:0000\n"},
        {"running off the end", {0x90}, "dosrun: jump outside the program's image at 1000:0101\n"},
        {"the timer read without a read-back",
         {0xe4, 0x40},
         "dosrun: 8-bit IN from port 0040h, not after the timer's read-back command, at "
         "1000:0100\n"},
        {"the timer's counter-latch command",
         {0xb0, 0x00, 0xe6, 0x43},
         "dosrun: OUT 00h to port 0043h, not the timer's read-back of channel 0, at 1000:0102\n"},
        {"the timer's count written",
         {0xb0, 0x00, 0xe6, 0x40},
         "dosrun: OUT 00h to port 0040h, not the timer's read-back of channel 0, at 1000:0102\n"},
        {"a hang",
         {0x90, 0xeb, 0xfe},
         "dosrun: more than 10000000 instructions without a key test at 1000:0101\n"},
        // mov ah,3Ch; mov cx,1; mov dx,10Ah; int 21h; "A",0
        {"a read-only file created",
         {0xb4, 0x3c, 0xb9, 0x01, 0x00, 0xba, 0x0a, 0x01, 0xcd, 0x21, 'A', 0x00},
         "dosrun: int 21h AH=3Ch with attributes 0001h, not provided, at 1000:0108\n"},
        // mov ax,3D01h; mov dx,108h; int 21h; "PRN",0
        {"the printer opened",
         {0xb8, 0x01, 0x3d, 0xba, 0x08, 0x01, 0xcd, 0x21, 'P', 'R', 'N', 0x00},
         "dosrun: int 21h AH=3Dh on the device PRN, not provided, at 1000:0106\n"},
        // mov ax,0FFFFh; mov ds,ax; mov ax,3D00h; mov dx,10h; int 21h: the
        // name at 1 MiB
        {"a name outside memory",
         {0xb8, 0xff, 0xff, 0x8e, 0xd8, 0xb8, 0x00, 0x3d, 0xba, 0x10, 0x00, 0xcd, 0x21},
         "dosrun: int 21h AH=3Dh with a name outside memory at 1000:010B\n"},
        {"standard output closed",
         {0xb4, 0x3e, 0xbb, 0x01, 0x00, 0xcd, 0x21},
         "dosrun: int 21h AH=3Eh on handle 1 at 1000:0105\n"},
        {"a write to the standard printer",
         {0xb4, 0x40, 0xbb, 0x04, 0x00, 0x31, 0xc9, 0xcd, 0x21},
         "dosrun: int 21h AH=40h to handle 4 at 1000:0107\n"},
        {"a file read",
         {0xb4, 0x3f, 0xcd, 0x21},
         "dosrun: int 21h AX=3F00h, a DOS function not provided, at 1000:0102\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = RunCom(c.code);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.exit_code, 2);
    }
}

// The system timer as dosrun runs it on a stepped clock: every port access
// of the program moves the clock on one step, and the microsecond clock
// read from the timer counts the steps (to its rounding of a microsecond or
// two), from the start of the tick the run starts on, across ticks and
// midnight alike, and never goes back.  The timer's
// own accesses are no port access of the simulated PC: they move nothing
// and stay out of the trace.
TEST(DosRun, TheSystemTimerRunsOnTheSimulatedPcsClock)
{
    const struct {
        const char* step;
        int step_us;
        const char* time;
    } cases[] = {
        {"7us", 7, "DOSRUN_TIME=12:00:00"},
        {"250us", 250, "DOSRUN_TIME=23:59:59"}, // 1.25 s: past midnight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string scenario = TempPath("stepped.scn");
        std::ofstream(scenario) << "port 0x378 standard\nclock step " << c.step << "\n";
        const std::string trace = TempPath("stepped.trace");
        const ProgramRun run =
            RunProgramAt(DOSRUN_PROGRAM, {LPTPAD_RTPROBE, "time"},
                         {"LPTPAD_SIM=" + scenario, "LPTPAD_SIM_TRACE=" + trace, c.time});
        EXPECT_EQ(run.exit_code, 3) << run.err;
        int reads = 0, us = 0, first = -1, back = -1;
        ASSERT_EQ(std::sscanf(run.out.c_str(), "%d reads in %d us from %d us, went back %d times",
                              &reads, &us, &first, &back),
                  4)
            << run.out;
        EXPECT_EQ(back, 0);
        EXPECT_NEAR(us, reads * c.step_us, 2);
        EXPECT_LE(first, 2) << "the run starts as a tick does, and nothing came before";
        const std::string traced = ReadFile(trace);
        std::string want;
        for (int i = 0; i < reads; ++i)
            want += "in 0x379 0x7f\n";
        EXPECT_EQ(traced, want + "final 0x378 data=0x0 ctrl=0xc\n");
        unlink(trace.c_str());
        unlink(scenario.c_str());
    }
}

// A time of day that is not one is refused before the program runs.
TEST(DosRun, TheStartTimeMustBeATimeOfDay)
{
    for (const char* time :
         {"24:00:00", "12:60:00", "12:00:60", "noon", "1:2:3x", "", "1:2:3", " 1:02:03", "+1:+2:+3",
          "-0:00:00", "01:02:03 ", "01:02:3", "001:02:03", "01-02-03", "01:02:03:04"}) {
        SCOPED_TRACE(time);
        const ProgramRun run =
            RunProgramAt(DOSRUN_PROGRAM, {LPTPAD_COM, "1"},
                         {"LPTPAD_SIM=demo", std::string("DOSRUN_TIME=") + time});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  std::string("dosrun: DOSRUN_TIME must be a time of day, HH:MM:SS, not '") + time +
                      "'\n");
        EXPECT_EQ(run.exit_code, 2);
    }
}

// The program file is looked at before a byte of it is read: only a
// regular file of a .COM program's size is taken, and a refusal leaves the
// trace that the run would have written alone.
TEST(DosRun, TheProgramMustBeARegularFileThatFitsAndIsCheckedFirst)
{
    const std::string dir = TempPath("com-dir");
    const std::string fifo = TempPath("com-fifo");
    const std::string big = TempPath("big.com");
    const std::string empty = TempPath("empty.com");
    const std::string trace = TempPath("keep.trace");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(big) << "x";
    ASSERT_EQ(truncate(big.c_str(), 200 * 1024 * 1024), 0);
    std::ofstream{empty};
    const std::string fit = " is not a .COM program (";
    const std::string limit = " bytes; 1 to 65278 fit)";
    const struct {
        std::string path;
        std::string err;
    } cases[] = {
        {dir, "'" + dir + "' is not a regular file"},
        {fifo, "'" + fifo + "' is not a regular file"}, // and no wait for a writer
        {"/dev/zero", "'/dev/zero' is not a regular file"},
        {big, "'" + big + "'" + fit + "209715200" + limit},
        {empty, "'" + empty + "'" + fit + "0" + limit},
        {"/nonexistent.com", "cannot open '/nonexistent.com': No such file or directory"},
        {"/nonexistent\x1b[31m\n.com",
         "cannot open '/nonexistent\\x1b[31m\\x0a.com': No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::ofstream(trace) << "kept\n";
        const ProgramRun run = RunProgramAt(DOSRUN_PROGRAM, {c.path, "1"},
                                            {"LPTPAD_SIM=demo", "LPTPAD_SIM_TRACE=" + trace});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "dosrun: " + c.err + "\n");
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(ReadFile(trace), "kept\n");
    }
    rmdir(dir.c_str());
    for (const std::string& f : {fifo, big, empty, trace})
        unlink(f.c_str());
}

#if LPTPAD_TEST_BEYOND_POSIX
// dosrun asks lptpad's key test, which takes the terminal: a run ended by
// a key gives it back exactly as it was, with nothing typed left for the
// shell.
TEST(DosRun, AKeyEndsTheRunWithTheTerminalAsItWas)
{
    const std::string scn = TempPath("dos-key.scn");
    std::ofstream(scn) << "lpt 1 0x378\nport 0x378 bidirectional\njoystick 0x378\n";
    for (const char* key : {"q", "\x04"}) {
        SCOPED_TRACE(testing::PrintToString(key));
        Pty pty;
        ASSERT_TRUE(pty.opened);
        const termios before = pty.Settings();
        const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid =
            SpawnProgram(DOSRUN_PROGRAM, {LPTPAD_COM, "1"}, {"LPTPAD_SIM=" + scn}, pty.slave, out);
        close(out);
        ASSERT_TRUE(
            WaitFor([&] { return !(pty.LocalFlags() & ICANON); }, std::chrono::milliseconds(5000)))
            << "the terminal never left line mode";
        ASSERT_EQ(write(pty.master, key, 1), 1);
        ProgramRun run;
        WaitProgram(pid, &run);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_TRUE(SameSettings(pty.Settings(), before))
            << "local flags " << std::hex << pty.LocalFlags() << ", were " << before.c_lflag;
        EXPECT_EQ(pty.Unread(), 0) << "typed input left for the shell";
    }
    unlink(scn.c_str());
}

#endif

TEST(DosRun, KeyTestsKeepALongRunGoing)
{
    // mov si,60; o: mov cx,0FFFFh; i: mov ah,0Bh; int 21h; loop i; dec si;
    // jnz o; mov ax,4C05h; int 21h: 11.8 million instructions, above the
    // bound were it counted across key tests.  A key far in the future
    // spares asking standard input four million times.
    const std::string scenario = TempPath("no-key.scn");
    std::ofstream(scenario) << "key 4000000000\n";
    const ProgramRun run = RunCom({0xbe, 0x3c, 0x00, 0xb9, 0xff, 0xff, 0xb4, 0x0b, 0xcd, 0x21,
                                   0xe2, 0xfa, 0x4e, 0x75, 0xf4, 0xb8, 0x05, 0x4c, 0xcd, 0x21},
                                  {}, scenario);
    unlink(scenario.c_str());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 5);
}

// The file functions, on a folder of the test's own: dosrun's current
// folder (drive C) is "c" inside it, beside a file that a way out of the
// current folder would reach, so that the listing of the whole folder
// shows anything written outside.
class FileFolder {
public:
    FileFolder() : root_(TempPath("files"))
    {
        namespace fs = std::filesystem;
        fs::remove_all(root_);
        fs::create_directories(root_ + "/c/sub");
        std::ofstream(root_ + "/c/old.txt") << "old content, longer";
        std::ofstream(root_ + "/outside.txt") << "outside";
        // Two names that differ only in case: DOS sees one file.
        std::ofstream(root_ + "/c/twin.TXT") << "twin";
        std::ofstream(root_ + "/c/Twin.txt") << "twin";
        fs::create_symlink("../outside.txt", root_ + "/c/link.txt");
        fs::create_directory_symlink("..", root_ + "/c/linkdir");
    }
    FileFolder(const FileFolder&) = delete;
    FileFolder& operator=(const FileFolder&) = delete;
    ~FileFolder()
    {
        std::filesystem::remove_all(root_);
    }

    std::string Current() const
    {
        return root_ + "/c";
    }

    // Every entry by its path in the folder: a file's content, a link's
    // target, "<folder>" for a folder.
    std::map<std::string, std::string> Listing() const
    {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> entries;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root_)) {
            const std::string path = fs::relative(e.path(), root_).string();
            if (e.is_symlink())
                entries[path] = "-> " + fs::read_symlink(e.path()).string();
            else if (e.is_directory())
                entries[path] = "<folder>";
            else
                entries[path] = ReadFile(e.path().string());
        }
        return entries;
    }

private:
    std::string root_;
};

std::string g_run_folder;

void EnterRunFolder()
{
    if (chdir(g_run_folder.c_str()) != 0)
        _exit(127);
}

ProgramRun RunIn(const std::string& folder, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {})
{
    g_run_folder = folder;
    std::vector<std::string> all{"LPTPAD_SIM=" + kE2e + "/no-ports.scn"};
    all.insert(all.end(), env.begin(), env.end());
    return RunProgramAt(DOSRUN_PROGRAM, args, all, "/dev/null", EnterRunFolder);
}

// RTPROBE's file operations (see tests/dos/runtime_probe.cpp): c= create,
// oHH= open with AL=HHh, w= write, i device information, x close, each
// answered by its letter and AX (DX for i), or "!" and DOS's error code.
ProgramRun RunFileOperations(const std::string& folder, const std::vector<std::string>& ops,
                             const std::vector<std::string>& env = {})
{
    std::vector<std::string> args{LPTPAD_RTPROBE, "file"};
    args.insert(args.end(), ops.begin(), ops.end());
    return RunIn(folder, args, env);
}

// Every name the same way: created with a line written, closed, opened
// again for writing, its first letter written over, closed.  A refused
// name leaves no handle, which every call after it is told.
TEST(DosRun, FileNamesAreDosNamesBelowTheCurrentFolder)
{
    const std::string written = "c5 w7 x o5 w1 x";
    const auto refused = [](int code) {
        const std::string e = std::to_string(code);
        return "c!" + e + " w!6 x!6 o!" + e + " w!6 x!6";
    };
    const struct {
        std::string name;
        std::string transcript;
        std::string file; // in c, holding "Created" after the run; "" for none
    } cases[] = {
        {"REPORT.TXT", written, "REPORT.TXT"},
        {"report.txt", written, "REPORT.TXT"},
        {"rEpOrT", written, "REPORT"},
        {"REPORT.", written, "REPORT"},
        {"12345678.123", written, "12345678.123"},
        {"$A~1.(_)", written, "$A~1.(_)"},
        {"caf\xe9", written, "CAF\xe9"},
        {"C:REPORT.TXT", written, "REPORT.TXT"},
        {"c:\\report.txt", written, "REPORT.TXT"},
        {"\\REPORT.TXT", written, "REPORT.TXT"},
        {"/REPORT.TXT", written, "REPORT.TXT"},
        {"SUB\\LOG.TXT", written, "sub/LOG.TXT"},
        {"c:\\Sub/Log.Txt", written, "sub/LOG.TXT"},
        {".\\SUB\\.\\LOG.TXT", written, "sub/LOG.TXT"},
        {"SUB\\..\\REPORT.TXT", written, "REPORT.TXT"},
        // The file that is there, whatever its case, is the one cut to 0.
        {"OLD.TXT", written, "old.txt"},
        {"TWIN.TXT", written, "Twin.txt"},
        // The device that keeps nothing: no file at all.
        {"NUL", written, ""},
        {"nul.txt", written, ""},
        {"SUB\\NUL", written, ""},
        {"NOSUB\\LOG.TXT", refused(3), ""},
        {"NOSUB\\NUL", refused(3), ""},
        {"OLD.TXT\\LOG.TXT", refused(3), ""},
        {"123456789.TXT", refused(3), ""},
        {"REPORT.TEXT", refused(3), ""},
        {"A.B.C", refused(3), ""},
        {".TXT", refused(3), ""},
        {"A+B.TXT", refused(3), ""},
        {"A*B", refused(3), ""},
        {"A?B", refused(3), ""},
        {"A|B", refused(3), ""},
        {"A\"B", refused(3), ""},
        {"SUB\\", refused(3), ""},
        {"\\\\SUB\\LOG.TXT", refused(3), ""},
        {"C:", refused(3), ""},
        {"D:REPORT.TXT", refused(3), ""},
        {"a:report.txt", refused(3), ""},
        {"1:REPORT.TXT", refused(3), ""},
        {"..", refused(3), ""},
        {"..\\OUTSIDE.TXT", refused(3), ""},
        {"C:..\\OUTSIDE.TXT", refused(3), ""},
        {"SUB\\..\\..\\OUTSIDE.TXT", refused(3), ""},
        {"/tmp/OUTSIDE.TXT", refused(3), ""},
        {"LINKDIR\\OUTSIDE.TXT", refused(3), ""},
        {"LINK.TXT", refused(5), ""},
        {"SUB", refused(5), ""},
        {"SUB\\..", refused(5), ""},
        {".", refused(5), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileFolder folder;
        std::map<std::string, std::string> want = folder.Listing();
        if (!c.file.empty())
            want["c/" + c.file] = "Created";
        const ProgramRun run = RunFileOperations(
            folder.Current(), {"c=" + c.name, "w=created", "x", "o01=" + c.name, "w=C", "x"});
        EXPECT_EQ(run.out, c.transcript + "\r\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, 3);
        EXPECT_EQ(folder.Listing(), want);
    }
}

// DOS's devices other than NUL are not there: the first open of one ends
// the run, before anything is written.
TEST(DosRun, DevicesOtherThanNulEndTheRun)
{
    const struct {
        const char* name;
        const char* device;
    } cases[] = {
        {"CON", "CON"},       {"prn.txt", "PRN"},        {"AUX", "AUX"},   {"CLOCK$", "CLOCK$"},
        {"C:\\LPT1", "LPT1"}, {"SUB\\lpt4.dat", "LPT4"}, {"COM1", "COM1"}, {"COM4", "COM4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileFolder folder;
        const auto before = folder.Listing();
        const ProgramRun run =
            RunFileOperations(folder.Current(), {"c=" + std::string(c.name), "w=x", "x"});
        const std::string fault =
            std::string("dosrun: int 21h AH=3Ch on the device ") + c.device + ", not provided, at ";
        EXPECT_EQ(run.err.substr(0, fault.size()), fault) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(folder.Listing(), before);
    }
}

// What a handle does: its position, its access mode, the device
// information of a file before and after a write and of NUL, DOS's
// fifteen handles and the codes for a handle that is not open.
TEST(DosRun, FileHandlesAsDosKeepsThem)
{
    const std::string fifteen = "c=A c=B c=C c=D c=E c=F c=G c=H c=I c=J c=K c=L c=M c=N c=O";
    std::string handles;
    for (int h = 5; h <= 19; ++h)
        handles += "c" + std::to_string(h) + " ";
    const struct {
        const char* what;
        std::string ops;
        std::string transcript;
        std::map<std::string, std::string> files; // in c, beside old.txt
    } cases[] = {
        {"an open file is written from its start and keeps the rest",
         "c=A.TXT i w=abcdef i x o01=a.txt i w=XY i x",
         "c5 i0842 w6 i0802 x o5 i0842 w2 i0802 x",
         {{"A.TXT", "XYcdef"}}},
        {"a cut is a write",
         "c=A.TXT w=abc x o01=A.TXT w= i x",
         "c5 w3 x o5 w0 i0802 x",
         {{"A.TXT", ""}}},
        {"no bytes written cut the file there",
         "c=A.TXT w=abcdef x o02=A.TXT w=XY w= i x",
         "c5 w6 x o5 w2 w0 i0802 x",
         {{"A.TXT", "XY"}}},
        {"a create cuts the file that is there",
         "c=A.TXT w=abcdef x c=a.txt i w=XY x",
         "c5 w6 x c5 i0842 w2 x",
         {{"A.TXT", "XY"}}},
        {"sharing bits are no access mode",
         "c=A.TXT w=abc x o41=A.TXT w=X x o12=A.TXT w=Y x",
         "c5 w3 x o5 w1 x o5 w1 x",
         {{"A.TXT", "Ybc"}}},
        {"read only",
         "c=A.TXT w=abc x o00=A.TXT i w=z w= x",
         "c5 w3 x o5 i0842 w!5 w!5 x",
         {{"A.TXT", "abc"}}},
        {"access modes DOS does not have",
         "o03=OLD.TXT o07=OLD.TXT o08=OLD.TXT o4b=OLD.TXT",
         "o!12 o!12 o!12 o!12",
         {}},
        {"files that are not there",
         "o00=MISSING.TXT o01=SUB\\MISSING o02=NOSUB\\MISSING",
         "o!2 o!2 o!3",
         {}},
        {"a closed handle", "c=A.TXT x x w=z w= i", "c5 x x!6 w!6 w!6 i!6", {{"A.TXT", ""}}},
        {"NUL keeps nothing, and only a handle for writing writes to it",
         "c=NUL i w=abc w= x o00=nul.txt i w=z x o01=Sub\\Nul.Dat i w=z x",
         "c5 i8084 w3 w0 x o5 i8084 w!5 x o5 i8084 w1 x",
         {}},
        // The lowest free handle is given; a sixteenth file has none.
        {"too many open files",
         fifteen + " x c=P c=Q",
         handles + "x c19 c!4",
         {{"A", ""},
          {"B", ""},
          {"C", ""},
          {"D", ""},
          {"E", ""},
          {"F", ""},
          {"G", ""},
          {"H", ""},
          {"I", ""},
          {"J", ""},
          {"K", ""},
          {"L", ""},
          {"M", ""},
          {"N", ""},
          {"O", ""},
          {"P", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileFolder folder;
        std::map<std::string, std::string> want = folder.Listing();
        for (const auto& [name, content] : c.files)
            want["c/" + name] = content;
        std::vector<std::string> ops;
        std::istringstream words(c.ops);
        for (std::string w; words >> w;)
            ops.push_back(w);
        const ProgramRun run = RunFileOperations(folder.Current(), ops);
        EXPECT_EQ(run.out, c.transcript + "\r\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, 3);
        EXPECT_EQ(folder.Listing(), want);
    }
}

// A disk with DOSRUN_DISK_FREE bytes free: a write takes what fits and
// says so by its count alone, as DOS does on a full disk; writing over
// what a file holds takes no room, and a file cut shorter gives its room
// back.
TEST(DosRun, AFullDiskIsAShortCount)
{
    const struct {
        const char* free;
        std::vector<std::string> ops;
        std::string transcript;
        std::string content; // of A.TXT
    } cases[] = {
        {"10",
         {"c=A.TXT", "w=abcdef", "w=ghijkl", "w=mn", "i", "x"},
         "c5 w6 w4 w0 i0802 x",
         "abcdefghij"},
        {"10",
         {"c=A.TXT", "w=0123456789", "x", "o01=A.TXT", "w=abc", "x"},
         "c5 w10 x o5 w3 x",
         "abc3456789"},
        {"10",
         {"c=A.TXT", "w=0123456789", "x", "c=A.TXT", "w=abcdefghijk", "x"},
         "c5 w10 x c5 w10 x",
         "abcdefghij"},
        {"10",
         {"c=A.TXT", "w=0123456789", "x", "o02=A.TXT", "w=abc", "w=", "w=defghijk", "x"},
         "c5 w10 x o5 w3 w0 w7 x",
         "abcdefghij"},
        {"0", {"c=A.TXT", "w=abc", "w=", "c=NUL", "w=abc"}, "c5 w0 w0 c6 w3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ops));
        const FileFolder folder;
        const ProgramRun run =
            RunFileOperations(folder.Current(), c.ops, {std::string("DOSRUN_DISK_FREE=") + c.free});
        EXPECT_EQ(run.out, c.transcript + "\r\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, 3);
        EXPECT_EQ(ReadFile(folder.Current() + "/A.TXT"), c.content);
    }
    for (const char* free : {"", "ten", "-1", "0x100000000"}) {
        SCOPED_TRACE(free);
        const FileFolder folder;
        const ProgramRun run = RunFileOperations(folder.Current(), {"c=A.TXT"},
                                                 {std::string("DOSRUN_DISK_FREE=") + free});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("dosrun: DOSRUN_DISK_FREE must be a number of bytes up to "
                                       "0xffffffff, not '") +
                               free + "'\n");
        EXPECT_EQ(run.exit_code, 2);
    }
}

#if LPTPAD_TEST_BEYOND_POSIX
constexpr int kNoFullDisk = 77;

// In the child: a disk of one page, filled, as the current folder, in a
// mount namespace of its own, so that nobody else sees it.
void EnterFullDisk()
{
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", g_run_folder.c_str(), "tmpfs", 0, "size=4k") != 0 ||
        chdir(g_run_folder.c_str()) != 0)
        _exit(kNoFullDisk);
    const int fill = open("FILL", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const char page[4096] = {};
    if (fill < 0 || write(fill, page, sizeof page) != static_cast<ssize_t>(sizeof page) ||
        write(fill, page, 1) >= 0 || errno != ENOSPC)
        _exit(kNoFullDisk);
    close(fill);
}

// The host's own full disk, as a program writing a file meets it.
TEST(DosRun, TheHostsFullDiskIsAShortCount)
{
    g_run_folder = TempPath("full-disk");
    ASSERT_EQ(mkdir(g_run_folder.c_str(), 0700), 0);
    const ProgramRun run =
        RunProgramAt(DOSRUN_PROGRAM, {LPTPAD_RTPROBE, "file", "c=A.TXT", "i", "w=abc", "i", "x"},
                     {"LPTPAD_SIM=" + kE2e + "/no-ports.scn"}, "/dev/null", EnterFullDisk);
    rmdir(g_run_folder.c_str());
    if (run.exit_code == kNoFullDisk)
        GTEST_SKIP() << "no tmpfs of our own can be mounted here";
    EXPECT_EQ(run.out, "c5 i0842 w0 i0802 x\r\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 3);
}
#endif

// DOS takes a name and its 0 in 128 bytes: one byte more and it is a path
// DOS cannot find, however good the name.  The program creates the name
// after its code and exits with 0 or the error code.
TEST(DosRun, ANameLongerThanDosTakesIsNoPath)
{
    // mov ah,3Ch; xor cx,cx; mov dx,112h; int 21h; jc e; mov ax,4C00h;
    // e: mov ah,4Ch; int 21h
    const std::vector<unsigned char> create = {0xb4, 0x3c, 0x31, 0xc9, 0xba, 0x12,
                                               0x01, 0xcd, 0x21, 0x72, 0x03, 0xb8,
                                               0x00, 0x4c, 0xb4, 0x4c, 0xcd, 0x21};
    for (const char* file : {"A.TXT", "AB.TXT"}) {
        std::string name;
        for (int i = 0; i < 61; ++i)
            name += ".\\";
        name += file;
        SCOPED_TRACE(name.size());
        std::vector<unsigned char> code = create;
        code.insert(code.end(), name.begin(), name.end());
        code.push_back(0);
        const FileFolder folder;
        const std::string com = WriteCom("long-name.com", code);
        const ProgramRun run = RunIn(folder.Current(), {com});
        unlink(com.c_str());
        const bool fits = name.size() < 128;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, fits ? 0 : 3);
        EXPECT_EQ(access((folder.Current() + "/" + file).c_str(), F_OK) == 0, fits);
    }
}

} // namespace
