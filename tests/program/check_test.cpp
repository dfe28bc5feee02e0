// The guided wiring check on the simulated PC, where the scenarios move the
// stick in time as a person answering the prompts would: whole transcript,
// exit code, every port access between the register dump and the exit, and
// the port put back.  Built once for build/lptpad (lptpad --check 1) and,
// with LPTPAD_COM, once for LPTPAD.COM's machine code under dosrun
// (LPTPAD /C 1), whose lines end in CR LF and whose waits run on the BIOS
// timer count that dosrun keeps from the simulated PC's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "driver/lptpad.h"
#include "tests/support/expected_file.h"
#include "tests/support/run_program.h"

namespace {

const std::string kScenarios = LPTPAD_TEST_DATA;

#ifdef LPTPAD_COM
const char kCheckWord[] = "/C";
const std::string kForm = "LPTPAD /C";

// DOS ends each line in CR LF; a bare LF would be a fault of the build.
std::string WithoutCrLf(const std::string& text, bool* bare_lf)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            *bare_lf = true;
        out += text[i];
    }
    return out;
}
#else
const char kCheckWord[] = "--check";
const std::string kForm = "lptpad --check";
#endif

struct Traced {
    ProgramRun run;
    std::string trace;
};

// The program with args after its name; on DOS a leading "--check" is the
// platform's own word for it.
Traced RunCheck(const std::string& scenario, std::vector<std::string> args,
                const std::vector<std::string>& more_env = {}, bool traced = true)
{
    const std::string trace = TempPath("check.trace");
    unlink(trace.c_str());
    std::vector<std::string> env{"LPTPAD_SIM=" + scenario};
    if (traced)
        env.push_back("LPTPAD_SIM_TRACE=" + trace);
    env.insert(env.end(), more_env.begin(), more_env.end());
    Traced t;
#ifdef LPTPAD_COM
    args.insert(args.begin(), LPTPAD_COM);
    t.run = RunProgramAt(DOSRUN_PROGRAM, args, env);
    bool bare_lf = false;
    t.run.out = WithoutCrLf(t.run.out, &bare_lf);
    t.run.err = WithoutCrLf(t.run.err, &bare_lf);
    EXPECT_FALSE(bare_lf) << "a line end without CR";
#else
    t.run = RunProgram(args, env);
#endif
    t.trace = ReadFile(trace);
    unlink(trace.c_str());
    return t;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// The platform's forms of the button and the record options.
#ifdef LPTPAD_COM
const std::string kButtonsWord = "/B";
const std::string kRecordWord = "/R";
#else
const std::string kButtonsWord = "--buttons";
const std::string kRecordWord = "--record";
#endif

// The lines in the order they are asked for, with the wiring's pins and
// signals.
enum Line { kUp, kDown, kLeft, kRight, kFire1, kFire2, kFire3, kFire4 };
const char* const kPrompt[] = {
    "Push the stick UP and hold it",   "Push the stick DOWN and hold it",
    "Push the stick LEFT and hold it", "Push the stick RIGHT and hold it",
    "Press FIRE_1 and hold it",        "Press FIRE_2 and hold it",
    "Press FIRE_3 and hold it",        "Press FIRE_4 and hold it",
};
// The head of a step's answer, "UP, pin 10 (ACK): ", where the timing
// tests find their figures: the driver's table names the pin and signal,
// and the expected files hold them to the wiring.
std::string Asked(Line line)
{
    const LptPadLine& l = kLptPadLines[line];
    return std::string(l.name) + ", pin " + std::to_string(l.signal->pin) + " (" + l.signal->name +
           "): ";
}

// The summary's last line when each switch timed closed and opened clean:
// lptpad-input's default covers it, where lptpad-input is built.
#if defined(LPTPAD_INPUT_PROGRAM_BUILT) && !defined(LPTPAD_COM)
const std::string kDefaultCovers = "the default --debounce 5 covers it.";
std::string Window(int ms)
{
    return "lptpad-input --debounce " + std::to_string(ms) + " suits this stick.";
}
std::string Delay(int ms)
{
    return "lptpad-input --release-delay " + std::to_string(ms) + " bridges it.";
}
#else
const std::string kDefaultCovers = "a debounce window of 5 ms covers it.";
std::string Window(int ms)
{
    return "a debounce window of " + std::to_string(ms) + " ms suits this stick.";
}
std::string Delay(int ms)
{
    return "a release delay of " + std::to_string(ms) + " ms bridges it.";
}
#endif

// One expected file of each case serves every build: what a build words its
// own way, the button option and the advice of lptpad-input where that is
// built, stands in the file as a placeholder.
const std::vector<Placeholder> kWords = {
    {"@BUTTONS@", kButtonsWord},
    {"@DEFAULT_DEBOUNCE@", kDefaultCovers},
    {"@DEBOUNCE_13@", Window(13)},
    {"@RELEASE_DELAY_1@", Delay(1)},
};

// A case's whole standard output, or with ".err" its standard error (on
// DOS with the continuations joined), as tests/program/expected/check
// keeps them.
std::string CaseFile(const std::string& name, const char* stream = "")
{
    return std::string(LPTPAD_EXPECTED) + "/check/" + name + stream + ".txt";
}

std::string Transcript(const std::string& name)
{
    return ExpectedText(CaseFile(name), kWords);
}

std::string Err(const std::string& name)
{
    return ExpectedText(CaseFile(name, ".err"), kWords);
}

// What the run prints before the check: the survey, the verdict and the
// register dump of the scenarios' four-button port.
std::string FourButtonHead()
{
    const std::string right = Transcript("right");
    return right.substr(0, right.find("\nWiring check: "));
}

struct Case {
    const char* name; // its expected files' too
    const char* scenario;
    int exit_code;
    std::vector<std::string> more = {}; // after the port number
    // The trace of a run over 20 s is too long to walk on DOS, where every
    // pass samples.
    bool walk_trace = true;
    bool checked = true; // false when refused before the check
};

const Case kCases[] = {
    {"right", "check-right.scn", 0},
    // A slip of the hand cannot be told from a wire on the wrong pin by one
    // step, so each such answer names both; two steps that saw each
    // other's line are the swap.
    {"swapped", "check-swapped.scn", 1},
    {"wrong_pin", "check-wrong-pin.scn", 1},
    {"touching", "check-touching.scn", 1},
    // The one ten-second wait for a line that never moves.
    {"open", "check-open.scn", 1},
    // The one ten-second wait for a line that never comes back; the check
    // goes on with the stuck line left out of the later readings.
    {"stuck", "check-stuck.scn", 1},
    {"key", "check-key.scn", 1},
    {"one_button", "check-one-button.scn", 0},
    {"one_button_asked_one", "check-one-button.scn", 0, {kButtonsWord, "1"}},
    // 1: an extra button held from power-on is named, never passed.
    {"held_button", "check-held-button.scn", 1},
    {"held_button_four", "check-held-button.scn", 1, {kButtonsWord, "4"}, true, false},
    {"cannot_read_four", "check-one-button.scn", 1, {kButtonsWord, "4"}, true, false},
    // 2: a key while the last line is let go: its release was not seen.
    {"key_release", "check-key-release.scn", 1},
    // 3 and 4: a line that changes every 10 ms while held, and one that
    // does so once let go, for longer than the check waits.
    {"unsteady", "check-unsteady.scn", 1, {}, false},
    // 5: a port that reads back its control latch passes detection.
    {"latch", "check-latch.scn", 1, {}, false},
    // 6: nothing plugged in, five lines to keep it short.
    {"unplugged", "check-unplugged.scn", 1, {kButtonsWord, "1"}, false},
    // 7: a line held at start does not stop the check.
    {"held_left", "check-held-left.scn", 1},
    // 8: a line stuck in an earlier step is read again before its own.
    {"freed", "check-freed.scn", 0},
    // The switches' timing on the scenario's stepped clock: clean, bounces
    // of 1, 4 and 12 ms closing and opening, the long one named with what it
    // does, an opening too short to count and a drop-out while held.
    {"timing", "check-timing.scn", 0, {kButtonsWord, "1"}},
    // The readings that are easy to misjudge: a let-go before its time,
    // which times no release; a bounce only as a switch opens; another
    // line that pulses; a bounce of 5.0 ms as printed, which is not over
    // 5 ms; and a chatter that no window covers.
    {"timing_faults", "check-timing-faults.scn", 0, {kButtonsWord, "1"}},
    // 11: a one-button stick on a four-button port, said so.
    {"one_button_stick", "check-one-button-stick.scn", 0, {kButtonsWord, "1"}},
};

// A case by its name in the test's own name.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

#ifdef LPTPAD_COM
std::string Joined(const std::string& text)
{
    return JoinedContinuations(text);
}
#else
std::string Joined(const std::string& text)
{
    return text;
}
#endif

// The case's words for the check, after the program's name.
std::vector<std::string> CheckArgs(const Case& c)
{
    std::vector<std::string> args{kCheckWord, "1"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    return args;
}

class Check : public ::testing::TestWithParam<Case> {};

TEST_P(Check, TranscriptExitCodeAccessesAndThePortPutBack)
{
    const Case& c = GetParam();
    const Traced t = RunCheck(kScenarios + "/" + c.scenario, CheckArgs(c), {}, c.walk_trace);
    ExpectMatchesFile(t.run.out, CaseFile(c.name), kWords);
    ExpectMatchesFile(Joined(t.run.err), CaseFile(c.name, ".err"), kWords);
    EXPECT_EQ(t.run.exit_code, c.exit_code);

    // What the check prints fits the screen's 79 columns, on DOS what
    // either stream gets.
    for (const std::string& line : Lines(t.run.out))
        EXPECT_LE(line.size(), 79u) << line;
#ifdef LPTPAD_COM
    for (const std::string& line : Lines(t.run.err))
        EXPECT_LE(line.size(), 79u) << line;
#endif
    if (!c.walk_trace)
        return;

    // After the dump's three reads, only the samples' accesses, each the
    // read operation's for the port's buttons; then the exit routine.
    const std::vector<std::string> trace = Lines(t.trace);
    std::size_t at = 0;
    while (at + 2 < trace.size() &&
           !(trace[at].rfind("in 0x378 ", 0) == 0 && trace[at + 1].rfind("in 0x379 ", 0) == 0 &&
             trace[at + 2].rfind("in 0x37a ", 0) == 0))
        ++at;
    ASSERT_LT(at + 2, trace.size()) << "no register dump in the trace";
    at += 3;
    const bool four =
        Transcript(c.name).find("Support for 4 button joystick detected\n") != std::string::npos &&
        std::find(c.more.begin(), c.more.end(), "1") == c.more.end();
    const std::vector<std::string> sample =
        four ? std::vector<std::string>{"out 0x37a 0x4", "in 0x37a ", "in 0x379 "}
             : std::vector<std::string>{"in 0x379 "};
    std::size_t samples = 0;
    for (;; ++samples) {
        bool matches = at + sample.size() <= trace.size();
        for (std::size_t k = 0; matches && k < sample.size(); ++k)
            matches = trace[at + k].rfind(sample[k], 0) == 0;
        if (!matches)
            break;
        at += sample.size();
    }
    // Every step answered waits for two readings at least, one clock step
    // apart; the slowest clock, DOS's, steps about 18 times a second.
    EXPECT_GE(samples, c.checked ? 18u : 0u);
    const std::vector<std::string> rest(trace.begin() + static_cast<std::ptrdiff_t>(at),
                                        trace.end());
    // The control register as found, and as the latch keeps it; the port
    // whose control register reads a constant 0xc4 shows that instead.
    const bool constant = std::string(c.scenario) == "check-one-button.scn";
    const std::string found_ctrl = constant ? "0xc4" : "0xcc";
    const std::string latched_ctrl = constant ? "0x4" : "0xc";
    EXPECT_EQ(rest, (std::vector<std::string>{"out 0x37a " + found_ctrl, "out 0x378 0x0",
                                              "final 0x378 data=0x0 ctrl=" + latched_ctrl}));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Check, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

// A folder of its own for the runs of one test, their working folder
// while it lasts: dosrun keeps DOS's files in its working folder, by
// their 8.3 names.
class InFolder {
public:
    explicit InFolder(const std::string& name) : path_(TempPath(name))
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directory(path_);
        was_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~InFolder()
    {
        std::filesystem::current_path(was_);
        std::filesystem::remove_all(path_);
    }
    std::string Path(const std::string& name) const
    {
        return path_ + "/" + name;
    }

private:
    std::string path_;
    std::filesystem::path was_;
};

const std::string kRecordName = "CHECK.SCN";

std::string RecordedLine(const std::string& name)
{
    return "The readings are recorded in " + name + ".\n";
}

// A record as the replay takes it.  LPTPAD.COM cannot tell dosrun's
// stepped clock from real time, so its record is given the scenario's
// clock, as a user would to replay it at the same pace.
std::string Replayable(const std::string& record, const std::string& scenario)
{
#ifdef LPTPAD_COM
    const std::string text = ReadFile(scenario);
    const std::size_t clock = text.find("\nclock step ");
    if (clock != std::string::npos)
        return record + text.substr(clock + 1, text.find('\n', clock + 1) - clock);
#else
    (void)scenario;
#endif
    return record;
}

class CheckRecord : public ::testing::TestWithParam<Case> {};

// The case run with the record option, its record written to
// record.scn in folder as the replay takes it.
Traced RecordCase(const Case& c, const InFolder& folder)
{
    const std::string scenario = kScenarios + "/" + c.scenario;
    std::vector<std::string> recording = CheckArgs(c);
    recording.insert(recording.end(), {kRecordWord, kRecordName});
    const Traced run = RunCheck(scenario, recording, {}, false);
    std::ofstream(folder.Path("record.scn"))
        << Replayable(ReadFile(folder.Path(kRecordName)), scenario);
    return run;
}

// Every case recorded, then replayed: the run with the record option
// prints what the run without it does and then where the record is; the
// replay prints and ends as the run did.
TEST_P(CheckRecord, TheReplayOfARecordIsTheRun)
{
    const Case& c = GetParam();
    const InFolder folder("record");
    const Traced run = RecordCase(c, folder);
    EXPECT_EQ(run.run.out, Transcript(c.name) + RecordedLine(kRecordName));
    EXPECT_EQ(Joined(run.run.err), Err(c.name));
    EXPECT_EQ(run.run.exit_code, c.exit_code);

    const std::string record = folder.Path("record.scn");
    const Traced replay = RunCheck(record, CheckArgs(c), {}, false);
    EXPECT_EQ(replay.run.out, Transcript(c.name)) << ReadFile(record);
    EXPECT_EQ(Joined(replay.run.err), Err(c.name));
    EXPECT_EQ(replay.run.exit_code, c.exit_code);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CheckRecord, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

#ifdef LPTPAD_COM
// The other build's record, each way: LPTPAD.COM's record replays on
// lptpad, and lptpad's on LPTPAD.COM.  lptpad's words are --check and
// --buttons, its lines end in LF.
class CheckRecordAcross : public ::testing::TestWithParam<Case> {};

TEST_P(CheckRecordAcross, TheOtherBuildsRecordReplaysAlike)
{
    const Case& c = GetParam();
    const InFolder folder("across");
    const std::string scenario = kScenarios + "/" + c.scenario;
    ASSERT_EQ(RecordCase(c, folder).run.exit_code, c.exit_code);
    const std::string record = folder.Path("record.scn");

    std::vector<std::string> host_args{"--check", "1"};
    for (const std::string& word : c.more)
        host_args.push_back(word == kButtonsWord ? "--buttons" : word);
    // Its advice names lptpad-input, which DOS's does not.
    const ProgramRun host_plain = RunProgram(host_args, {"LPTPAD_SIM=" + scenario});
    const ProgramRun on_host = RunProgram(host_args, {"LPTPAD_SIM=" + record});
    EXPECT_EQ(on_host.out, host_plain.out);
    EXPECT_EQ(on_host.exit_code, c.exit_code);
    std::vector<std::string> host_recording = host_args;
    host_recording.insert(host_recording.end(), {"--record", "host.scn"});
    const ProgramRun host_run = RunProgram(host_recording, {"LPTPAD_SIM=" + scenario});
    EXPECT_EQ(host_run.out, host_plain.out + RecordedLine("host.scn"));
    const Traced from_host = RunCheck(folder.Path("host.scn"), CheckArgs(c), {}, false);
    EXPECT_EQ(from_host.run.out, Transcript(c.name));
    EXPECT_EQ(from_host.run.exit_code, c.exit_code);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CheckRecordAcross, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });
#endif

// A run refused before the check records what the survey and the
// detection read, and its replay is refused alike: a printer, a port
// missing from the table, table words that are no port, and every kind of
// port found in another state, with the extended BIOS data area.
TEST(CheckRecord, ARefusedRunReplaysToTheSameRefusal)
{
    const struct {
        const char* scenario;
        const char* port;
    } cases[] = {
        {"printer.scn", "1"},      {"no-ports.scn", "3"},     {"system-board.scn", "2"},
        {"record-ports.scn", "1"}, {"record-ports.scn", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " " + c.port);
        const InFolder folder("refused");
        const std::string scenario = kScenarios + "/" + c.scenario;
        const Traced plain = RunCheck(scenario, {kCheckWord, c.port}, {}, false);
        EXPECT_EQ(plain.run.exit_code, 1);
        const Traced run =
            RunCheck(scenario, {kCheckWord, c.port, kRecordWord, kRecordName}, {}, false);
        EXPECT_EQ(run.run.out, plain.run.out + RecordedLine(kRecordName));
        EXPECT_EQ(run.run.err, plain.run.err);
        EXPECT_EQ(run.run.exit_code, 1);
        const Traced replay = RunCheck(folder.Path(kRecordName), {kCheckWord, c.port}, {}, false);
        EXPECT_EQ(replay.run.out, plain.run.out) << ReadFile(folder.Path(kRecordName));
        EXPECT_EQ(replay.run.err, plain.run.err);
        EXPECT_EQ(replay.run.exit_code, 1);
    }
}

// A step with more changes than a step keeps ends the record there, said
// in the record and after the summary; the check goes on as without the
// record, and what was recorded still replays.
TEST(CheckRecord, ARecordEndsAtAStepWithTooManyChanges)
{
    const InFolder folder("chatter");
    const std::string scenario = kScenarios + "/check-chatter.scn";
    const std::vector<std::string> args{kCheckWord, "1", kButtonsWord, "1"};
    const Traced plain = RunCheck(scenario, args, {}, false);
    std::vector<std::string> recording = args;
    recording.insert(recording.end(), {kRecordWord, kRecordName});
    const Traced run = RunCheck(scenario, recording, {}, false);
    EXPECT_EQ(run.run.out, plain.run.out + "The record in " + kRecordName +
                               " ends at the step for UP: it had more changes than a step "
                               "keeps (1024).\n");
    EXPECT_EQ(run.run.exit_code, plain.run.exit_code);
    const std::string record = ReadFile(folder.Path(kRecordName));
    EXPECT_NE(record.find("\n# The record ends here: the step for UP had more changes than a "
                          "step keeps (1024)."),
              std::string::npos)
        << record;
    std::size_t changes = 0;
    for (std::size_t at = 0; (at = record.find("\nat ", at)) != std::string::npos; ++at)
        ++changes;
    EXPECT_EQ(changes, 1024u);
    const Traced replay = RunCheck(folder.Path(kRecordName), args, {}, false);
    EXPECT_EQ(replay.run.err, "");
    const std::string head = FourButtonHead();
    EXPECT_EQ(replay.run.out.substr(0, head.size()), head);
}

#ifdef LPTPAD_COM
// A name DOS takes for one of its devices is no file: LPT1 would print on
// the port under test.  One line, before any port is touched.
TEST(CheckRecord, ADosDeviceIsRefused)
{
    const InFolder folder("devices");
    for (const char* name : {"LPT1", "lpt2.txt", "C:\\CON", "SUB\\NUL.SCN", "com4.", "AUX"}) {
        SCOPED_TRACE(name);
        const Traced t =
            RunCheck(kScenarios + "/check-right.scn", {kCheckWord, "1", kRecordWord, name});
        EXPECT_EQ(t.run.out, "");
        EXPECT_EQ(Joined(t.run.err), std::string("lptpad: record file ") + name +
                                         " is a DOS device; name a file for the record\n");
        EXPECT_EQ(t.run.exit_code, 1);
        for (const std::string& line : Lines(t.trace))
            EXPECT_EQ(line.rfind("final ", 0), 0u) << "an access: " << line;
    }
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

// A disk that fills while the record is written: the check goes on to its
// summary, and then the failure is said, with no line that calls the
// record written, and the exit code is 1.
TEST(CheckRecord, AFullDiskIsSaidAfterTheSummary)
{
    const InFolder folder("full");
    const Case& right = kCases[0];
    const Traced t =
        RunCheck(kScenarios + "/" + right.scenario, {kCheckWord, "1", kRecordWord, kRecordName},
                 {"DOSRUN_DISK_FREE=200"});
    EXPECT_EQ(t.run.out, Transcript(right.name));
    EXPECT_EQ(Joined(t.run.err),
              "lptpad: cannot write record file " + kRecordName + ": disk full\n");
    EXPECT_EQ(t.run.exit_code, 1);
    EXPECT_EQ(ReadFile(folder.Path(kRecordName)).size(), 200u);
}
#else
// The record is a regular file or a new one, and not the scenario: the
// refusal is one line before any port is touched, and a file refused
// keeps what it held.
TEST(CheckRecord, NoneButARegularFileOrANewOneIsWritten)
{
    const InFolder folder("files");
    const std::string scenario = folder.Path("machine.scn");
    std::filesystem::copy_file(kScenarios + "/check-right.scn", scenario);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_directory("folder");
    const std::string not_regular =
        "' is not a regular file; name a regular file, or a new one, for the record\n";
    const struct {
        std::string path;
        std::string err;
    } cases[] = {
        {"fifo", "lptpad: record file 'fifo" + not_regular},
        {"/dev/null", "lptpad: record file '/dev/null" + not_regular},
        {"folder", "lptpad: record file 'folder" + not_regular},
        {scenario, "lptpad: record file '" + scenario +
                       "' is the scenario file; name another file for the record\n"},
        {"missing/check.scn",
         "lptpad: cannot open record file 'missing/check.scn': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Traced t = RunCheck(scenario, {kCheckWord, "1", kRecordWord, c.path});
        EXPECT_EQ(t.run.out, "");
        EXPECT_EQ(t.run.err, c.err);
        EXPECT_EQ(t.run.exit_code, 1);
        for (const std::string& line : Lines(t.trace))
            EXPECT_EQ(line.rfind("final ", 0), 0u) << "an access: " << line;
    }
    EXPECT_EQ(ReadFile(scenario), ReadFile(kScenarios + "/check-right.scn"));
}

void LimitFileSize()
{
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256, 256};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A record that cannot be written whole: the check goes on to its summary,
// then the failure is one line, none calls the record written, and the
// exit code is 1.  Standard output
// goes to a pipe, which the limit on a file's size does not reach.
TEST(CheckRecord, AFailedWriteIsSaidAfterTheSummary)
{
    const InFolder folder("failed");
    const Case& right = kCases[0];
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const std::string err_path = folder.Path("err");
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = SpawnProgram(BuiltProgram(), {kCheckWord, "1", kRecordWord, kRecordName},
                                   {"LPTPAD_SIM=" + kScenarios + "/" + right.scenario}, in, out[1],
                                   err, LimitFileSize);
    close(out[1]);
    close(err);
    close(in);
    ProgramRun run;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        run.out.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    WaitProgram(pid, &run);
    EXPECT_EQ(run.out, Transcript(right.name));
    EXPECT_EQ(ReadFile(err_path),
              "lptpad: cannot write record file '" + kRecordName + "': File too large\n");
    EXPECT_EQ(run.exit_code, 1);
}
#endif

// The figure in milliseconds that the line starting with `head` gives
// after `word`, 0 for "no bounce"; -1 when there is no such line.
double FigureOf(const std::string& out, const std::string& head, const std::string& word)
{
    for (const std::string& line : Lines(out)) {
        if (line.rfind(head, 0) != 0)
            continue;
        if (line.find(word + "no bounce") != std::string::npos)
            return 0;
        const std::size_t at = line.find(word);
        if (at == std::string::npos)
            continue;
        return std::stod(line.substr(at + word.size()));
    }
    return -1;
}

struct Figure {
    std::string head; // the line's start
    std::string word; // what stands before the figure
    double script_ms;
};

// A timing scenario: the figures its script gives, the lines that must be
// there whatever the clock, and the openings too short to count.
struct TimingScript {
    const char* scenario;
    std::vector<Figure> figures;
    std::vector<std::string> lines;
};

const std::string kOkWord = "ok, ";
const std::string kBounced = "ok, bounced ";

const TimingScript kTimingScripts[] = {
    {"check-timing.scn",
     {
         {Asked(kUp), kOkWord, 0},
         {Asked(kDown), kBounced, 1},
         {Asked(kDown) + "bounced ", "bounced ", 1}, // when let go
         {Asked(kLeft), kBounced, 4},
         {Asked(kLeft) + "bounced ", "bounced ", 4},
         {Asked(kRight), kBounced, 12},
         {Asked(kRight) + "bounced ", "bounced ", 12},
         {Asked(kFire1), kOkWord, 0},
         {Asked(kFire1) + "dropped", "dropped out for ", 0.5},
         {"Longest opening in a drop-out ", "Longest opening in a drop-out ", 0.5},
     },
     {}},
    {"check-timing-faults.scn",
     {
         {Asked(kUp), kOkWord, 0},
         {Asked(kDown), kOkWord, 0},
         {Asked(kDown) + "bounced ", "bounced ", 3.3},
         {Asked(kLeft), kOkWord, 0},
         {Asked(kLeft) + "pin 11", "moved too, for ", 2},
         {Asked(kRight), kBounced, 4.98},
         {Asked(kFire1), kBounced, 65},
     },
     {Asked(kUp) + "let go before Let go"}},
};

// The window the advice must give for the longest bounce it printed: the
// smallest whole number of milliseconds at or above it plus 0.3 ms, not
// below lptpad-input's default of 5, and none from 49.7 ms on.
std::string WindowFor(double longest_ms)
{
    if (longest_ms >= 49.7 - 1e-9)
        return "longer than any debounce window (50 ms): clean or replace that switch.";
    const int ms = std::max(5, static_cast<int>(std::ceil(longest_ms + 0.3 - 1e-9)));
    return ms == 5 ? kDefaultCovers : Window(ms);
}

// What a run of a timing scenario got wrong against its script, each
// figure allowed within_ms: one line per fault, empty when all is as
// scripted.  UP's opening of 0.05 ms while held in check-timing.scn is no
// drop-out when the figures are held to a tenth; to two, it may be seen
// as one of a sampling period or two.
std::string TimingFaults(const TimingScript& script, const Traced& t, double within_ms)
{
    std::string faults;
    if (t.run.exit_code != 0)
        faults += "exit code " + std::to_string(t.run.exit_code) + "\n";
    double longest = 0;
    for (const Figure& f : script.figures) {
        const double got = FigureOf(t.run.out, f.head, f.word);
        if (got < 0 || std::fabs(got - f.script_ms) > within_ms + 1e-9)
            faults +=
                f.head + ": " + std::to_string(got) + " for " + std::to_string(f.script_ms) + "\n";
        if (f.word.find("bounce") != std::string::npos || f.word == kOkWord)
            longest = std::max(longest, got);
    }
    for (const std::string& line : script.lines) {
        if (std::find(Lines(t.run.out).begin(), Lines(t.run.out).end(), line) ==
            Lines(t.run.out).end())
            faults += "no line \"" + line + "\"\n";
    }
    const std::string window = WindowFor(longest);
    if (t.run.out.find("  " + window + "\n") == std::string::npos &&
        t.run.out.find(": " + window + "\n") == std::string::npos)
        faults += "no \"" + window + "\" for " + std::to_string(longest) + " ms\n";
    const double up_drop = FigureOf(t.run.out, Asked(kUp) + "dropped", "dropped out for ");
    if (up_drop >= 0 && (within_ms <= 0.1 || std::fabs(up_drop - 0.05) > within_ms + 1e-9))
        faults +=
            "UP's opening of 0.05 ms named as a drop-out of " + std::to_string(up_drop) + " ms\n";
    return faults;
}

void PrintTo(const TimingScript& script, std::ostream* out)
{
    *out << script.scenario;
}

class CheckTiming : public ::testing::TestWithParam<TimingScript> {};

// Runs `machine` on real time until its figures are the script's within
// two sampling periods, 0.2 ms.  A machine shared with other work may keep
// the program off the processor for longer than that at any moment, which
// no sampling can help, so one run in three is enough.
std::string RealTimeFaults(const TimingScript& script, const std::string& machine,
                           const std::vector<std::string>& args)
{
    std::string faults;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Traced t = RunCheck(machine, args, {}, false);
        faults = TimingFaults(script, t, 0.2);
        if (faults.empty())
            break;
        std::printf("real time, run %d:\n%s", attempt + 1, faults.c_str());
    }
    return faults;
}

// `text` without its "clock step" line, if it has one (LPTPAD.COM's
// records have none), written to `path`: the same machine on real time.
std::string OnRealTime(std::string text, const std::string& path)
{
    const std::size_t at = text.find("\nclock step ");
    if (at != std::string::npos)
        text.erase(at + 1, text.find('\n', at + 1) - at);
    std::ofstream(path) << text;
    return path;
}

// Under the sanitizers a pass of the sampling loop, and on the DOS build
// the emulator's pass of LPTPAD.COM, can take longer than 0.1 ms on a
// loaded machine, and on real time that, not the program, sets how often
// it samples: the figures on real time are the ordinary builds' to show.
#if defined(LPTPAD_SANITIZED)
constexpr bool kRealTimeSamples = false;
#else
constexpr bool kRealTimeSamples = true;
#endif

const std::vector<std::string> kTimingArgs{kCheckWord, "1", kButtonsWord, "1"};

// Each timing scenario's figures against its script: on the stepped clock
// within a tenth of a millisecond, the figures' own resolution; on real
// time within two sampling periods.
TEST_P(CheckTiming, TheFiguresAreTheScriptsOnTheSteppedClockAndOnRealTime)
{
    const TimingScript& script = GetParam();
    const std::string path = kScenarios + "/" + script.scenario;
    const Traced stepped_run = RunCheck(path, kTimingArgs, {}, false);
    EXPECT_EQ(TimingFaults(script, stepped_run, 0.1), "") << stepped_run.run.out;
    if (!kRealTimeSamples)
        return;
    const std::string scenario = ReadFile(path);
    ASSERT_NE(scenario.find("\nclock step "), std::string::npos);
    const std::string real_time = OnRealTime(scenario, TempPath("timing-real.scn"));
    EXPECT_EQ(RealTimeFaults(script, real_time, kTimingArgs), "")
        << "three runs on real time off the script";
    unlink(real_time.c_str());
}

// The record of the stepped run, replayed on real time, gives the script's
// figures as the scenario does.
TEST_P(CheckTiming, ARecordOfTheRunGivesTheScriptsFiguresOnRealTime)
{
    const TimingScript& script = GetParam();
    const InFolder folder("timing");
    std::vector<std::string> recording = kTimingArgs;
    recording.insert(recording.end(), {kRecordWord, kRecordName});
    const Traced stepped_run = RunCheck(kScenarios + "/" + script.scenario, recording, {}, false);
    EXPECT_EQ(TimingFaults(script, stepped_run, 0.1), "") << stepped_run.run.out;
    if (!kRealTimeSamples)
        return;
    const std::string record =
        OnRealTime(ReadFile(folder.Path(kRecordName)), folder.Path("real-time-record.scn"));
    EXPECT_EQ(RealTimeFaults(script, record, kTimingArgs), "")
        << "three runs on real time off the script";
}

INSTANTIATE_TEST_SUITE_P(Scripts, CheckTiming, ::testing::ValuesIn(kTimingScripts),
                         [](const ::testing::TestParamInfo<TimingScript>& param) {
                             std::string name = param.param.scenario;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

#ifdef LPTPAD_COM
// The BIOS count goes back to 0 at midnight: a check that runs across it
// still waits and answers as at any other time of day.
TEST(CheckClock, ARunAcrossMidnightAnswersAsAnyOther)
{
    const Case& right = kCases[0];
    const Traced t =
        RunCheck(kScenarios + "/" + right.scenario, {kCheckWord, "1"}, {"DOSRUN_TIME=23:59:57"});
    EXPECT_EQ(t.run.out, Transcript(right.name));
    EXPECT_EQ(t.run.exit_code, 0);
}
#endif

// The check's word with anything but one port number, 1 to 4, and at most
// the button option with 1 or 4 after it: one line on standard error, exit
// code 1, before any port is touched.
TEST(CheckCommandLine, AnythingButOnePortNumberIsAUsageError)
{
    const std::vector<std::string> cases[] = {
        {},
        {"0"},
        {"5"},
        {"12"},
        {"a"},
        {"1", "2"},
        {"1", kButtonsWord},
        {"1", kButtonsWord, "2"},
        {"1", kButtonsWord, "14"},
        {"1", kButtonsWord, "4", "1"},
        {"1", "1", kButtonsWord},
        {kButtonsWord, "1", "1"},
        {"1", kButtonsWord + "x", "1"},
        {"1", kButtonsWord, "1", kButtonsWord, "1"},
        {"1", kRecordWord},
        {"1", kRecordWord, ""},
        {"1", kRecordWord, "a.scn", kRecordWord, "b.scn"},
        {"1", kRecordWord, "a.scn", kButtonsWord},
        {kRecordWord, "a.scn", "1"},
    };
    for (const std::vector<std::string>& rest : cases) {
        std::vector<std::string> args{kCheckWord};
        args.insert(args.end(), rest.begin(), rest.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        const Traced t = RunCheck(kScenarios + "/check-right.scn", args);
        EXPECT_EQ(t.run.out, "");
        EXPECT_EQ(Joined(t.run.err), std::string("lptpad: ") + kCheckWord +
                                         " needs one port number, 1 to 4, and after it at most " +
                                         kButtonsWord + " 1 or 4 and " + kRecordWord +
                                         " FILE, as in " + kForm + " 1\n");
        EXPECT_EQ(t.run.exit_code, 1);
        for (const std::string& line : Lines(t.trace))
            EXPECT_EQ(line.rfind("final ", 0), 0u) << "an access: " << line;
    }
}

// A refused port stops there with the diagnostics, as the ordinary run
// does; a port number that the check form has in range but that is not in
// the table, too.  Any other first argument keeps the rule of the first
// character, among them the check's word with more to it.
TEST(CheckCommandLine, RefusalsAndOtherArgumentsAsInTheOrdinaryRun)
{
    const struct {
        const char* scenario;
        std::vector<std::string> args;
        std::vector<std::string> ordinary;
    } cases[] = {
        {"printer.scn", {kCheckWord, "1"}, {"1"}},
        {"no-ports.scn", {kCheckWord, "3"}, {"3"}},
        {"printer.scn", {std::string(kCheckWord) + "1"}, {std::string(1, kCheckWord[0])}},
        {"printer.scn", {std::string(kCheckWord) + "x", "1"}, {std::string(1, kCheckWord[0])}},
        {"printer.scn", {"1", kCheckWord}, {"1"}},
        {"printer.scn", {kCheckWord, "1", kButtonsWord, "1"}, {"1"}},
#ifdef LPTPAD_COM
        {"printer.scn", {"/c", "1"}, {"1"}},
        {"printer.scn", {"/c", "1", "/b", "4"}, {"1"}},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const std::string scenario = kScenarios + "/" + c.scenario;
        const Traced check = RunCheck(scenario, c.args);
        const Traced ordinary = RunCheck(scenario, c.ordinary);
        EXPECT_EQ(ordinary.run.exit_code, 1);
        EXPECT_EQ(check.run.out, ordinary.run.out);
        EXPECT_EQ(check.run.err, ordinary.run.err);
        EXPECT_EQ(check.run.exit_code, 1);
        EXPECT_EQ(check.trace, ordinary.trace);
    }
}

// The check waits for the user, so each prompt must reach a pipe while
// the program runs, not at its exit.
TEST(CheckOutput, APromptReachesAPipeAtOnce)
{
    const std::string scenario = TempPath("still.scn");
    std::ofstream(scenario) << "lpt 1 0x378\nport 0x378 bidirectional\njoystick 0x378\nkey 60s\n";
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
#ifdef LPTPAD_COM
    const pid_t pid = SpawnProgram(DOSRUN_PROGRAM, {LPTPAD_COM, kCheckWord, "1"},
                                   {"LPTPAD_SIM=" + scenario}, in, out[1]);
#else
    const pid_t pid = StartProgram({kCheckWord, "1"}, {"LPTPAD_SIM=" + scenario}, in, out[1]);
#endif
    close(in);
    close(out[1]);
    std::string got;
    const std::string prompt = kPrompt[kUp];
    char buf[4096];
    while (got.find(prompt) == std::string::npos) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program had ended";
    EXPECT_NE(got.find(prompt), std::string::npos) << got;
    kill(pid, SIGKILL);
    ProgramRun run;
    WaitProgram(pid, &run);
    close(out[0]);
    unlink(scenario.c_str());
}

#ifndef LPTPAD_COM
// The demo's stick goes round by itself: before anything else the check
// says so and names the scenario that answers the prompts, which is where
// it says.  A key (standard input at its end) stops it at once.
TEST(CheckOutput, TheDemoSaysFirstThatItsStickDoesNotAnswer)
{
    const ProgramRun run = RunProgram({kCheckWord, "1"}, {"LPTPAD_SIM=demo"});
    const std::string note =
        "The demo's stick moves by itself and does not answer the prompts.  One that\n"
        "does: LPTPAD_SIM=tests/program/scenarios/check-swapped.scn in the source\n"
        "tree, or /usr/share/doc/lptpad/examples/check-swapped.scn as installed.\n";
    EXPECT_EQ(run.out.substr(0, note.size()), note);
    // Like every line of the check, it fits the screen.
    for (const std::string& line : Lines(run.out))
        EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(run.out.substr(note.size(), 7), "lptpad ");
    EXPECT_NE(run.out.find("\nWiring check: 0 of 8 lines right; stopped by a key.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(std::ifstream(kScenarios + "/check-swapped.scn").good());
    // Only the check has the note: the live test's output is as it was.
    const ProgramRun live = RunProgram({"1"}, {"LPTPAD_SIM=demo"});
    EXPECT_EQ(live.out.find("demo"), std::string::npos);
}

// While it waits for the user the check gives the processor away between
// its samples, so seconds of waiting cost well under a core in CPU time.
// It samples at least every 0.1 ms, about 14,000 wake-ups a second: on the
// shared virtual machine it was built on that is a third of a core (0.69 s
// in 2.0 s), where a wake-up costs tens of microseconds; half a core is
// the bound.  (DOS runs nothing else, and the check there never rests.)
TEST(CheckOutput, WaitingForTheUserTakesLittleProcessorTime)
{
    // The scenario's stick and key on real time: its stepped clock would
    // take no time at all.
    const std::string stepped = ReadFile(kScenarios + "/check-key.scn");
    const std::size_t clock = stepped.find("clock step");
    ASSERT_NE(clock, std::string::npos);
    const std::string real_time = TempPath("key-real.scn");
    std::ofstream(real_time) << stepped.substr(0, clock)
                             << stepped.substr(stepped.find('\n', clock) + 1);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = StartProgram({kCheckWord, "1"}, {"LPTPAD_SIM=" + real_time}, in, out);
    close(in);
    close(out);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the scenario's key ends the check";
    EXPECT_GE(wall.count(), 2.0) << "the key comes 2 s after start";
    EXPECT_LT(cpu, wall.count() / 2) << cpu << " s of CPU in " << wall.count() << " s";
    unlink(real_time.c_str());
}
#endif

} // namespace
