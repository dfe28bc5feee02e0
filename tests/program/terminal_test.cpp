// The program on real character devices, terminals and pipes: when its
// output shows, how it sees a key, and that the terminal is put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/pty.h"
#include "tests/support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string WriteScenario(const std::string& name, const std::string& text)
{
    const std::string path = TempPath(name);
    std::ofstream(path) << text;
    return path;
}

const char kJoystick[] = "lpt 1 0x378\nport 0x378 bidirectional\njoystick 0x378\n";

TEST(Terminal, StatusLineShowsAtOnceOnACharacterDevice)
{
    Pty pty;
    const std::string scn = WriteScenario("tty.scn", std::string(kJoystick) + "key 3s\n");
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = StartProgram({"1"}, {"LPTPAD_SIM=" + scn}, in, pty.slave);
    close(in);
    const std::string seen = ReadUntil(pty.master, "FIRE_4 0\r", milliseconds(2000));
    EXPECT_NE(seen.find("FIRE_4 0\r"), std::string::npos);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the status line came only at exit";
    kill(pid, SIGKILL);
    ProgramRun run;
    WaitProgram(pid, &run);
    unlink(scn.c_str());
}

const char kLiveHeader[] = "Hit any key to exit program.\n\n";
const char kFirstLine[] = "UP 0 DOWN 0 LEFT 0 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0\r";

// `lptpad 1 | tee log`: everything up to the live test arrives as the live
// test starts, in one piece, and the first status line right after it,
// long before a buffer's worth of lines has gathered.
TEST(Terminal, APipeGetsTheReportAndEachStatusLineAtOnce)
{
    int keys[2];
    int p[2];
    ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    const std::string scn = WriteScenario("pipe.scn", kJoystick);
    const pid_t pid = StartProgram({"1"}, {"LPTPAD_SIM=" + scn}, keys[0], p[1]);
    close(keys[0]);
    close(p[1]);
    pollfd pf{p[0], POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, 1000), 1);
    char buf[65536];
    const ssize_t first = read(p[0], buf, sizeof buf);
    const std::string head(buf, static_cast<std::size_t>(first > 0 ? first : 0));
    EXPECT_NE(head.find("Support for 4 button joystick detected\n"), std::string::npos) << head;
    EXPECT_NE(head.find(kLiveHeader), std::string::npos) << "not written in one piece: " << head;
    const std::string rest = head.find(kFirstLine) != std::string::npos
                                 ? std::string()
                                 : ReadUntil(p[0], kFirstLine, milliseconds(1000));
    EXPECT_NE((head + rest).find(std::string(kLiveHeader) + kFirstLine), std::string::npos)
        << head + rest;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the output came only at exit";
    close(keys[1]); // end of file: the key
    ProgramRun run;
    WaitProgram(pid, &run);
    EXPECT_EQ(run.exit_code, 0);
    close(p[0]);
    unlink(scn.c_str());
}

// `lptpad 1 > report.txt`, then Ctrl-C: the file keeps the survey, the
// verdict, the register dump and the status lines written so far.
TEST(Terminal, AFileKeepsTheReportWhenABreakEndsTheLiveTest)
{
    const std::string path = TempPath("report.txt");
    const std::string scn = WriteScenario("report.scn", kJoystick);
    int keys[2];
    ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = StartProgram({"1"}, {"LPTPAD_SIM=" + scn}, keys[0], out);
    close(keys[0]);
    close(out);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(path).find(kFirstLine) != std::string::npos; },
                        milliseconds(3000)));
    kill(pid, SIGINT);
    ProgramRun run;
    WaitProgram(pid, &run);
    EXPECT_EQ(run.signal, SIGINT);
    const std::string report = ReadFile(path);
    EXPECT_EQ(report.rfind("lptpad ", 0), 0u) << report;
    for (const char* text : {"Parallel port 1 (0x378) is bidirectional using control port bit 5\n",
                             "Support for 4 button joystick detected\n",
                             "CtrlRegAddr   = 0x37a (0xc4)\n", kLiveHeader, kFirstLine})
        EXPECT_NE(report.find(text), std::string::npos) << text;
    close(keys[1]);
    unlink(path.c_str());
    unlink(scn.c_str());
}

