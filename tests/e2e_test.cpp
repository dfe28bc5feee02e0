// The built program on scenario files: whole standard output byte for
// byte, exit code, and the registers each port is left with.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/run_program.h"

namespace {

// The expected text is spelled out here as literals, not taken from the program, so a change of
// wording in the program must be repeated here. Several cases share each piece, and one changed
// character then fails all of them at once.
const std::string kBanner =
    "lptpad 1.0.0, digital joystick interface test for the printer port\n\n";
const std::string kIntro =
    "This program will test the digital joystick interface. Make sure the\n"
    "joystick is centred and that the fire button(s) are not pressed before\n"
    "running this program. Read the documentation for troubleshooting tips.\n\n";
// What machine.scn's survey must print. Every case on that scenario expects it, even those whose
// argument is refused, because the survey comes before the argument is judged.
const std::string kMachineSurvey =
    "Parallel port 1 (0x378) is bidirectional using control port bit 5\n"
    "Parallel port 2 (0x278) is non-bidirectional or in standard mode\n"
    "Parallel port 3 (0x3bc) is faulty or set to input mode\n"
    "Parallel port 4 does not exist\n\n";
// An empty scenario still gets one line for each of the four slots.
const std::string kNoPorts = "Parallel port 1 does not exist\n"
                             "Parallel port 2 does not exist\n"
                             "Parallel port 3 does not exist\n"
                             "Parallel port 4 does not exist\n\n";
// The leading newline makes the blank line after the register dump. The first sample follows the
// closing blank line directly, which later checks use to pin down where the live test starts.
const std::string kLiveHeader = "\nTest the joystick functions. Hit any key to exit program.\n\n";

// LPTPAD_TEST_DATA comes from the build as a macro, so the tests do not depend on the directory
// they are started in.
std::string Scenario(const std::string& name)
{
    return std::string(LPTPAD_TEST_DATA) + "/" + name;
}

// One run of the program with the port accesses it made, so that a test can check what was printed
// against what was done to the registers.
struct Traced {
    ProgramRun run;
    std::string trace;
};

// Runs the program on the simulated machine. The scenario and the trace file are named through
// environment variables, so the arguments stay exactly those under test.
Traced RunTraced(const std::string& scenario, const std::vector<std::string>& args)
{
    const std::string trace = TempPath("trace");
    Traced t;
    t.run = RunProgram(args, {"LPTPAD_SIM=" + scenario, "LPTPAD_SIM_TRACE=" + trace});
    // The trace can be read only after the run, and must be read before the file is removed below.
    t.trace = ReadFile(trace);
    unlink(trace.c_str());
    return t;
}

// The lines that start with the prefix, in their order and without their newlines. An empty prefix
// keeps every line, blank ones too, which is how a whole trace is split up.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so a prefix
        // found further in does not count.
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    }
    return out;
}

struct Case {
    const char* name;
    // A file in the test data directory, or an absolute path when it starts with a slash;
    // "/dev/null" serves as a scenario without statements.
    const char* scenario;
    std::vector<std::string> args;
    std::string out;
    int exit_code;
    // Final latches of the ports whose registers read back: each as found.
    std::vector<std::string> finals;
};

// Shared by all the cases on machine.scn: whether the program ran the joystick, refused the port
// or stopped at a bad argument, both ports must end with the same latches.
const std::string kMachineFinals[] = {"final 0x378 data=0x0 ctrl=0xc",
                                      "final 0x278 data=0x0 ctrl=0xc"};

