// The built program on scenario files: whole standard output byte for
// byte, exit code, and the registers each port is left with.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/lptpad.h"
#include "tests/support/expected_file.h"
#include "tests/support/run_program.h"

namespace {

const std::string kLiveHeader = "\nTest the joystick functions. Hit any key to exit program.\n\n";

// A run's whole standard output, or with ".err" its standard error, as
// tests/program/expected/run keeps them.
std::string RunFile(const std::string& name, const char* stream = "")
{
    return std::string(LPTPAD_EXPECTED) + "/run/" + name + stream + ".txt";
}

std::string Scenario(const std::string& name)
{
    return std::string(LPTPAD_TEST_DATA) + "/" + name;
}

// A platform error: one line on standard error, nothing on standard
// output, exit code 1.
void ExpectPlatformError(const ProgramRun& run, const std::string& line)
{
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, line);
    EXPECT_EQ(run.exit_code, 1);
}

struct Traced {
    ProgramRun run;
    std::string trace;
};

Traced RunTraced(const std::string& scenario, const std::vector<std::string>& args)
{
    const std::string trace = TempPath("trace");
    Traced t;
    t.run = RunProgram(args, {"LPTPAD_SIM=" + scenario, "LPTPAD_SIM_TRACE=" + trace});
    t.trace = ReadFile(trace);
    unlink(trace.c_str());
    return t;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    }
    return out;
}

struct Case {
    const char* name;
    const char* file; // of its expected output and diagnostics
    const char* scenario;
    std::vector<std::string> args;
    int exit_code;
    // Final latches of the ports whose registers read back: each as found.
    std::vector<std::string> finals;
};

const std::string kMachineFinals[] = {"final 0x378 data=0x0 ctrl=0xc",
                                      "final 0x278 data=0x0 ctrl=0xc"};

std::vector<Case> Cases()
{
    const std::vector<std::string> machine(std::begin(kMachineFinals), std::end(kMachineFinals));
    return {
        {"four buttons", "four_buttons", "machine.scn", {"1"}, 0, machine},
        {"only the first character counts", "four_buttons", "machine.scn", {"12", "3"}, 0, machine},
        {"printer instead of the interface", "printer", "machine.scn", {"2"}, 1, machine},
        {"slot 4 holds the extended BIOS data area",
         "slot_4_ebda",
         "machine.scn",
         {"4"},
         1,
         machine},
        {"table words in the system board's space are no ports",
         "system_board",
         "system-board.scn",
         {"2"},
         1,
         {"final 0x378 data=0x0 ctrl=0xc"}},
        {"port 0", "port_0", "machine.scn", {"0"}, 1, machine},
        {"no argument", "no_argument", "machine.scn", {}, 1, machine},
        {"no argument, no ports", "no_argument_no_ports", "no-ports.scn", {}, 1, {}},
        {"port not in the table", "port_not_in_table", "no-ports.scn", {"3"}, 1, {}},
        {"one button", "one_button", "one-button.scn", {"1"}, 0, {}},
        {"key already waiting",
         "key_waiting",
         "key-waiting.scn",
         {"2"},
         0,
         {"final 0x278 data=0x81 ctrl=0xe"}},
        {"interface on a port found in input mode",
         "input_mode_joystick",
         "input-mode-joystick.scn",
         {"1"},
         1,
         {"final 0x378 data=0x5a ctrl=0x2c"}},
        {"a file gets a status line only when it changes; a slot whose registers pass 0xffff",
         "changes_only",
         "changes-only.scn",
         {"1"},
         0,
         {"final 0x378 data=0x0 ctrl=0xc"}},
        {"port found in input mode",
         "input_mode",
         "input-mode.scn",
         {},
         1,
         {"final 0x378 data=0x5a ctrl=0x2c"}},
    };
}

