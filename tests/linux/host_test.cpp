// The Linux host process itself: what it refuses when started with raised
// privileges, how it treats closed standard descriptors, and that a failed
// write to standard output ends it with status 1 after the port is put back.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/startup.h"
#include "tests/support/run_program.h"

namespace {

const std::string kRefusal =
    ": the program runs with raised privileges (setuid, setgid or file capabilities); run an "
    "unprivileged copy for the simulated PC";

TEST(SimulatorAllowed, RefusedOnlyWithRaisedPrivileges)
{
    const struct {
        bool secure;
        const char* sim;
        const char* trace;
        const char* refused; // the variable named, or null when allowed
    } cases[] = {
        {false, "demo", "/etc/passwd", nullptr},
        {false, nullptr, nullptr, nullptr},
        {true, nullptr, nullptr, nullptr},
        {true, "/etc/shadow", nullptr, "LPTPAD_SIM"},
        {true, "demo", "/etc/passwd", "LPTPAD_SIM"},
        {true, nullptr, "/etc/passwd", "LPTPAD_SIM_TRACE"},
        {true, "", nullptr, "LPTPAD_SIM"},
    };
    for (const auto& c : cases) {
        std::string error = "untouched";
        const bool allowed = SimulatorAllowed(c.secure, c.sim, c.trace, &error);
        EXPECT_EQ(allowed, c.refused == nullptr) << c.secure << " " << (c.sim ? c.sim : "-");
        EXPECT_EQ(error, c.refused ? "refusing " + std::string(c.refused) + kRefusal : "untouched");
    }
}

using Clock = std::chrono::steady_clock;

struct TimedRun {
    ProgramRun result;
    bool timed_out = false;
};

// Starts the program with stdout_fd as its standard output and a pipe that
// stays open as its standard input (no key ever, unless the scenario has
// one), and waits up to ten seconds for it to end.
TimedRun RunWithOutput(const std::vector<std::string>& env, int stdout_fd, ChildSetup setup)
{
    int keys[2];
    EXPECT_EQ(pipe2(keys, O_CLOEXEC), 0);
    const std::string err_path = TempPath("stderr");
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = StartProgram({"1"}, env, keys[0], stdout_fd, err, setup);
    close(keys[0]);
    close(err);
    TimedRun run;
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Ended, but left for WaitProgram to collect.
    const auto ended = [pid] {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
               info.si_pid != 0;
    };
    while (!ended() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended()) {
        run.timed_out = true;
        kill(pid, SIGKILL);
    }
    WaitProgram(pid, &run.result);
    close(keys[1]);
    run.result.err = ReadFile(err_path);
    unlink(err_path.c_str());
    return run;
}

std::string WriteScenario(const std::string& name, const std::string& text)
{
    const std::string path = TempPath(name);
    std::ofstream(path) << text;
    return path;
}

// Every line of a trace is a port access, a table lookup or a final latch.
void ExpectOnlyTraceLines(const std::string& trace)
{
    EXPECT_FALSE(trace.empty());
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const std::string word = line.substr(0, line.find(' '));
        EXPECT_TRUE(word == "lpt" || word == "in" || word == "out" || word == "inw" ||
                    word == "final")
            << line;
    }
}

// The stick moves every 5 ms, so that a file or a pipe, which gets
// a status line only when it changes, is written to all through the live test.
const char kMachine[] = "lpt 1 0x378\nport 0x378 bidirectional data=0x12\njoystick 0x378\n"
                        "at 0ms none\nat 5ms up\nrepeat 10ms\n";
// What the port held at power-on: the trace ends on it once it is put back.
const char kPutBack[] = "final 0x378 data=0x12 ctrl=0xc\n";

void IgnorePipe()
{
    signal(SIGPIPE, SIG_IGN);
}

// Far less than the program prints; the trace is given no such limit, as
// it is not asked for in these cases.
void LimitFileSize()
{
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
}

void CloseStdout()
{
    close(1);
}

enum class Out { kDevFull, kPipeWithoutReader, kFile, kNull };