// The refused arguments pin down how the port number is worked out: the code of the first
// character less 48, with no test for a digit. So "a" is 97 - 48 = 49, "-1" is 45 - 48 = -3 from
// its minus sign alone, and an empty argument gives 0 - 48 = -48 from its terminator. By the same
// rule "12" means port 1, and the second argument "3" changes nothing.
std::vector<Case> Cases()
{
    // Each sample ends in a carriage return, so on a screen it overwrites the one before; the
    // comparison still sees them all. The lone newline at the end is what leaves that line when a
    // key ends the test.
    const std::string four_button_run =
        kBanner + kIntro + kMachineSurvey + "Support for 4 button joystick detected\n" +
        "DataRegAddr   = 0x378 (0xff)\n"
        "StatusRegAddr = 0x379 (0x7f)\n"
        "CtrlRegAddr   = 0x37a (0xc4)\n" +
        kLiveHeader +
        "UP 0 DOWN 0 LEFT 0 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0\r"
        "UP 1 DOWN 0 LEFT 1 RIGHT 0 FIRE_1 0 FIRE_2 1 FIRE_3 0 FIRE_4 0\r"
        "UP 0 DOWN 0 LEFT 0 RIGHT 0 FIRE_1 0 FIRE_2 0 FIRE_3 0 FIRE_4 0\r"
        "\n";
    const std::vector<std::string> machine(std::begin(kMachineFinals), std::end(kMachineFinals));
    const std::string machine_head = kBanner + kIntro + kMachineSurvey;
    // Two cases guard the edges of the run. With a key already waiting, the header is followed at
    // once by the last newline, as no sample may be printed. The port found in input mode must end
    // with control 0x2c, which is 0x0c with bit 5 (0x20) still set, so the survey has to put back
    // the direction it found and not a default.
    return {
        {"four buttons", "machine.scn", {"1"}, four_button_run, 0, machine},
        {"only the first character counts",
         "machine.scn",
         {"12", "3"},
         four_button_run,
         0,
         machine},
        {"printer instead of the interface",
         "machine.scn",
         {"2"},
         machine_head + "sorry, your parallel port 2 does not support the interface\n",
         1,
         machine},
        {"slot 4 holds the extended BIOS data area",
         "machine.scn",
         {"4"},
         machine_head + "error, parallel port 4 does not exist\n",
         1,
         machine},
        {"port 0",
         "machine.scn",
         {"0"},
         machine_head + "command error, port number 0 is out of range (1-4)\n",
         1,
         machine},
        {"port 9",
         "machine.scn",
         {"9"},
         machine_head + "command error, port number 9 is out of range (1-4)\n",
         1,
         machine},
        {"a letter",
         "machine.scn",
         {"a"},
         machine_head + "command error, port number 49 is out of range (1-4)\n",
         1,
         machine},
        {"a minus sign",
         "machine.scn",
         {"-1"},
         machine_head + "command error, port number -3 is out of range (1-4)\n",
         1,
         machine},
        {"an empty argument",
         "machine.scn",
         {""},
         machine_head + "command error, port number -48 is out of range (1-4)\n",
         1,
         machine},
        {"no argument",
         "machine.scn",
         {},
         kBanner + "Usage: lptpad <port number>\n\n" + kIntro + kMachineSurvey +
             "command error, missing parallel port number 1 - 4\n",
         1,
         machine},
        {"no argument, no ports",
         "/dev/null",
         {},
         kBanner + "Usage: lptpad <port number>\n\n" + kIntro + kNoPorts +
             "command error, missing parallel port number 1 - 4\n",
         1,
         {}},
        {"port not in the table",
         "/dev/null",
         {"3"},
         kBanner + kIntro + kNoPorts + "error, parallel port 3 does not exist\n",
         1,
         {}},
        {"one button",
         "one-button.scn",
         {"1"},
         kBanner + kIntro +
             "Parallel port 1 (0x3bc) is non-bidirectional or in standard mode\n"
             "Parallel port 2 does not exist\n"
             "Parallel port 3 does not exist\n"
             "Parallel port 4 does not exist\n\n"
             "Support for 1 button joystick detected\n"
             "DataRegAddr   = 0x3bc (0xff)\n"
             "StatusRegAddr = 0x3bd (0x7f)\n"
             "CtrlRegAddr   = 0x3be (0xc4)\n" +
             kLiveHeader +
             "UP 0 DOWN 1 LEFT 0 RIGHT 1 FIRE 1\r"
             "UP 0 DOWN 0 LEFT 0 RIGHT 0 FIRE 0\r"
             "\n",
         0,
         {}},
        {"key already waiting",
         "key-waiting.scn",
         {"2"},
         kBanner + kIntro +
             "Parallel port 1 does not exist\n"
             "Parallel port 2 (0x278) is non-bidirectional or in standard mode\n"
             "Parallel port 3 does not exist\n"
             "Parallel port 4 does not exist\n\n"
             "Support for 4 button joystick detected\n"
             "DataRegAddr   = 0x278 (0xff)\n"
             "StatusRegAddr = 0x279 (0x7f)\n"
             "CtrlRegAddr   = 0x27a (0xc4)\n" +
             kLiveHeader + "\n",
         0,
         {"final 0x278 data=0x81 ctrl=0xe"}},
        {"port found in input mode",
         "input-mode.scn",
         {},
         kBanner + "Usage: lptpad <port number>\n\n" + kIntro +
             "Parallel port 1 (0x378) is bidirectional using control port bit 5\n"
             "Parallel port 2 does not exist\n"
             "Parallel port 3 does not exist\n"
             "Parallel port 4 does not exist\n\n"
             "command error, missing parallel port number 1 - 4\n",
         1,
         {"final 0x378 data=0x5a ctrl=0x2c"}},
    };
}