TEST(EndToEnd, WholeOutputExitCodeAndFinalRegisters)
{
    for (const Case& c : Cases()) {
        const Traced t = RunTraced(Scenario(c.scenario), c.args);
        SCOPED_TRACE(c.name);
        ExpectMatchesFile(t.run.out, RunFile(c.file));
        ExpectMatchesFile(t.run.err, RunFile(c.file, ".err"));
        EXPECT_EQ(t.run.exit_code, c.exit_code) << c.name;
        const std::vector<std::string> finals = Lines(t.trace, "final ");
        for (const std::string& f : c.finals)
            EXPECT_NE(std::find(finals.begin(), finals.end(), f), finals.end())
                << c.name << ": missing " << f << " in\n"
                << t.trace.substr(t.trace.size() > 400 ? t.trace.size() - 400 : 0);
    }
}

TEST(EndToEnd, TraceRecordsEveryAccessInOrder)
{
    const Traced t = RunTraced(Scenario("printer.scn"), {"1"});
    EXPECT_EQ(t.run.exit_code, 1);
    // The survey of the one port, then the driver's attempt: saved control
    // and data, power on, the status refused, control and data put back.
    EXPECT_EQ(t.trace, "lpt 1 0x278\n"
                       "in 0x27a 0xcc\n"
                       "out 0x27a 0xcc\n"
                       "inw 0x278 0xdf00\n"
                       "in 0x278 0x0\n"
                       "out 0x278 0x55\n"
                       "inw 0x278 0xdf55\n"
                       "in 0x278 0x55\n"
                       "out 0x278 0xaa\n"
                       "inw 0x278 0xdfaa\n"
                       "in 0x278 0xaa\n"
                       "out 0x27a 0xec\n"
                       "out 0x278 0x55\n"
                       "inw 0x278 0xdf55\n"
                       "in 0x278 0x55\n"
                       "out 0x278 0xaa\n"
                       "inw 0x278 0xdfaa\n"
                       "in 0x278 0xaa\n"
                       "out 0x27a 0xcc\n"
                       "out 0x278 0x0\n"
                       "lpt 2 0x0\n"
                       "lpt 3 0x0\n"
                       "lpt 4 0x0\n"
                       "lpt 1 0x278\n"
                       "in 0x27a 0xcc\n"
                       "in 0x278 0x0\n"
                       "out 0x278 0xff\n"
                       "in 0x279 0xdf\n"
                       "out 0x27a 0xcc\n"
                       "out 0x278 0x0\n"
                       "final 0x278 data=0x0 ctrl=0xc\n");
}

TEST(EndToEnd, ExtendedBiosDataAreaIsNeverTakenForAPort)
{
    const Traced t = RunTraced(Scenario("machine.scn"), {"4"});
    const std::vector<std::string> slot4 = Lines(t.trace, "lpt 4 ");
    ASSERT_EQ(slot4.size(), 3u); // the survey, the driver and the explanation
    for (const std::string& lookup : slot4)
        EXPECT_EQ(lookup, "lpt 4 0x0");
    EXPECT_EQ(t.trace.find(" 0x9fc"), std::string::npos);
}

// Whatever port is asked for, nothing below 0x100 is read or written: a
// write to 0x64 can reset a real PC.
TEST(EndToEnd, SystemBoardIoIsNeverTouched)
{
    for (const char* port : {"1", "2", "3", "4"}) {
        const Traced t = RunTraced(Scenario("system-board.scn"), {port});
        // Slot 3's port has nothing attached, which reads as an idle stick.
        EXPECT_EQ(t.run.exit_code, std::string(port) == "3" ? 0 : 1) << port;
        for (const std::string& line : Lines(t.trace, "")) {
            if (line.rfind("lpt ", 0) == 0 || line.rfind("final ", 0) == 0)
                continue;
            const unsigned long addr = std::stoul(line.substr(line.find(' ') + 1), nullptr, 16);
            EXPECT_GE(addr, 0x100u) << port << ": " << line;
        }
        EXPECT_NE(t.trace.find("in 0x37a "), std::string::npos) << port << ": no survey";
    }
}

