// The DOS runtime's plain logic, compiled for the host: the formatter,
// the command-tail splitting, the text stream, the exit-routine list and
// the microsecond clock's arithmetic.
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/command_tail.h"
#include "platform/dos/format.h"
#include "platform/dos/micro_clock.h"
#include "platform/dos/text_stream.h"
#include "runtime/exit_routines.h"

namespace {

struct Formatted {
    std::string text;
    int count;
};

void AppendChar(char c, void* context)
{
    static_cast<std::string*>(context)->push_back(c);
}

Formatted Format(const char* format, ...)
{
    Formatted out{};
    std::va_list ap;
    va_start(ap, format);
    out.count = FormatTo(AppendChar, &out.text, format, ap);
    va_end(ap);
    return out;
}

TEST(DosFormat, ConversionsAsTheProgramUsesThem)
{
    const struct {
        Formatted got;
        std::string want;
    } cases[] = {
        {Format("%d", 0), "0"},
        {Format("%d", 49), "49"},
        {Format("%d", -48), "-48"},
        {Format("%d", INT_MAX), "2147483647"},
        {Format("%d", INT_MIN), "-2147483648"},
        {Format("%x", 0u), "0"},
        {Format("%x", 0x37au), "37a"},
        {Format("%x", 0xdeadbeefu), "deadbeef"},
        {Format("%s|%s", "LPT", ""), "LPT|"},
        {Format("%c%c", 'U', 'P'), "UP"},
        {Format("100%%"), "100%"},
        {Format("DataRegAddr   = 0x%x (0x%x)\n", 0x378u, 0xffu), "DataRegAddr   = 0x378 (0xff)\n"},
        {Format("UP %d DOWN %d FIRE %d\r", 1, 0, 1), "UP 1 DOWN 0 FIRE 1\r"},
        // A width pads to at least that many characters, no more.
        {Format("after 0x%02x", 0x0au), "after 0x0a"},
        {Format("0x%02x 0x%02x", 0x4u, 0xc4u), "0x04 0xc4"},
        {Format("%02x", 0x37au), "37a"},
        {Format("%4x|%4d|%04d", 0xau, -5, -5), "   a|  -5|-005"},
        {Format("%010d", INT_MIN), "-2147483648"},
        {Format("at %uus", 4000000000u), "at 4000000000us"},
        {Format("%5u|%02u", 7u, 7u), "    7|07"},
        // Conversions the program never uses pass through untouched.
        {Format("%ld %lu"), "%ld %lu"},
        {Format("50%"), "50%"},
        {Format("50%02"), "50%02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(c.got.text, c.want);
        EXPECT_EQ(c.got.count, static_cast<int>(c.want.size()));
    }
}

std::vector<std::string> Split(const std::string& text, int length_byte)
{
    std::vector<std::uint8_t> tail;
    tail.push_back(static_cast<std::uint8_t>(length_byte));
    tail.insert(tail.end(), text.begin(), text.end());
    tail.resize(1 + kCommandTailMaxLength + 1, '\r');
    CommandLine line;
    const int argc = SplitCommandTail(tail.data(), "LPTPAD", line);
    EXPECT_EQ(argc, line.argc);
    EXPECT_EQ(line.argv[argc], nullptr);
    return std::vector<std::string>(line.argv, line.argv + argc);
}

TEST(DosCommandTail, SplitsOnBlanksAndTabsWithinTheTail)
{
    using Args = std::vector<std::string>;
    const std::string longest(kCommandTailMaxLength, 'x');
    const struct {
        std::string text;
        int length_byte;
        Args want;
    } cases[] = {
        {"\r", 0, {"LPTPAD"}},
        {" 1\r", 2, {"LPTPAD", "1"}},
        {"  12 \t 3\t\r", 10, {"LPTPAD", "12", "3"}},
        {"\t \t\r", 3, {"LPTPAD"}},
        // The length byte ends the text even without a carriage return ...
        {" 1 2 3", 4, {"LPTPAD", "1", "2"}},
        // ... and a carriage return ends it before the length byte does.
        {" 1\r 2", 5, {"LPTPAD", "1"}},
        // A length beyond what the prefix can hold is cut to the maximum.
        {longest, 255, {"LPTPAD", longest}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Split(c.text, c.length_byte), c.want);
    }
}

TEST(DosCommandTail, ProgramNameIsCutToEightCharacters)
{
    const std::uint8_t tail[] = {0, '\r'};
    CommandLine line;
    SplitCommandTail(tail, "LPTPADTEST", line);
    EXPECT_STREQ(line.argv[0], "LPTPADTE");
}

TEST(DosCommandTail, MostArgumentsTheTailCanHold)
{
    std::string text;
    for (int i = 0; i < (kCommandTailMaxLength + 1) / 2; ++i)
        text += i == 0 ? "a" : " a";
    ASSERT_EQ(text.size(), static_cast<std::size_t>(kCommandTailMaxLength));
    const auto args = Split(text, kCommandTailMaxLength);
    EXPECT_EQ(static_cast<int>(args.size()), kMaxArguments);
    EXPECT_EQ(args.back(), "a");
}

std::vector<std::string> g_writes;

void RecordWrite(const char* data, std::uint16_t length)
{
    g_writes.emplace_back(data, length);
}

// Each print is a string put through the stream and then ended as a
// formatted print ends; the stream is flushed at the end, as at exit.
std::vector<std::string> WritesFor(bool character_device, const std::vector<std::string>& prints,
                                   std::vector<std::string>* before_exit = nullptr)
{
    g_writes.clear();
    TextStream stream;
    TextStreamOpen(stream, RecordWrite, character_device);
    for (const auto& text : prints) {
        for (const char c : text)
            TextStreamPut(stream, c);
        TextStreamEndPrint(stream);
    }
    if (before_exit != nullptr)
        *before_exit = g_writes;
    TextStreamFlush(stream);
    return g_writes;
}

TEST(DosTextStream, LineEndsAndWhenEachPrintIsWrittenOut)
{
    using Writes = std::vector<std::string>;
    const struct {
        const char* name;
        bool character_device;
        Writes prints;
        Writes want_before_exit;
        Writes want;
    } cases[] = {
        {"console shows each print at once, status line included",
         true,
         {"Support\n", "UP 0 FIRE 1\r", "UP 1 FIRE 0\r", "\n"},
         {"Support\r\n", "UP 0 FIRE 1\r", "UP 1 FIRE 0\r", "\r\n"},
         {"Support\r\n", "UP 0 FIRE 1\r", "UP 1 FIRE 0\r", "\r\n"}},
        {"file gets everything at exit in one write",
         false,
         {"a\n", "\n\n", "b\r", "\n"},
         {},
         {"a\r\n\r\n\r\nb\r\r\n"}},
        {"nothing printed, nothing written", false, {}, {}, {}},
        {"an empty print writes nothing to a console", true, {""}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Writes before_exit;
        EXPECT_EQ(WritesFor(c.character_device, c.prints, &before_exit), c.want);
        EXPECT_EQ(before_exit, c.want_before_exit);
    }
}

TEST(DosTextStream, FileOutputIsWrittenInFullBuffers)
{
    // A line end whose "\r" fills the buffer sends its "\n" with the next
    // write; the bytes stay in order.
    const std::string first(kTextBufferSize - 1, 'x');
    const std::string second(kTextBufferSize, 'y');
    std::vector<std::string> before_exit;
    const auto writes = WritesFor(false, {first + "\n" + second}, &before_exit);
    ASSERT_EQ(before_exit.size(), 2u);
    EXPECT_EQ(before_exit[0], first + "\r");
    EXPECT_EQ(before_exit[1], "\n" + second.substr(0, kTextBufferSize - 1));
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[2], "y");
}

TEST(DosTextStream, CharacterDeviceIsBitSevenOfTheDeviceInformation)
{
    const struct {
        std::uint16_t info;
        bool want;
    } cases[] = {
        {0x80d3, true},  // CON: standard input and output, no key waiting
        {0x80c4, true},  // NUL
        {0x0080, true},  // bit 7 alone
        {0x0002, false}, // a file on drive C
        {0x0040, false}, // a file not yet written to
        {0xff7f, false}, // every bit but 7
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        EXPECT_EQ(IsCharacterDevice(c.info), c.want);
    }
}

std::string g_exit_log;
ExitRoutines g_list;

void LogA()
{
    g_exit_log += 'A';
}
void LogB()
{
    g_exit_log += 'B';
}
void LogC()
{
    g_exit_log += 'C';
}
// Registers another routine while the list runs, as atexit allows.
void RegisterCFromExit()
{
    g_exit_log += 'R';
    AddExitRoutine(g_list, LogC);
}

TEST(DosExitRoutines, RunLastRegisteredFirstAndEachOnce)
{
    g_list = ExitRoutines{};
    g_exit_log.clear();
    EXPECT_EQ(AddExitRoutine(g_list, LogA), 0);
    EXPECT_EQ(AddExitRoutine(g_list, RegisterCFromExit), 0);
    EXPECT_EQ(AddExitRoutine(g_list, LogB), 0);
    RunExitRoutines(g_list);
    EXPECT_EQ(g_exit_log, "BRCA");
    RunExitRoutines(g_list);
    EXPECT_EQ(g_exit_log, "BRCA");
}

TEST(DosExitRoutines, FullListRefusesAndKeepsTheOthers)
{
    g_list = ExitRoutines{};
    g_exit_log.clear();
    for (int i = 0; i < kMaxExitRoutines; ++i)
        ASSERT_EQ(AddExitRoutine(g_list, LogA), 0);
    EXPECT_EQ(AddExitRoutine(g_list, LogB), -1);
    RunExitRoutines(g_list);
    EXPECT_EQ(g_exit_log, std::string(kMaxExitRoutines, 'A'));
}

// What a board in mode 3 latches at `periods` of the timer since midnight,
// with the BIOS count read before and after as given (the count that
// belongs to `periods` when both are -1).
TimerReading Mode3(std::uint64_t periods, std::int64_t before = -1, std::int64_t after = -1)
{
    const auto ticks = static_cast<std::uint32_t>(periods / kTimerPeriodsPerTick % kTicksPerDay);
    const auto into = static_cast<std::uint32_t>(periods % kTimerPeriodsPerTick);
    const std::uint32_t half = kTimerPeriodsPerTick / 2;
    TimerReading r{};
    r.status = static_cast<std::uint8_t>(0x36 | (into < half ? kTimerStatusOut : 0));
    r.count = static_cast<std::uint16_t>(kTimerPeriodsPerTick - 2 * (into % half));
    r.ticks_before = before < 0 ? ticks : static_cast<std::uint32_t>(before);
    r.ticks_after = after < 0 ? ticks : static_cast<std::uint32_t>(after);
    return r;
}

// Microseconds between two period counts, as the clock's 32 bits hold them.
std::uint32_t ExactUs(std::uint64_t from, std::uint64_t to)
{
    return static_cast<std::uint32_t>((to - from) * 1000000 / 1193182);
}

// Within the rounding of one reading, and 10 us a day of the rate's.
void ExpectNear(std::uint32_t got, std::uint32_t want, const std::string& what, int within = 2)
{
    const auto error = static_cast<std::int32_t>(got - want);
    EXPECT_LE(error < 0 ? -error : error, within) << what << ": " << got << " for " << want;
}

TEST(DosMicroClock, CountsInEitherHalfOfATickAndInModeTwo)
{
    EXPECT_EQ(TimerPeriodsIntoTick(0xb6, 0), 0);          // OUT high, just reloaded
    EXPECT_EQ(TimerPeriodsIntoTick(0xb6, 2), 32767);      // end of the first half
    EXPECT_EQ(TimerPeriodsIntoTick(0x36, 0), 32768);      // OUT low, reloaded again
    EXPECT_EQ(TimerPeriodsIntoTick(0x36, 0x8000), 49152); // half way down the second half
    EXPECT_EQ(TimerPeriodsIntoTick(0x36, 2), 65535);
    EXPECT_EQ(TimerPeriodsIntoTick(0x34, 0x8000), 32768); // mode 2 counts by one, once
    EXPECT_EQ(TimerPeriodsIntoTick(0xb4, 1), 65535);
    EXPECT_EQ(TimerPeriodsIntoTick(0x3c, 0x4000), 49152); // mode bits 110 are mode 2
}

TEST(DosMicroClock, FollowsTheTimerAcrossTicksMidnightAndLongGaps)
{
    const std::uint64_t day = static_cast<std::uint64_t>(kTicksPerDay) * kTimerPeriodsPerTick;
    const std::uint64_t starts[] = {12345, day - 3 * kTimerPeriodsPerTick + 777};
    for (const std::uint64_t start : starts) {
        MicroClock clock{};
        const std::uint32_t first = MicroClockRead(&clock, Mode3(start));
        ExpectNear(first, ExactUs(start / kTimerPeriodsPerTick * kTimerPeriodsPerTick, start),
                   "first");
        for (std::uint64_t p = start; p < start + 8 * kTimerPeriodsPerTick; p += 997)
            ExpectNear(MicroClockRead(&clock, Mode3(p % day)) - first, ExactUs(start, p),
                       "at " + std::to_string(p - start));
    }
    // Gaps of many ticks, up to past the 32 bits' wrap (about 71 minutes)
    // and almost half a day: the figure is the gap's, modulo 2^32.
    const std::uint64_t gaps[] = {1, 20000, 78196, 100001, kTicksPerDay / 2 - 2};
    for (const std::uint64_t ticks : gaps) {
        MicroClock clock{};
        const std::uint64_t from = 5 * kTimerPeriodsPerTick + 100;
        const std::uint64_t to = from + ticks * kTimerPeriodsPerTick + 30000;
        const std::uint32_t first = MicroClockRead(&clock, Mode3(from));
        ExpectNear(MicroClockRead(&clock, Mode3(to % day)) - first, ExactUs(from, to),
                   "after " + std::to_string(ticks) + " ticks", ticks < 100000 ? 2 : 10);
    }
}

TEST(DosMicroClock, ATickCountedDuringTheReadingGoesWithItsHalf)
{
    const std::uint64_t n = 40;
    MicroClock clock{};
    const std::uint64_t start = n * kTimerPeriodsPerTick - 2000;
    const std::uint32_t first = MicroClockRead(&clock, Mode3(start));
    // Latched just before OUT rose: the tick is the earlier count's.
    const std::uint64_t late = n * kTimerPeriodsPerTick - 10;
    ExpectNear(MicroClockRead(&clock, Mode3(late, n - 1, n)) - first, ExactUs(start, late), "late");
    // Latched just after: the later count's.
    const std::uint64_t early = n * kTimerPeriodsPerTick + 10;
    ExpectNear(MicroClockRead(&clock, Mode3(early, n - 1, n)) - first, ExactUs(start, early),
               "early");
}

TEST(DosMicroClock, ATickWhoseInterruptIsPendingIsNoJumpBack)
{
    const std::uint64_t n = 7;
    MicroClock clock{};
    const std::uint64_t start = n * kTimerPeriodsPerTick - 500;
    const std::uint32_t first = MicroClockRead(&clock, Mode3(start));
    // OUT has risen, but the BIOS count still says the tick before, twice.
    for (const std::uint64_t p : {n * kTimerPeriodsPerTick + 40, n * kTimerPeriodsPerTick + 900})
        ExpectNear(MicroClockRead(&clock, Mode3(p, n - 1, n - 1)) - first, ExactUs(start, p),
                   "pending at " + std::to_string(p % kTimerPeriodsPerTick));
    // Served at last: no second step for the same tick.
    const std::uint64_t served = n * kTimerPeriodsPerTick + 1500;
    ExpectNear(MicroClockRead(&clock, Mode3(served)) - first, ExactUs(start, served), "served");
    const std::uint64_t next = (n + 1) * kTimerPeriodsPerTick + 5;
    ExpectNear(MicroClockRead(&clock, Mode3(next)) - first, ExactUs(start, next), "next tick");
}

// An emulator may count a tick a little before OUT rises, or serve it a
// little after: readings close together follow the timer all the same,
// with no tick added or lost.
TEST(DosMicroClock, ACountALittleEarlyOrLateNearTheEdgeChangesNothing)
{
    const std::uint64_t n = 300;
    const std::uint64_t edge = n * kTimerPeriodsPerTick;
    struct Read {
        std::int64_t at; // periods from the edge
        std::int64_t bios;
    } early[] = {{-3000, n - 1}, {-1000, n}, {-10, n}, {5, n}, {2000, n}, {40000, n}},
      late[] = {{-3000, n - 1}, {-10, n - 1}, {5, n - 1}, {1200, n - 1}, {1300, n}, {40000, n}};
    for (const auto* reads : {early, late}) {
        MicroClock clock{};
        const std::uint64_t start = edge + reads[0].at;
        const std::uint32_t first =
            MicroClockRead(&clock, Mode3(start, reads[0].bios, reads[0].bios));
        for (int i = 1; i < 6; ++i) {
            const std::uint64_t p = edge + reads[i].at;
            ExpectNear(MicroClockRead(&clock, Mode3(p, reads[i].bios, reads[i].bios)) - first,
                       ExactUs(start, p),
                       (reads == early ? "early, " : "late, ") + std::to_string(i));
        }
        // Thousands of readings after that: still one tick per tick.
        std::uint64_t p = edge + 40000;
        for (int i = 0; i < 5000; ++i, p += 97) {
            const std::uint32_t us = MicroClockRead(&clock, Mode3(p));
            if (i % 500 == 0)
                ExpectNear(us - first, ExactUs(start, p), "later");
        }
    }
}

// A reading that would put the clock back (a count misread) leaves it
// standing, and the next good reading goes on from the truth.
TEST(DosMicroClock, AReadingThatGoesBackLeavesTheClockStanding)
{
    MicroClock clock{};
    const std::uint64_t start = 10 * kTimerPeriodsPerTick + 20000;
    const std::uint32_t first = MicroClockRead(&clock, Mode3(start));
    const std::uint32_t at = MicroClockRead(&clock, Mode3(start + 5000));
    EXPECT_EQ(MicroClockRead(&clock, Mode3(start + 1000)), at);
    const std::uint64_t later = start + 9000;
    ExpectNear(MicroClockRead(&clock, Mode3(later)) - first, ExactUs(start, later), "later");
}

} // namespace