// The checks do not stop at the first failure, so one run reports every case that differs; that is
// why each message carries the case's name.
TEST(EndToEnd, WholeOutputExitCodeAndFinalRegisters)
{
    for (const Case& c : Cases()) {
        const std::string path = c.scenario[0] == '/' ? c.scenario : Scenario(c.scenario);
        const Traced t = RunTraced(path, c.args);
        EXPECT_EQ(t.run.out, c.out) << c.name;
        EXPECT_EQ(t.run.err, "") << c.name;
        EXPECT_EQ(t.run.exit_code, c.exit_code) << c.name;
        const std::vector<std::string> finals = Lines(t.trace, "final ");
        // Only the presence of the listed lines is checked. Further "final" lines are allowed, and
        // a case with an empty list says nothing about the latches. A failure shows the last 400
        // characters of the trace, or all of a shorter one.
        for (const std::string& f : c.finals)
            EXPECT_NE(std::find(finals.begin(), finals.end(), f), finals.end())
                << c.name << ": missing " << f << " in\n"
                << t.trace.substr(t.trace.size() > 400 ? t.trace.size() - 400 : 0);
    }
}

// The comparison is exact, so an access added, dropped or moved in the survey or the driver fails
// here.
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
    // Fatal on failure, since the two elements are indexed next.
    ASSERT_EQ(slot4.size(), 2u); // the survey and the driver
    EXPECT_EQ(slot4[0], "lpt 4 0x0");
    EXPECT_EQ(slot4[1], "lpt 4 0x0");
    // Looks through the whole trace, not just the slot's lines, for a number starting with 0x9fc,
    // such as 0x9fc0. The leading blank ties the match to the start of a number.
    EXPECT_EQ(t.trace.find(" 0x9fc"), std::string::npos);
}

// The empty standard output shows that the scenario is read and refused before even the banner is
// printed.
TEST(EndToEnd, BadScenarioIsOneLineBeforeAnything)
{
    struct Bad {
        const char* text;
        const char* error; // after "NAME:"
    } cases[] = {
        {"frobnicate 1\n", "1: unknown statement 'frobnicate'"},
        {"# comment\n\nlpt 5 0x378\n", "3: printer port slot must be 1 to 4, not '5'"},
        {"lpt 1 0x10000\n", "1: bad address '0x10000'"},
        {"lpt 2 ebda\n", "1: only slot 4 can hold the extended BIOS data area"},
        {"port 0x378 parallel\n", "1: unknown port kind 'parallel'"},
        {"port 0x378 standard status=8\n", "1: bad status value (0 to 7) '8'"},
        {"port 0x378 standard\nport 0x379 standard\n", "2: port 0x379 overlaps the port at 0x378"},
        {"joystick 0x378\nport 0x278 standard\n", "1: no port at 0x378 for this device"},
        {"port 0x378 standard\nprinter 0x378\njoystick 0x378 buttons=1\n",
         "3: a second device on the port at 0x378"},
        {"at soon up\n", "1: bad moment 'soon' (a key-test count, or a time such as 250ms or 2s)"},
        {"at 3 up sideways\n", "1: unknown joystick line 'sideways'"},
        {"key 1\nkey 2s\n", "2: a second 'key' statement"},
    };
    const std::string path = TempPath("bad.scn");
    for (const Bad& b : cases) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program opens it. Opening it also empties it of the previous
        // case's text.
        std::ofstream(path) << b.text;
        const ProgramRun run = RunProgram({"1"}, {"LPTPAD_SIM=" + path});
        EXPECT_EQ(run.out, "") << b.text;
        EXPECT_EQ(run.err, "lptpad: " + path + ":" + b.error + "\n") << b.text;
        EXPECT_EQ(run.exit_code, 1) << b.text;
    }
    unlink(path.c_str());

    // A file that cannot be opened has no line to name, so the system's reason takes that place in
    // the message.
    const ProgramRun missing = RunProgram({"1"}, {"LPTPAD_SIM=/nonexistent/x.scn"});
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(
        missing.err,
        "lptpad: cannot open scenario file '/nonexistent/x.scn': No such file or directory\n");
    EXPECT_EQ(missing.exit_code, 1);
}