TEST(EndToEnd, BadScenarioIsOneLineBeforeAnything)
{
    struct Bad {
        std::string text;
        std::string error; // after "NAME:"
    } cases[] = {
        {"frobnicate 1\n", "1: unknown statement 'frobnicate'"},
        {"# comment\n\nlpt 5 0x378\n", "3: printer port slot must be 1 to 4, not '5'"},
        {"lpt 1 0x10000\n", "1: bad address '0x10000'"},
        {"lpt 2 ebda\n", "1: only slot 4 can hold the extended BIOS data area"},
        {"port 0x378 parallel\n", "1: unknown port kind 'parallel'"},
        {"port 0x378 standard status=8\n", "1: bad status value (0 to 7) '8'"},
        {"port 0x378 standard\nport 0x379 standard\n", "2: port 0x379 overlaps the port at 0x378"},
        {"port 0x62 standard\n", "1: a port's base address must be 0x100 to 0xfffd"},
        {"port 0xff standard\n", "1: a port's base address must be 0x100 to 0xfffd"},
        {"port 0xfffe standard\n", "1: a port's base address must be 0x100 to 0xfffd"},
        {"joystick 0x378\nport 0x278 standard\n", "1: no port at 0x378 for this device"},
        {"port 0x378 standard\nprinter 0x378\njoystick 0x378 buttons=1\n",
         "3: a second device on the port at 0x378"},
        {"at soon up\n",
         "1: bad moment 'soon' (a key-test count, or a time such as 250ms, 2s, 0.5ms or 300us)"},
        {"at 3 up sideways\n", "1: unknown joystick line 'sideways'"},
        {"key 1\nkey 2s\n", "2: a second 'key' statement"},
        {"repeat 4s\nrepeat 5s\n", "2: a second 'repeat' statement"},
        {"clock step 2s\n",
         "1: expected 'clock step TIME' with a time from 1us to 1s, such as 10us"},
        {"clock step 1us\nclock step 2us\n", "2: a second 'clock' statement"},
        {"at 1.2345ms up\n", "1: bad moment '1.2345ms' (a key-test count, or a time such as 250ms, "
                             "2s, 0.5ms or 300us)"},
        {"at 1.5ms up\nat 1500us down\n", "2: a second 'at' for moment '1500us'"},
        {"at 500ms up\nrepeat 400ms\n",
         "1: moment '500ms' is not before the repeat period '400ms'"},
        {"repeat 1s\nat 0ms none\nat 1000ms up\n",
         "3: moment '1000ms' is not before the repeat period '1s'"},
        {"port 0x378 standard data=0x12 DATA=0x34\n", "1: option 'data' is given twice"},
        {"port 0x378 standard control=pins control=latch\n", "1: option 'control' is given twice"},
        {"at 2s up\nat 2000ms down\n", "2: a second 'at' for moment '2000ms'"},
        {"at 3 up\nat 3 none\n", "2: a second 'at' for moment '3'"},
        {"toggle 2s 3s\n",
         "1: expected 'toggle FROM UNTIL EVERY LINES...' with times such as 2s 3s "
         "10ms"},
        {"toggle 2s 3s 0ms up\n", "1: expected 'toggle FROM UNTIL EVERY LINES...' with times such "
                                  "as 2s 3s 10ms"},
        {"toggle 3 4 1ms up\n",
         "1: bad moment '3' (a key-test count, or a time such as 250ms, 2s, 0.5ms or 300us)"},
        {"toggle 3s 3s 1ms up\n", "1: a toggle that ends at '3s', not after it starts"},
        {"toggle 0s 200s 1ms up\n", "1: toggles of more than 100000 changes in all"},
        {"toggle 0s 60s 1ms up\ntoggle 60s 120s 1ms down\n",
         "2: toggles of more than 100000 changes in all"},
        {"toggle 1s 2s 10ms up sideways\n", "1: unknown joystick line 'sideways'"},
        {"at 1500ms none\ntoggle 1s 2s 100ms up\n", "2: a toggle's moment 1500000us is another's"},
        // What a line quotes stays one short line of printable text.
        {std::string("fr\0b 1\n", 7), "1: unknown statement 'fr\\x00b'"},
        {"lpt 1 0x3\x01\x7f\n", "1: bad address '0x3\\x01\\x7f'"},
        {"port 0x378 st\xc3\xa4ndard\n", "1: unknown port kind 'st\\xc3\\xa4ndard'"},
        {"\xef\xbb\xbflpt 1 0x378\nbogus\n", "2: unknown statement 'bogus'"},
        {"\xef\xbb\xbf"
         "bogus\n",
         "1: unknown statement 'bogus'"},
        {"lpt 1 0x378\n\xef\xbb\xbfport\n", "2: unknown statement '\\xef\\xbb\\xbfport'"},
        {std::string(40, 'w') + "\n", "1: unknown statement '" + std::string(40, 'w') + "'"},
        {std::string(1024 * 1024 - 1, 'w') + "\n",
         "1: unknown statement '" + std::string(40, 'w') + "...'"},
    };
    const std::string path = TempPath("bad.scn");
    for (const Bad& b : cases) {
        std::ofstream(path, std::ios::binary) << b.text;
        const ProgramRun run = RunProgram({"1"}, {"LPTPAD_SIM=" + path});
        const std::string shown = b.text.substr(0, 60);
        EXPECT_EQ(run.out, "") << shown;
        // A runaway error line is shown cut, to keep the failure readable.
        const std::string err = run.err.size() > 300 ? run.err.substr(0, 300) + "..." : run.err;
        EXPECT_EQ(err, "lptpad: " + path + ":" + b.error + "\n") << shown;
        EXPECT_EQ(run.exit_code, 1) << shown;
    }
    unlink(path.c_str());

    const ProgramRun missing = RunProgram({"1"}, {"LPTPAD_SIM=/nonexistent/x.scn"});
    ExpectPlatformError(
        missing,
        "lptpad: cannot open scenario file '/nonexistent/x.scn': No such file or directory\n");
}