// Standard output left non-blocking by another program, with a reader that
// pauses: the program waits for room and loses nothing, where a failed
// write would end the run with "Resource temporarily unavailable".
TEST(Terminal, ANonBlockingOutputWithASlowReaderLosesNothing)
{
    // The stick moves on every pass, so a pipe gets a line per pass too.
    std::string moves;
    for (int pass = 1; pass < 4000; pass += 2)
        moves += "at " + std::to_string(pass) + " up\nat " + std::to_string(pass + 1) + " none\n";
    const std::string scn = WriteScenario("slow.scn", kJoystick + moves + "key 4000\n");
    const std::string err_path = TempPath("slow.err");
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        Pty pty;
        int p[2] = {-1, -1};
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        if (terminal) {
            termios raw{};
            cfmakeraw(&raw);
            tcsetattr(pty.slave, TCSANOW, &raw);
        }
        const int reader = terminal ? pty.master : p[0];
        const int writer = terminal ? pty.slave : p[1];
        // The flag belongs to the open file, which the program shares.
        ASSERT_EQ(fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) | O_NONBLOCK), 0);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t pid = StartProgram({"1"}, {"LPTPAD_SIM=" + scn}, in, writer, err);
        close(in);
        close(err);
        if (!terminal)
            close(p[1]);
        std::string got;
        for (int pause = 0; pause < 3; ++pause) {
            std::this_thread::sleep_for(milliseconds(200));
            got += ReadUntil(reader, "\x01", milliseconds(20));
        }
        // Then as fast as it comes, until the final line end.
        const auto end = Clock::now() + milliseconds(20000);
        while (got.find("\r\n") == std::string::npos && Clock::now() < end)
            got += ReadUntil(reader, "\r\n", milliseconds(100));
        ProgramRun run;
        WaitProgram(pid, &run);
        EXPECT_EQ(ReadFile(err_path), "");
        EXPECT_EQ(run.exit_code, 0);
        const auto lines = std::count(got.begin(), got.end(), '\r');
        EXPECT_GE(lines, 3999) << "status lines lost";
        close(p[0]);
        if (terminal)
            close(p[1]);
    }
    unlink(err_path.c_str());
    unlink(scn.c_str());
}

// The key is never read by the program, yet nothing typed during the live
// test is left for the shell: not the key, not an Enter that would give an
// empty prompt, not a Ctrl-D that would log the user out.
TEST(Terminal, OneKeyEndsTheLiveTestAndNothingReachesTheShell)
{
    const std::string scn = WriteScenario("key.scn", kJoystick);
    for (const char* key : {"q", "\r", "\x04", "ab"}) {
        SCOPED_TRACE(testing::PrintToString(key));
        Pty pty;
        ASSERT_TRUE(pty.opened);
        const termios before = pty.Settings();
        const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = StartProgram({"1"}, {"LPTPAD_SIM=" + scn}, pty.slave, out);
        close(out);
        ASSERT_TRUE(WaitFor([&] { return !(pty.LocalFlags() & ICANON); }, milliseconds(3000)))
            << "the terminal never left line mode";
        EXPECT_FALSE(pty.LocalFlags() & ECHO);
        const auto n = static_cast<ssize_t>(std::strlen(key));
        ASSERT_EQ(write(pty.master, key, static_cast<std::size_t>(n)), n); // no Enter
        ProgramRun run;
        WaitProgram(pid, &run);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_TRUE(SameSettings(pty.Settings(), before));
        EXPECT_EQ(pty.Unread(), 0) << "typed input left for the shell";
    }
    unlink(scn.c_str());
}

TEST(Terminal, SignalsPutTheTerminalBackAndStillEndTheProcess)
{
    const std::string scn = WriteScenario("sig.scn", kJoystick);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        Pty pty;
        const tcflag_t before = pty.LocalFlags();
        const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = StartProgram({"1"}, {"LPTPAD_SIM=" + scn}, pty.slave, out);
        close(out);
        ASSERT_TRUE(WaitFor([&] { return !(pty.LocalFlags() & ICANON); }, milliseconds(3000)));
        kill(pid, sig);
        ProgramRun run;
        WaitProgram(pid, &run);
        EXPECT_EQ(run.signal, sig);
        EXPECT_EQ(pty.LocalFlags(), before) << strsignal(sig);
    }
    unlink(scn.c_str());
}