TEST(EndToEnd, WordsAreCaseInsensitiveAndNumbersDecimalOrHex)
{
    const std::string path = TempPath("case.scn");
    // Mixes what must be accepted: 888 is 0x378 in decimal, two lines end in CR LF, one has a
    // comment after its statement, and the keywords vary in case.
    std::ofstream(path) << "LPT 1 888   # 0x378\r\nPort 0X378 Bidirectional CONTROL=Pins\r\n"
                           "Joystick 0x378 BUTTONS=4\nAT 1 Up\nKey 2\n";
    const ProgramRun run = RunProgram({"1"}, {"LPTPAD_SIM=" + path});
    unlink(path.c_str());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find("Parallel port 1 (0x378) is bidirectional using control port bit 5\n"),
              std::string::npos);
    // The header, one sample and the closing newline must follow each other directly. This shows
    // that "at 1" already holds for the first sample and that "key 2" ends the test after exactly
    // one.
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
        // A write keeps its value, because the program chose it and it must be the same in each
        // pass.
        return line.rfind("in ", 0) == 0 ? line.substr(0, line.rfind(' ')) : line;
    };
    const std::string scn = TempPath("passes.scn");
    for (const PortCase& c : cases) {
        std::vector<std::string> trace[2]; // no pass, kPasses passes
        for (int run = 0; run < 2; ++run) {
            // A key at test N + 1 gives N passes, so the runs use 1 and 1001. The moves come at
            // tests 2, 500 and 505; the short run ends before any of them, which leaves both runs
            // alike outside the live test.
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
        // Must hold before the comparison below, which walks the longer trace over the length of
        // the shorter one with no bound of its own.
        ASSERT_EQ(many.size(), none.size() + body) << c.port;

        // The two runs part where the live test starts, after the dump's
        // three reads; without a pass the exit routine, control first, is
        // next.
        const auto p = static_cast<std::size_t>(
            std::mismatch(none.begin(), none.end(), many.begin()).first - none.begin());
        // Keeps p - 3 from wrapping below zero; the next check keeps p inside the shorter trace.
        ASSERT_GE(p, 3u) << c.port;
        ASSERT_LT(p, none.size()) << c.port;
        EXPECT_EQ(access(none[p - 3]), "in 0x378") << c.port;
        EXPECT_EQ(access(none[p - 2]), "in 0x379") << c.port;
        EXPECT_EQ(access(none[p - 1]), "in 0x37a") << c.port;
        EXPECT_EQ(none[p].rfind("out 0x37a ", 0), 0u) << c.port << none[p];

        // Here odd equal to body means that no wrong access was found. A change is an access that
        // differs from the same one a pass earlier: with three accesses to a pass, entry 3 is held
        // against entry 0.
        std::size_t odd = body, changes = 0;
        for (std::size_t i = 0; i < body && odd == body; ++i) {
            if (access(many[p + i]) != c.sample[i % c.sample.size()])
                odd = i;
            if (i >= c.sample.size() && many[p + i] != many[p + i - c.sample.size()])
                ++changes;
        }
        EXPECT_EQ(odd, body) << c.port << "pass " << odd / c.sample.size() << ": "
                             << many[p + (odd < body ? odd : 0)];
        // One for each of the three moments at which the joystick moves.
        EXPECT_GE(changes, 3u) << c.port;
        // After the passes both runs must end alike, down to the final latches. The size check
        // above makes the two tails equally long.
        EXPECT_TRUE(std::equal(none.begin() + static_cast<std::ptrdiff_t>(p), none.end(),
                               many.begin() + static_cast<std::ptrdiff_t>(p + body)))
            << c.port;
    }
    unlink(scn.c_str());
}

} // namespace