// "LPTPAD_SIM=" is a slip, not a request for the real ports: it is refused
// before anything is opened, the trace included.  The run is an ordinary
// user's, so that a program that did reach for the ports would be refused
// them rather than drive this machine's.
TEST(EndToEnd, AnEmptyScenarioNameIsRefusedNotTakenForTheRealPorts)
{
    const std::string trace = TempPath("empty-sim.trace");
    unlink(trace.c_str());
    const ProgramRun run =
        RunProgramAsNobody(BuiltProgram(), {"1"}, {"LPTPAD_SIM=", "LPTPAD_SIM_TRACE=" + trace});
    ExpectPlatformError(run, "lptpad: LPTPAD_SIM is empty: set it to demo or to a scenario file "
                             "for the simulated PC, or unset it for the real printer ports\n");
    EXPECT_NE(access(trace.c_str(), F_OK), 0) << "the trace was made";
}

// A file name is text from outside too: an error that quotes one is still
// one line of printable text, and a runaway name is cut.
TEST(EndToEnd, FileNamesInErrorsAreShownAsOneLineOfText)
{
    const std::string odd = TempPath("bad\n\x1b[31mname.scn");
    std::ofstream(odd) << "bogus\n";
    const std::string good = TempPath("good\n.scn");
    std::ofstream(good) << "lpt 1 0x378\n";
    const std::string dir = TempPath("dir\x07.scn");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string shown_odd = TempPath("bad\\x0a\\x1b[31mname.scn");
    const std::string long_name = "/nonexistent/" + std::string(5000, 'n');
    const struct {
        std::vector<std::string> env;
        std::string err;
    } cases[] = {
        {{"LPTPAD_SIM=x\x1b[31mRED\nFAKE: line"},
         "cannot open scenario file 'x\\x1b[31mRED\\x0aFAKE: line': No such file or directory"},
        {{"LPTPAD_SIM=" + long_name},
         "cannot open scenario file '" + long_name.substr(0, 200) + "...': File name too long"},
        {{"LPTPAD_SIM=" + odd}, shown_odd + ":1: unknown statement 'bogus'"},
        {{"LPTPAD_SIM=" + dir}, TempPath("dir\\x07.scn") + ": not a regular file"},
        {{"LPTPAD_SIM=demo", "LPTPAD_SIM_TRACE=/nonexistent/\x1b[2J"},
         "cannot write trace file '/nonexistent/\\x1b[2J': No such file or directory"},
        {{"LPTPAD_SIM=" + good, "LPTPAD_SIM_TRACE=" + good},
         "trace file '" + TempPath("good\\x0a.scn") +
             "' is the scenario file; name another file for the trace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err.substr(0, 80));
        const ProgramRun run = RunProgram({"1"}, c.env);
        ExpectPlatformError(run, "lptpad: " + c.err + "\n");
    }
    unlink(odd.c_str());
    unlink(good.c_str());
    rmdir(dir.c_str());
}

TEST(EndToEnd, ScenarioMustBeARegularFileOfAtMostOneMebibyte)
{
    const std::string dir = TempPath("scn-dir");
    const std::string fifo = TempPath("scn-fifo");
    const std::string big = TempPath("big.scn");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        std::ofstream(big) << "lpt 1 0x378\n";
        ASSERT_EQ(truncate(big.c_str(), 1024 * 1024 + 1), 0);
    }
    struct Refused {
        std::string path;
        std::string problem;
    } refused[] = {
        {dir, "not a regular file"},
        {fifo, "not a regular file"}, // and no wait for a writer
        {"/dev/zero", "not a regular file"},
        {big, "is larger than 1 MiB"},
#if LPTPAD_TEST_BEYOND_POSIX
        // A regular file whose size reads 0 yet holds far more than 1 MiB.
        {"/proc/self/pagemap", "is larger than 1 MiB"},
        // A regular file that cannot be read from its start.
        {"/proc/self/mem", "Input/output error"},
#endif
    };
    for (const Refused& c : refused) {
        const ProgramRun run = RunProgram({"1"}, {"LPTPAD_SIM=" + c.path});
        EXPECT_EQ(run.out, "") << c.path;
        EXPECT_EQ(run.err, "lptpad: " + c.path + ": " + c.problem + "\n") << c.path;
        EXPECT_EQ(run.exit_code, 1) << c.path;
    }
    rmdir(dir.c_str());
    unlink(fifo.c_str());
    unlink(big.c_str());
}

