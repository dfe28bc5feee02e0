// The Linux host process itself: what a copy started with raised
// privileges opens on the simulated PC, how it treats closed standard
// descriptors, and that a failed
// write to standard output ends it with status 1 after the port is put back.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <linux/capability.h>

#include "tests/support/run_program.h"

namespace {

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

// A privileged copy run by an ordinary user (nobody, with no groups) on the
// simulated PC: a setcap copy (the package's choice), a setuid-root one and
// a setgid-root one.  Each gives its rights up before it opens a file the
// environment names, so a scenario only root may read stays unread, a
// trace in a folder only root may write is not made, and a trace where the
// user may write is made, and is the user's.  lptpad-input takes the same
// start; its runs end before it would make a device on this machine.
TEST(RaisedPrivileges, APrivilegedCopyRunsTheSimulatedPcAsItsCaller)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a copy capabilities or a set-id bit to root";
    std::string why;
    const std::string dir = SetIdFolder("privileged", &why);
    if (dir.empty())
        GTEST_SKIP() << why;
    const std::string scenario = std::string(kMachine) + "key 0\n";
    // Root's own, readable by its owner and its group only.
    const std::string secret = dir + "/secret.scn";
    std::ofstream(secret) << scenario;
    ASSERT_EQ(chmod(secret.c_str(), 0640), 0);
    const std::string open_scn = dir + "/open.scn";
    std::ofstream(open_scn) << scenario;
    ASSERT_EQ(chmod(open_scn.c_str(), 0644), 0);
    const std::string roots = dir + "/roots";
    std::filesystem::create_directory(roots);
    ASSERT_EQ(chmod(roots.c_str(), 0770), 0);
    const std::string users = dir + "/users";
    std::filesystem::create_directory(users);
    ASSERT_EQ(chown(users.c_str(), 65534, 65534), 0);

    std::string copy;
    const auto make_copy = [&](const std::string& program, const char* kind) {
        std::filesystem::remove(copy);
        copy = dir + "/" + std::filesystem::path(program).filename().string();
        std::filesystem::copy_file(program, copy);
        if (std::string(kind) == "setcap") {
            ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
            // What `setcap cap_sys_rawio,cap_dac_override+ep` writes.
            vfs_cap_data caps{};
            caps.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
            caps.data[0].permitted = (1u << CAP_SYS_RAWIO) | (1u << CAP_DAC_OVERRIDE);
            ASSERT_EQ(setxattr(copy.c_str(), "security.capability", &caps, sizeof caps, 0), 0)
                << std::strerror(errno);
        } else {
            ASSERT_EQ(chmod(copy.c_str(), std::string(kind) == "setuid" ? 04755 : 02755), 0);
        }
    };
    const std::string opened = ": cannot open scenario file '" + secret + "': Permission denied\n";
    const std::string traced =
        ": cannot write trace file '" + roots + "/trace': Permission denied\n";
    const struct {
        std::vector<std::string> env;
        const char* err;   // standard error after the program's name, or "" for a run that goes on
        const char* trace; // made and nobody's, or null for none
        bool input;        // lptpad-input too: it fails here before it reaches for /dev/uinput
    } runs[] = {
        {{"LPTPAD_SIM=" + secret}, opened.c_str(), nullptr, true},
        {{"LPTPAD_SIM=" + open_scn, "LPTPAD_SIM_TRACE=" + roots + "/trace"},
         traced.c_str(),
         nullptr,
         true},
        {{"LPTPAD_SIM=" + open_scn, "LPTPAD_SIM_TRACE=" + users + "/trace"}, "", "users", false},
        {{"LPTPAD_SIM=demo"}, "", nullptr, false},
    };
    const struct {
        std::string program;
        const char* kind;
    } copies[] = {
        {BuiltProgram(), "setcap"},       {BuiltProgram(), "setuid"},
        {BuiltProgram(), "setgid"},       {LPTPAD_INPUT_PROGRAM, "setcap"},
        {LPTPAD_INPUT_PROGRAM, "setuid"},
    };
    for (const auto& c : copies) {
        make_copy(c.program, c.kind);
        const std::string name = std::filesystem::path(c.program).filename().string();
        for (const auto& r : runs) {
            if (name != "lptpad" && !r.input)
                continue;
            SCOPED_TRACE(name + ", " + c.kind + " copy, " + r.env.back());
            std::filesystem::remove(roots + "/trace");
            std::filesystem::remove(users + "/trace");
            const ProgramRun run = RunProgramAt(copy, {"1"}, r.env, "/dev/null", DropToNobody);
            std::string err = run.err;
#ifdef LPTPAD_SANITIZED
            // The leak checker of a sanitizer build can neither trace a
            // set-id process nor read its options, and adds its complaint.
            err = err.substr(0, err.find('\n') + 1);
#endif
            if (*r.err) {
                EXPECT_EQ(err, name + r.err);
                EXPECT_EQ(run.exit_code, 1);
            } else {
                EXPECT_EQ(err, "");
                EXPECT_NE(run.out.find("Support for 4 button joystick detected\n"),
                          std::string::npos)
                    << run.out;
            }
            EXPECT_FALSE(std::filesystem::exists(roots + "/trace")) << "root's folder was written";
            if (r.trace) {
                struct stat st {};
                ASSERT_EQ(stat((users + "/trace").c_str(), &st), 0) << "no trace";
                EXPECT_EQ(st.st_uid, 65534u) << "the trace is not the caller's";
                EXPECT_NE(ReadFile(users + "/trace").find(kPutBack), std::string::npos);
            }
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