int OpenOutput(Out kind, const std::string& file)
{
    switch (kind) {
    case Out::kDevFull:
        return open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Out::kPipeWithoutReader: {
        int p[2];
        EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
        close(p[0]);
        return p[1];
    }
    case Out::kFile:
        return open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    case Out::kNull:
        break;
    }
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

TEST(StandardOutput, AFailedWriteEndsTheProgramWithOneLineAndThePortPutBack)
{
    const struct {
        const char* what;
        Out out;
        ChildSetup setup;
        bool key_at_once; // else the live test runs until the failure ends it
        bool traced;
        const char* error;
    } cases[] = {
        {"/dev/full, a character device", Out::kDevFull, nullptr, false, true,
         "No space left on device"},
        {"a pipe whose reader has gone, during the live test", Out::kPipeWithoutReader, IgnorePipe,
         false, true, "Broken pipe"},
        {"a file that may grow no more, in the final flush", Out::kFile, LimitFileSize, true, false,
         "File too large"},
        {"a file that may grow no more, during the live test", Out::kFile, LimitFileSize, false,
         false, "File too large"},
        {"standard output closed", Out::kNull, CloseStdout, false, true, "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string scn =
            WriteScenario("out.scn", std::string(kMachine) + (c.key_at_once ? "key 0\n" : ""));
        const std::string trace = TempPath("out.trace");
        const std::string file = TempPath("out.file");
        std::vector<std::string> env{"LPTPAD_SIM=" + scn};
        if (c.traced)
            env.push_back("LPTPAD_SIM_TRACE=" + trace);
        const int out = OpenOutput(c.out, file);
        ASSERT_GE(out, 0);
        const TimedRun run = RunWithOutput(env, out, c.setup);
        close(out);
        EXPECT_FALSE(run.timed_out) << "still running after ten seconds";
        EXPECT_EQ(run.result.signal, 0);
        EXPECT_EQ(run.result.exit_code, 1);
        EXPECT_EQ(run.result.err,
                  "lptpad: cannot write standard output: " + std::string(c.error) + "\n");
        if (c.traced) {
            const std::string t = ReadFile(trace);
            ExpectOnlyTraceLines(t);
            ASSERT_GE(t.size(), sizeof kPutBack - 1);
            EXPECT_EQ(t.substr(t.size() - (sizeof kPutBack - 1)), kPutBack);
        }
        unlink(scn.c_str());
        unlink(trace.c_str());
        unlink(file.c_str());
    }
}

void CloseStdin()
{
    close(0);
}

void CloseStdoutAndStderr()
{
    close(1);
    close(2);
}

void CloseStderr()
{
    close(2);
}

// A closed descriptor is opened on /dev/null before anything else, so the
// trace never takes its number and receives the program's own text.
TEST(StandardDescriptors, AClosedOneIsNeverTakenByAFileTheProgramOpens)
{
    const struct {
        const char* what;
        ChildSetup setup;
        const char* out; // the file standard output is on before the setup
        int exit_code;
    } cases[] = {
        // End of file on standard input counts as a key at once.
        {"standard input", CloseStdin, nullptr, 0},
        {"standard output and error", CloseStdoutAndStderr, nullptr, 1},
        // The line about the failed write goes to /dev/null, not the trace.
        {"standard error, with output on /dev/full", CloseStderr, "/dev/full", 1},
    };
    const std::string scn = WriteScenario("fds.scn", kMachine);
    const std::string trace = TempPath("fds.trace");
    const std::string file = TempPath("fds.out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = c.out ? open(c.out, O_WRONLY | O_CLOEXEC)
                              : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t pid = StartProgram({"1"}, {"LPTPAD_SIM=" + scn, "LPTPAD_SIM_TRACE=" + trace},
                                       in, out, -1, c.setup);
        close(in);
        close(out);
        ProgramRun run;
        WaitProgram(pid, &run);
        EXPECT_EQ(run.exit_code, c.exit_code);
        const std::string t = ReadFile(trace);
        ExpectOnlyTraceLines(t);
        EXPECT_NE(t.find(kPutBack), std::string::npos);
        if (c.exit_code == 0) {
            // The key test ends the live test before its first pass.
            const std::string text = ReadFile(file);
            const std::string end =
                "\nTest the joystick functions. Hit any key to exit program.\n\n\n";
            ASSERT_GE(text.size(), end.size());
            EXPECT_EQ(text.substr(text.size() - end.size()), end);
        }
        unlink(trace.c_str());
        unlink(file.c_str());
    }
    unlink(scn.c_str());
}

// A setuid or setgid copy gets the kernel's secure flag even when root
// starts it, as long as the ids change, which is all the test needs.
TEST(RaisedPrivileges, ACopyWithASetIdBitRefusesTheSimulatorBeforeOpeningAnything)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a setuid copy owned by another user";
    const std::string dir = TempPath("setid");
    std::filesystem::create_directory(dir);
    struct statvfs fs {};
    if (statvfs(dir.c_str(), &fs) != 0 || (fs.f_flag & ST_NOSUID)) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << dir << " is mounted nosuid";
    }
    const std::string scn = WriteScenario("setid.scn", std::string(kMachine) + "key 0\n");
    const std::string trace = dir + "/trace";
    const struct {
        const char* what;
        mode_t mode;
        std::vector<std::string> env;
        const char* refused; // null: runs as usual
    } cases[] = {
        {"setuid, both", 04755, {"LPTPAD_SIM=" + scn, "LPTPAD_SIM_TRACE=" + trace}, "LPTPAD_SIM"},
        {"setgid, the trace alone", 02755, {"LPTPAD_SIM_TRACE=" + trace}, "LPTPAD_SIM_TRACE"},
        {"setuid, the scenario alone", 04755, {"LPTPAD_SIM=/etc/shadow"}, "LPTPAD_SIM"},
        {"no set-id bit", 0755, {"LPTPAD_SIM=" + scn, "LPTPAD_SIM_TRACE=" + trace}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string copy = dir + "/lptpad";
        std::filesystem::remove(copy);
        std::filesystem::copy_file(BuiltProgram(), copy);
        ASSERT_EQ(chown(copy.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(copy.c_str(), c.mode), 0);
        std::filesystem::remove(trace);

        const std::string out_path = dir + "/out";
        const std::string err_path = dir + "/err";
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t pid = SpawnProgram(copy, {"1"}, c.env, in, out, err);
        close(in);
        close(out);
        close(err);
        ProgramRun run;
        WaitProgram(pid, &run);
        if (c.refused) {
            EXPECT_EQ(run.exit_code, 1);
            std::string err_text = ReadFile(err_path);
#ifdef LPTPAD_SANITIZED
            // The leak checker of a sanitizer build can neither trace a
            // set-id process nor read its options, and adds its complaint.
            err_text = err_text.substr(0, err_text.find('\n') + 1);
#endif
            EXPECT_EQ(err_text, "lptpad: refusing " + std::string(c.refused) + kRefusal + "\n");
            EXPECT_EQ(ReadFile(out_path), "");
            EXPECT_FALSE(std::filesystem::exists(trace)) << "the trace file was opened";
        } else {
            EXPECT_EQ(run.exit_code, 0) << ReadFile(err_path);
            EXPECT_NE(ReadFile(trace).find(kPutBack), std::string::npos);
        }
    }
    unlink(scn.c_str());
    std::filesystem::remove_all(dir);
}

} // namespace