TEST(EndToEnd, AScenarioOfExactlyOneMebibyteIsRead)
{
    const std::string path = TempPath("mebibyte.scn");
    std::ofstream(path) << "#" + std::string(1024 * 1024 - 2, 'x') + "\n";
    const ProgramRun run = RunProgram({"3"}, {"LPTPAD_SIM=" + path});
    unlink(path.c_str());
    // As any other run of that machine for port 3.
    EXPECT_EQ(run.err, ExpectedText(RunFile("port_not_in_table", ".err")));
    EXPECT_EQ(run.out, ExpectedText(RunFile("port_not_in_table")));
    EXPECT_EQ(run.exit_code, 1);
}

TEST(EndToEnd, TraceWriteFailureIsOneLineAndExitCodeOne)
{
#if LPTPAD_TEST_BEYOND_POSIX
    // A short trace fails only when it is flushed at exit, a long one while
    // the live test runs.
    const std::string long_run = TempPath("long.scn");
    std::ofstream(long_run) << "lpt 1 0x378\nport 0x378 standard\njoystick 0x378\nkey 2000\n";
    for (const std::string& scenario : {Scenario("machine.scn"), long_run}) {
        const ProgramRun plain = RunProgram({"1"}, {"LPTPAD_SIM=" + scenario});
        ASSERT_EQ(plain.exit_code, 0) << scenario;
        const ProgramRun run =
            RunProgram({"1"}, {"LPTPAD_SIM=" + scenario, "LPTPAD_SIM_TRACE=/dev/full"});
        EXPECT_EQ(run.err, "lptpad: cannot write trace file '/dev/full': No space left on device\n")
            << scenario;
        EXPECT_EQ(run.exit_code, 1) << scenario;
        EXPECT_EQ(run.out, plain.out) << scenario;
    }
    unlink(long_run.c_str());
#endif

    const ProgramRun missing = RunProgram(
        {"1"}, {"LPTPAD_SIM=" + Scenario("machine.scn"), "LPTPAD_SIM_TRACE=/nonexistent/t"});
    ExpectPlatformError(
        missing, "lptpad: cannot write trace file '/nonexistent/t': No such file or directory\n");
}