TEST(Terminal, DemoShowsEveryDirectionAndButton)
{
    // The demo asks the real keyboard: a pipe that stays open is no key,
    // and closing it after one loop of the joystick (5.28 s) is one.  Its
    // output is read as it comes, status line by status line.
    int keys[2];
    int out[2];
    ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = StartProgram({"1"}, {"LPTPAD_SIM=demo"}, keys[0], out[1]);
    close(keys[0]);
    close(out[1]);
    const auto close_keys = Clock::now() + milliseconds(5600);
    const std::string wanted[] = {
        "UP 1 DOWN 0 LEFT 0 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0",
        "UP 0 DOWN 1 LEFT 0 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0",
        "UP 0 DOWN 0 LEFT 1 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0",
        "UP 0 DOWN 0 LEFT 0 RIGHT 1 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0",
        "UP 1 DOWN 0 LEFT 0 RIGHT 1 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0",
        "UP 0 DOWN 1 LEFT 1 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0",
        "UP 0 DOWN 0 LEFT 0 RIGHT 0 FIRE_1 1 FIRE_2 0 FIRE_3 0 FIRE_4 0",
        "UP 0 DOWN 0 LEFT 0 RIGHT 0 FIRE_1 0 FIRE_2 1 FIRE_3 0 FIRE_4 0",
        "UP 0 DOWN 0 LEFT 0 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 1 FIRE_4 0",
        "UP 0 DOWN 0 LEFT 0 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 1",
    };
    std::set<std::string> seen;
    std::string pending;
    char buf[65536];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        if (keys[1] >= 0 && Clock::now() >= close_keys) {
            close(keys[1]);
            keys[1] = -1;
        }
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t cr; (cr = pending.find('\r', start)) != std::string::npos;
             start = cr + 1) {
            const std::string line = pending.substr(start, cr - start);
            if (seen.insert(line).second && line.rfind("UP ", 0) == 0) {
                // Every number in a status line is 0 or 1.
                for (std::size_t i = 0; (i = line.find(' ', i)) != std::string::npos; i += 2)
                    EXPECT_TRUE(line[i + 1] == '0' || line[i + 1] == '1' || line[i + 1] > '9')
                        << line;
            }
        }
        pending.erase(0, start);
    }
    close(out[0]);
    if (keys[1] >= 0)
        close(keys[1]);
    ProgramRun run;
    WaitProgram(pid, &run);
    EXPECT_EQ(run.exit_code, 0);
    for (const std::string& w : wanted)
        EXPECT_EQ(seen.count(w), 1u) << w;
}

void NoCoreDump()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// Every signal whose default action ends the process, not only the three a
// shell sends most: the terminal is put back and the parent still sees the
// signal itself.
TEST(Terminal, EveryFatalSignalPutsTheTerminalBack)
{
    const std::string scn = WriteScenario("fatal.scn", kJoystick);
    for (int sig : {SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGXCPU, SIGABRT, SIGSEGV, SIGBUS}) {
        Pty pty;
        const tcflag_t before = pty.LocalFlags();
        const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid =
            StartProgram({"1"}, {"LPTPAD_SIM=" + scn}, pty.slave, out, -1, NoCoreDump);
        close(out);
        ASSERT_TRUE(WaitFor([&] { return !(pty.LocalFlags() & ICANON); }, milliseconds(3000)));
        kill(pid, sig);
        ProgramRun run;
        WaitProgram(pid, &run);
        EXPECT_EQ(run.signal, sig) << strsignal(sig);
        EXPECT_EQ(pty.LocalFlags(), before) << strsignal(sig);
    }
    unlink(scn.c_str());
}

// `lptpad 1 | head -c 100` in a terminal: the reader goes away and the next
// write raises SIGPIPE.
TEST(Terminal, APipeWhoseReaderLeavesEndsWithSigpipeAndTheTerminalBack)
{
    Pty pty;
    const tcflag_t before = pty.LocalFlags();
    // A pipe gets a status line only when it changes: the stick moves every
    // 5 ms, so the program goes on writing once the reader has gone.
    const std::string scn = WriteScenario(
        "sigpipe.scn", std::string(kJoystick) + "at 0ms none\nat 5ms up\nrepeat 10ms\n");
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    const pid_t pid = StartProgram({"1"}, {"LPTPAD_SIM=" + scn}, pty.slave, p[1]);
    close(p[1]);
    ASSERT_TRUE(WaitFor([&] { return !(pty.LocalFlags() & ICANON); }, milliseconds(3000)));
    char head[100];
    EXPECT_EQ(read(p[0], head, sizeof head), static_cast<ssize_t>(sizeof head));
    close(p[0]);
    ProgramRun run;
    WaitProgram(pid, &run);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(pty.LocalFlags(), before);
    unlink(scn.c_str());
}