// A FIFO as the trace: with no program reading it the run is refused at
// once, where a plain open would wait for a reader without end; with one,
// the reader gets the trace that a regular file would hold.
TEST(EndToEnd, TraceFifoIsRefusedWithoutAReaderAndWrittenWithOne)
{
    const std::string fifo = TempPath("trace.fifo");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> env{"LPTPAD_SIM=" + Scenario("machine.scn"),
                                       "LPTPAD_SIM_TRACE=" + fifo};
    ExpectPlatformError(RunProgram({"1"}, env),
                        "lptpad: trace file '" + fifo +
                            "' is a FIFO that no program reads; start its reader first or name a "
                            "regular file for the trace\n");

#if LPTPAD_TEST_BEYOND_POSIX
    // The read end is opened before the program starts, so that it finds a
    // reader; on Linux, poll on a FIFO that no writer has opened yet waits
    // for one instead of reporting a hang-up.
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string got;
    std::thread reader([fd, &got] {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 60000) != 1)
            return;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        char chunk[4096];
        for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
            got.append(chunk, static_cast<std::size_t>(n));
    });
    const ProgramRun run = RunProgram({"1"}, env);
    reader.join();
    close(fd);
    const Traced plain = RunTraced(Scenario("machine.scn"), {"1"});
    EXPECT_EQ(run.err, plain.run.err);
    EXPECT_EQ(run.out, plain.run.out);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(plain.trace.find("final 0x378"), std::string::npos);
    EXPECT_EQ(got, plain.trace);
#endif
    unlink(fifo.c_str());
}

TEST(EndToEnd, TraceThatNamesTheScenarioFileIsRefused)
{
    const std::string path = TempPath("self.scn");
    const std::string symlinked = TempPath("self-symlink.scn");
    const std::string linked = TempPath("self-link.scn");
    const std::string text = ReadFile(Scenario("machine.scn"));
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(symlink(path.c_str(), symlinked.c_str()), 0);
    ASSERT_EQ(link(path.c_str(), linked.c_str()), 0);
    for (const std::string& trace : {path, symlinked, linked}) {
        const ProgramRun run =
            RunProgram({"1"}, {"LPTPAD_SIM=" + path, "LPTPAD_SIM_TRACE=" + trace});
        EXPECT_EQ(run.out, "") << trace;
        EXPECT_EQ(run.err, "lptpad: trace file '" + trace +
                               "' is the scenario file; name another file for the trace\n")
            << trace;
        EXPECT_EQ(run.exit_code, 1) << trace;
        EXPECT_EQ(ReadFile(path), text) << trace;
    }
    unlink(symlinked.c_str());
    unlink(linked.c_str());
    unlink(path.c_str());
}

TEST(EndToEnd, WordsAreCaseInsensitiveAndNumbersDecimalOrHex)
{
    const std::string path = TempPath("case.scn");
    std::ofstream(path) << "LPT 1 888   # 0x378\r\nPort 0X378 Bidirectional CONTROL=Pins\r\n"
                           "Joystick 0x378 BUTTONS=4\nAT 1 Up\nKey 2\n";
    const ProgramRun run = RunProgram({"1"}, {"LPTPAD_SIM=" + path});
    unlink(path.c_str());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find("Parallel port 1 (0x378) is bidirectional using control port bit 5\n"),
              std::string::npos);
    EXPECT_NE(run.out.find(kLiveHeader +
                           "UP 1 DOWN 0 LEFT 0 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0\r\n"),
              std::string::npos);
}