// The write end of a pipe on which the session leader below reports the
// process id of the job it started.
int g_job_pid_pipe = -1;

// Makes the pseudo-terminal on standard input the controlling terminal of
// the child's new session, and the program a foreground job in it, as an
// interactive shell does: in a process group of its own whose parent is in
// the same session, for only such a group can be stopped by SIGTSTP.  The
// child stays behind as the session leader and ends with the job's status.
void RunAsForegroundJob()
{
    ioctl(0, TIOCSCTTY, 0);
    const pid_t job = fork();
    if (job != 0) {
        (void)!write(g_job_pid_pipe, &job, sizeof job);
        int status = 0;
        while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    setpgid(0, 0);
    // Taking the foreground from the background raises SIGTTOU.
    sigset_t set;
    sigset_t old;
    sigemptyset(&set);
    sigaddset(&set, SIGTTOU);
    sigprocmask(SIG_BLOCK, &set, &old);
    tcsetpgrp(0, getpgrp());
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

char ProcessState(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

// The wiring check on port 1 as the foreground job of a shell on the
// terminal: the session leader, which ends with the job's status, the job,
// and the read end of its standard output.
struct CheckJob {
    pid_t leader = -1;
    pid_t job = -1;
    int out = -1;
};

CheckJob StartCheckJob(const Pty& pty, const std::vector<std::string>& env)
{
    CheckJob c;
    int jp[2];
    int out[2];
    if (pipe2(jp, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return c;
    g_job_pid_pipe = jp[1];
    c.leader = StartProgram({"--check", "1"}, env, pty.slave, out[1], -1, RunAsForegroundJob);
    close(out[1]);
    close(jp[1]);
    if (read(jp[0], &c.job, sizeof c.job) != static_cast<ssize_t>(sizeof c.job))
        c.job = -1;
    close(jp[0]);
    c.out = out[0];
    return c;
}

// Ctrl-Z and fg, or kill -STOP and fg: the shell's mode while stopped, the
// live test's mode once continued, and one key still ends the test.  The
// program never sees SIGSTOP, so for it the test puts the shell's mode
// back itself, as a shell does when its job stops.
TEST(Terminal, StopAndContinueSwitchTheTerminalModeBackAndForth)
{
    const std::string scn = WriteScenario("stop.scn", kJoystick);
    for (int stop : {SIGTSTP, SIGSTOP}) {
        SCOPED_TRACE(strsignal(stop));
        Pty pty;
        const tcflag_t before = pty.LocalFlags();
        termios shell{};
        tcgetattr(pty.slave, &shell);
        int jp[2];
        ASSERT_EQ(pipe2(jp, O_CLOEXEC), 0);
        g_job_pid_pipe = jp[1];
        const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t leader =
            StartProgram({"1"}, {"LPTPAD_SIM=" + scn}, pty.slave, out, -1, RunAsForegroundJob);
        close(out);
        close(jp[1]);
        pid_t job = -1;
        ASSERT_EQ(read(jp[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
        close(jp[0]);

        ASSERT_TRUE(WaitFor([&] { return !(pty.LocalFlags() & ICANON); }, milliseconds(3000)));
        kill(job, stop);
        EXPECT_TRUE(WaitFor([&] { return ProcessState(job) == 'T'; }, milliseconds(3000)))
            << "the job did not stop";
        if (stop == SIGSTOP)
            tcsetattr(pty.slave, TCSANOW, &shell);
        EXPECT_EQ(pty.LocalFlags(), before) << "the terminal stayed raw while stopped";

        kill(job, SIGCONT);
        const bool raw = WaitFor([&] { return !(pty.LocalFlags() & ICANON); }, milliseconds(3000));
        EXPECT_TRUE(raw) << "the terminal stayed in line mode after the job continued";
        EXPECT_FALSE(pty.LocalFlags() & ECHO);
        // In line mode the key would never be seen: the job is ended instead.
        if (!raw)
            kill(job, SIGKILL);
        ASSERT_EQ(write(pty.master, "q", 1), 1);
        ProgramRun run;
        WaitProgram(leader, &run);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(pty.LocalFlags(), before);
    }
    unlink(scn.c_str());
}

// The wiring check stopped by Ctrl-Z for longer than a step waits, then
// continued: the step's wait starts over instead of timing out at once,
// and a key then stops the check with the step unanswered.
TEST(Terminal, TimeStoppedDoesNotCountAgainstTheChecksWait)
{
    const std::string scn = WriteScenario("check-stop.scn", kJoystick);
    Pty pty;
    const CheckJob c = StartCheckJob(pty, {"LPTPAD_SIM=" + scn});
    ASSERT_GT(c.job, 0);
    const pid_t leader = c.leader;
    const pid_t job = c.job;
    const int out[] = {c.out};

    const std::string prompt = "Push the stick UP and hold it\n";
    std::string got = ReadUntil(out[0], prompt, milliseconds(3000));
    ASSERT_NE(got.find(prompt), std::string::npos) << got;
    std::this_thread::sleep_for(milliseconds(1000));
    kill(job, SIGTSTP);
    EXPECT_TRUE(WaitFor([&] { return ProcessState(job) == 'T'; }, milliseconds(3000)))
        << "the job did not stop";
    std::this_thread::sleep_for(milliseconds(10500));
    kill(job, SIGCONT);
    // Counted, the stop would have used the whole wait up.
    got += ReadUntil(out[0], "nothing moved", milliseconds(2000));
    EXPECT_EQ(got.find("nothing moved"), std::string::npos) << got;
    ASSERT_TRUE(WaitFor([&] { return !(pty.LocalFlags() & ICANON); }, milliseconds(3000)));
    ASSERT_EQ(write(pty.master, "q", 1), 1);
    const std::string end = "FIRE_4, pin 17 (SELECT IN): not checked: stopped by a key\n"
                            "No debounce window advised: the check was stopped by a key.\n";
    got += ReadUntil(out[0], end, milliseconds(3000));
    const std::size_t at = got.find(prompt);
    EXPECT_EQ(got.substr(at), prompt +
                                  "\nWiring check: 0 of 8 lines right; stopped by a key.\n"
                                  "UP, pin 10 (ACK): not checked: stopped by a key\n"
                                  "DOWN, pin 12 (PAPER OUT): not checked: stopped by a key\n"
                                  "LEFT, pin 13 (SELECT): not checked: stopped by a key\n"
                                  "RIGHT, pin 15 (ERROR): not checked: stopped by a key\n"
                                  "FIRE_1, pin 11 (BUSY): not checked: stopped by a key\n"
                                  "FIRE_2, pin 14 (AUTOFD): not checked: stopped by a key\n"
                                  "FIRE_3, pin 16 (INIT): not checked: stopped by a key\n" +
                                  end);
    ProgramRun run;
    WaitProgram(leader, &run);
    EXPECT_EQ(run.exit_code, 1);
    close(out[0]);
    unlink(scn.c_str());
}

// Ctrl-C typed during the wiring check: the summary of what was seen says
// so, the port and the terminal are put back, and the program then ends as
// an interrupt does, which the shell sees as status 130.
TEST(Terminal, CtrlCInTheCheckGivesTheSummaryThenEndsAsAnInterrupt)
{
    const std::string scn = WriteScenario("check-int.scn", kJoystick);
    const std::string trace = TempPath("check-int.trace");
    Pty pty;
    // Ctrl-C is the interrupt character, as a shell's terminal has it.
    termios t = pty.Settings();
    t.c_cc[VINTR] = '\x03';
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);
    const tcflag_t before = pty.LocalFlags();
    const CheckJob c = StartCheckJob(pty, {"LPTPAD_SIM=" + scn, "LPTPAD_SIM_TRACE=" + trace});
    ASSERT_GT(c.job, 0);
    const pid_t leader = c.leader;
    const int out[] = {c.out};
    const std::string prompt = "Push the stick UP and hold it\n";
    std::string got = ReadUntil(out[0], prompt, milliseconds(3000));
    ASSERT_TRUE(WaitFor([&] { return !(pty.LocalFlags() & ICANON); }, milliseconds(3000)));
    ASSERT_EQ(write(pty.master, "\x03", 1), 1);
    const std::string end = "No debounce window advised: the check was stopped by Ctrl-C.\n";
    got += ReadUntil(out[0], end, milliseconds(3000));
    const std::size_t at = got.find(prompt);
    ASSERT_NE(at, std::string::npos) << got;
    const std::string summary = prompt + "\nWiring check: 0 of 8 lines right; stopped by Ctrl-C.\n"
                                         "UP, pin 10 (ACK): not checked: stopped by Ctrl-C\n";
    EXPECT_EQ(got.substr(at, summary.size()), summary);
    EXPECT_NE(got.find(end), std::string::npos) << got;
    ProgramRun run;
    WaitProgram(leader, &run);
    EXPECT_EQ(run.exit_code, 128 + SIGINT);
    EXPECT_EQ(pty.LocalFlags(), before);
    // The exit routine wrote the control and data registers back.
    const std::string written = ReadFile(trace);
    EXPECT_NE(written.find("out 0x37a 0xcc\nout 0x378 0x0\nfinal 0x378 data=0x0 ctrl=0xc\n"),
              std::string::npos)
        << written.substr(written.size() > 200 ? written.size() - 200 : 0);
    close(out[0]);
    unlink(scn.c_str());
    unlink(trace.c_str());
}

// Run by script (as by ssh -t or exec), the program leads its own session
// and its process group is orphaned: the kernel discards the stop that
// Ctrl-Z asks for.  The live test's mode is then taken again at once, so
// the next key still ends the live test or the check, unseen, without
// Enter.
TEST(Terminal, CtrlZWhereNoStopCanHappenKeepsTheKeyTest)
{
    const char* script = "/usr/bin/script";
    if (access(script, X_OK) != 0)
        GTEST_SKIP() << script << " is not installed (Debian package bsdutils)";
    const struct {
        const char* args;
        const char* started; // what shows once the key test has begun
    } runs[] = {
        {"1", "UP "},
        {"--check 1", "Hit any key to stop the check."},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.args);
        Pty pty;
        ASSERT_TRUE(pty.opened);
        // Ctrl-Z as a shell's terminal has it; script gives its own
        // terminal these settings.
        termios settings = pty.Settings();
        settings.c_cc[VSUSP] = '\x1a';
        ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &settings), 0);
        const std::string command = "exec " + BuiltProgram() + " " + r.args;
        const pid_t pid = SpawnProgram(script, {"-q", "-e", "-c", command, "/dev/null"},
                                       {"LPTPAD_SIM=demo"}, pty.slave, pty.slave);
        // Read on all the time: script waits for room to write the output
        // before it passes on what is typed.
        const auto drain = [&](milliseconds limit) { return ReadUntil(pty.master, "\x01", limit); };
        const std::string before = ReadUntil(pty.master, r.started, milliseconds(5000));
        ASSERT_NE(before.find(r.started), std::string::npos) << before;
        // The first key test comes right after the text that announces it.
        (void)drain(milliseconds(300));
        ASSERT_EQ(write(pty.master, "\x1a", 1), 1);
        (void)drain(milliseconds(300));
        ASSERT_EQ(write(pty.master, "x", 1), 1);
        const auto ended = [pid] {
            siginfo_t info{};
            return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   info.si_pid == pid;
        };
        std::string after;
        const auto end = Clock::now() + milliseconds(3000);
        while (!ended() && Clock::now() < end)
            after += drain(milliseconds(50));
        const bool by_key = ended();
        EXPECT_TRUE(by_key) << "after Ctrl-Z the key did not end the run: the terminal was left in "
                               "line mode";
        EXPECT_EQ(after.find('x'), std::string::npos)
            << "the key was echoed: " << after.substr(0, 200);
        if (!by_key) {
            // A line end completes the line that line mode holds back; the
            // end of script hangs the program's terminal up.
            (void)!write(pty.master, "\n", 1);
            while (!ended() && Clock::now() < end + milliseconds(3000))
                (void)drain(milliseconds(50));
            if (!ended())
                kill(pid, SIGKILL);
        }
        ProgramRun run;
        WaitProgram(pid, &run);
        if (std::string(r.args) == "1") {
            EXPECT_EQ(run.exit_code, 0);
        }
    }
}

} // namespace