// Between the register dump and the exit routine, a run of N live-test
// passes holds exactly N copies of one sample's accesses and nothing else:
// the live test adds no access of its own, and a sample makes no more than
// reading its buttons needs.  The joystick moves during the run, so the
// copies are real samples, not one value traced over and over.
TEST(EndToEnd, EveryPassMakesOnlyTheSamplesAccesses)
{
    constexpr int kPasses = 1000;
    struct PortCase {
        const char* port;                // control=0xc4 reads a constant: one button
        std::vector<std::string> sample; // reads without the value read
    } cases[] = {
        {"port 0x378 bidirectional control=0xc4\n", {"in 0x379"}},
        {"port 0x378 bidirectional\n", {"out 0x37a 0x4", "in 0x37a", "in 0x379"}},
    };
    // "in 0x379 0x7f" -> "in 0x379": what a read returns depends on the
    // joystick, the access itself does not.
    auto access = [](const std::string& line) {
        return line.rfind("in ", 0) == 0 ? line.substr(0, line.rfind(' ')) : line;
    };
    const std::string scn = TempPath("passes.scn");
    for (const PortCase& c : cases) {
        std::vector<std::string> trace[2]; // no pass, kPasses passes
        for (int run = 0; run < 2; ++run) {
            std::ofstream(scn) << "lpt 1 0x378\n"
                               << c.port << "joystick 0x378\nat 2 up fire_1 fire_2\n"
                               << "at " << kPasses / 2 << " down left fire_3\n"
                               << "at " << kPasses / 2 + 5 << " right fire_4\n"
                               << "key " << (run ? kPasses : 0) + 1 << "\n";
            const Traced t = RunTraced(scn, {"1"});
            EXPECT_EQ(t.run.exit_code, 0) << c.port << t.run.out;
            trace[run] = Lines(t.trace, "");
        }
        const std::vector<std::string>&none = trace[0], &many = trace[1];
        const std::size_t body = kPasses * c.sample.size();
        ASSERT_EQ(many.size(), none.size() + body) << c.port;

        // The two runs part where the live test starts, after the dump's
        // three reads; without a pass the exit routine, control first, is
        // next.
        const auto p = static_cast<std::size_t>(
            std::mismatch(none.begin(), none.end(), many.begin()).first - none.begin());
        ASSERT_GE(p, 3u) << c.port;
        ASSERT_LT(p, none.size()) << c.port;
        EXPECT_EQ(access(none[p - 3]), "in 0x378") << c.port;
        EXPECT_EQ(access(none[p - 2]), "in 0x379") << c.port;
        EXPECT_EQ(access(none[p - 1]), "in 0x37a") << c.port;
        EXPECT_EQ(none[p].rfind("out 0x37a ", 0), 0u) << c.port << none[p];

        std::size_t odd = body, changes = 0;
        for (std::size_t i = 0; i < body && odd == body; ++i) {
            if (access(many[p + i]) != c.sample[i % c.sample.size()])
                odd = i;
            if (i >= c.sample.size() && many[p + i] != many[p + i - c.sample.size()])
                ++changes;
        }
        EXPECT_EQ(odd, body) << c.port << "pass " << odd / c.sample.size() << ": "
                             << many[p + (odd < body ? odd : 0)];
        EXPECT_GE(changes, 3u) << c.port;
        EXPECT_TRUE(std::equal(none.begin() + static_cast<std::ptrdiff_t>(p), none.end(),
                               many.begin() + static_cast<std::ptrdiff_t>(p + body)))
            << c.port;
    }
    unlink(scn.c_str());
}

// The live test prints its status line with one formatted print per pass,
// its names written out in the format; they must be the driver's table's,
// in its order, each showing its own line.  Each line the port reads is
// held alone in turn, on a four-button and on a one-button port.
TEST(EndToEnd, StatusLineShowsTheLineTableInItsOrder)
{
    struct PortCase {
        int buttons;
        const char* port; // control=0xc4 reads a constant: one button
    } const cases[] = {
        {4, "port 0x378 bidirectional\njoystick 0x378\n"},
        {1, "port 0x378 standard control=0xc4\njoystick 0x378 buttons=1\n"},
    };
    // The status line with only line `held` (or none, for -1) at 1.
    auto status = [](int buttons, int held) {
        std::string line;
        for (int i = 0; i < LptPadLinesRead(buttons); ++i) {
            const LptPadLine& l = kLptPadLines[i];
            line += std::string(i ? " " : "") +
                    (buttons == kLptPadMaxButtons ? l.name : l.one_button_name) +
                    (i == held ? " 1" : " 0");
        }
        return line + "\r";
    };
    const std::string scn = TempPath("line.scn");
    for (const PortCase& c : cases) {
        for (int i = 0; i < LptPadLinesRead(c.buttons); ++i) {
            std::string word = kLptPadLines[i].name;
            for (char& ch : word)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            SCOPED_TRACE(std::to_string(c.buttons) + " buttons, " + word);
            std::ofstream(scn) << "lpt 1 0x378\n" << c.port << "at 2 " << word << "\nkey 3\n";
            const ProgramRun run = RunProgram({"1"}, {"LPTPAD_SIM=" + scn});
            EXPECT_EQ(run.exit_code, 0) << run.err;
            const std::size_t live = run.out.find(kLiveHeader);
            ASSERT_NE(live, std::string::npos) << run.out;
            EXPECT_EQ(run.out.substr(live + kLiveHeader.size()),
                      status(c.buttons, -1) + status(c.buttons, i) + "\n");
        }
    }
    unlink(scn.c_str());
}

} // namespace

namespace {

// Reads what the program writes on both its standard output and its
// standard error: a file (as `> report.txt 2>&1` makes) or a pipe.
std::string BothStreams(const std::string& scenario, bool pipe_out)
{
    const std::vector<std::string> env{"LPTPAD_SIM=" + scenario};
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::string text;
    if (pipe_out) {
        int p[2];
        EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
        const pid_t pid = StartProgram({"1"}, env, in, p[1], p[1]);
        close(p[1]);
        char buf[4096];
        for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        close(p[0]);
        ProgramRun run;
        WaitProgram(pid, &run);
    } else {
        const std::string path = TempPath("both.txt");
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t pid = StartProgram({"1"}, env, in, fd, fd);
        close(fd);
        ProgramRun run;
        WaitProgram(pid, &run);
        text = ReadFile(path);
        unlink(path.c_str());
    }
    close(in);
    return text;
}

} // namespace

// Standard output is buffered on a file or a pipe, standard error is not:
// each diagnostic line writes out what standard output held before it, so
// one file of both has the lines in the order the run made them.
TEST(EndToEnd, BothStreamsInOneFileOrPipeKeepTheOrderOfTheRun)
{
    const struct {
        const char* scenario;
        const char* before; // the line of standard output the diagnostics follow
    } cases[] = {
        {"one-button.scn", "Support for 1 button joystick detected\n"},
        {"printer.scn", "sorry, your parallel port 1 does not support the interface\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun apart = RunProgram({"1"}, {"LPTPAD_SIM=" + Scenario(c.scenario)});
        const std::size_t at = apart.out.find(c.before);
        ASSERT_NE(at, std::string::npos) << c.scenario << apart.out;
        ASSERT_NE(apart.err, "") << c.scenario;
        const std::size_t split = at + std::string(c.before).size();
        const std::string want = apart.out.substr(0, split) + apart.err + apart.out.substr(split);
        for (const bool pipe_out : {false, true}) {
            SCOPED_TRACE(std::string(c.scenario) + (pipe_out ? " on a pipe" : " in a file"));
            EXPECT_EQ(BothStreams(Scenario(c.scenario), pipe_out), want);
        }
    }
}
