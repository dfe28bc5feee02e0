// The simulated PC's hardware model, driven through its port functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "portio/bios_table.h"
#include "sim/scenario.h"
#include "sim/sim.h"

namespace {

// Checks the simulated PC by loading short scenario texts and comparing what port reads, key tests
// and BIOS table lookups return. Load parses a text and passes the result to SimLoad, which sets
// up the one machine the Sim functions share, so a SimulatedPc test calls Load first and each
// later access builds on the ones before it. Scheduled joystick changes reach the registers when a
// key test or SimTick looks at the schedule, so the order of sleeps, key tests and reads is part
// of what is checked. The Scenario tests stop at the parser, and the BiosTable test calls one
// function with plain values.
void Load(const std::string& text)
{
    Scenario s;
    std::string error;
    // A failed ASSERT returns from Load only, not from the test that called it: SimLoad is skipped
    // and the caller goes on with the machine loaded before.
    ASSERT_TRUE(ParseScenario(text, "t.scn", &s, &error)) << error;
    SimLoad(s);
}

TEST(BiosTable, OnlyTheFourthSlotCanHoldTheExtendedDataArea)
{
    // The word in slot 4 is refused where it equals the segment at the top of base memory,
    // base_kib * 64: 639 * 64 = 0x9fc0 and 640 * 64 = 0xa000. The same 0x9fc0 counts as a port
    // with 640 KiB, or in slot 3 with 639 KiB. An expected base of 0 means no port.
    struct Case {
        std::int16_t n;
        std::uint16_t word, base_kib, base;
    } cases[] = {
        {4, 0x9fc0, 639, 0},
        {4, 0xa000, 640, 0},
        {4, 0x9fc0, 640, 0x9fc0},
        {4, 0x3bc, 639, 0x3bc},
        {3, 0x9fc0, 639, 0x9fc0},
        {1, 0x378, 639, 0x378},
        {4, 0, 0, 0},
        {4, 0, 1023, 0},
        // The control register of a base above 0xfffd would wrap to 0.
        {1, 0xfffd, 640, 0xfffd},
        {2, 0xfffe, 640, 0},
        {3, 0xffff, 640, 0},
        // Below 0x100 lies the system board: DMA, interrupt controllers,
        // timer, the keyboard controller at 0x60 and 0x64.
        {1, 0x0001, 640, 0},
        {2, 0x0062, 640, 0},
        {3, 0x00ff, 640, 0},
        {4, 0x0050, 640, 0},
        {1, 0x0100, 640, 0x100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LptBaseFromTable(c.n, c.word, c.base_kib), c.base)
            << c.n << " " << std::hex << c.word << " " << std::dec << c.base_kib;
}

TEST(SimulatedPc, BiosTableAndEmptyBus)
{
    // The lpt statements fill the BIOS table only. Without a port statement nothing answers at
    // 0x378, so the status read below gives 0xff although the table names that base. Slot 2 is
    // left out and slot 4 holds the extended data area; both look up as 0.
    Load("lpt 1 0x378\nlpt 3 0x3bc\nlpt 4 ebda\n");
    EXPECT_EQ(SimGetLptBase(1), 0x378);
    EXPECT_EQ(SimGetLptBase(2), 0);
    EXPECT_EQ(SimGetLptBase(3), 0x3bc);
    EXPECT_EQ(SimGetLptBase(4), 0);
    EXPECT_EQ(SimInByte(0x379), 0xff); // no port there
    Load("lpt 4 0x9fc0\n");            // a port address, with 640 KiB
    EXPECT_EQ(SimGetLptBase(4), 0x9fc0);
}

// The same contract as the DOS and the hardware back ends: a number
// without a slot has no port, whatever lies beside the table.
TEST(SimulatedPc, APortNumberWithoutASlotHasNoPort)
{
    // All four slots are filled, so a lookup that strayed from its number onto a neighbouring slot
    // would return a non-zero base and be noticed.
    Load("lpt 1 0x378\nlpt 2 0x278\nlpt 3 0x3bc\nlpt 4 0x2bc\n");
    // 0 and 5 lie just outside the valid 1 to 4; the last two are the ends of std::int16_t, where
    // index arithmetic is most likely to wrap.
    for (const std::int16_t n : {0, -1, 5, 6, -32768, 32767})
        EXPECT_EQ(SimGetLptBase(n), 0) << n;
    EXPECT_EQ(SimGetLptBase(1), 0x378);
    EXPECT_EQ(SimGetLptBase(4), 0x2bc);
}

TEST(SimulatedPc, InterfaceRunsOffTheDataLines)
{
    // An event at count 0 holds from the load on, so this test needs no key test before its reads.
    Load("port 0x378 standard\njoystick 0x378\nat 0 up right fire_1 fire_3\n");
    EXPECT_EQ(SimInByte(0x379), 0x7f) << "unpowered, it pulls nothing";
    // One data line low, bit 0, is enough to leave the interface without power: the status stays
    // at 0x7f until all eight are high.
    SimOutByte(0x378, 0xfe);
    EXPECT_EQ(SimInByte(0x379), 0x7f);
    SimOutByte(0x378, 0xff);
    // From the idle 0x7f, up clears bit 6 (ACK), right clears bit 3 (ERROR), and fire_1 pulls BUSY
    // low, which sets the inverted bit 7: 0x7f - 0x40 - 0x08 + 0x80 = 0xb7.
    EXPECT_EQ(SimInByte(0x379), 0xb7); // ACK and ERROR low, BUSY low reads 1
    // INIT has to be written high before a button can be seen pulling it low. With nothing
    // pulling, 0x04 reads back as 0xc4; FIRE_3 clears bit 2 and leaves 0xc0.
    SimOutByte(0x37a, 0x04);
    EXPECT_EQ(SimInByte(0x37a), 0xc0); // INIT pulled low by FIRE_3
    // A word read takes the data register as its low byte and the status register, one address up,
    // as its high byte.
    EXPECT_EQ(SimInWord(0x378), 0xb7ff);
}

TEST(SimulatedPc, ControlRegisterModes)
{
    // In the standard cases bits 6 and 7 read as 1 whatever was written, so 0x0a comes back as
    // 0xca. A fixed control= value hides the written byte altogether.
    struct Case {
        const char* port;
        std::uint8_t written, read;
    } cases[] = {
        // Open-collector pins with nothing pulling: written 1s on the
        // inverted bits pull their pins low and read 1, bit 2 follows.
        {"port 0x378 standard", 0x0a, 0xca},
        {"port 0x378 standard", 0x04, 0xc4},
        {"port 0x378 standard", 0xff, 0xff},
        {"port 0x378 standard", 0x30, 0xf0},
        {"port 0x378 standard control=latch", 0x05, 0xc5},
        {"port 0x378 standard control=0x7e", 0x0a, 0x7e},
    };
    for (const Case& c : cases) {
        Load(std::string(c.port) + "\n");
        SimOutByte(0x37a, c.written);
        EXPECT_EQ(SimInByte(0x37a), c.read) << c.port << " " << std::hex << +c.written;
    }
}

TEST(SimulatedPc, FourButtonsOnlyWhenWiredAndPowered)
{
    const char* lines = "at 0 fire_2 fire_3 fire_4\n";
    Load(std::string("port 0x278 standard\njoystick 0x278\n") + lines);
    SimOutByte(0x278, 0xff);
    SimOutByte(0x27a, 0x04);
    // Buttons pulling pins low set the inverted bits 1 and 3 and clear the uninverted bit 2, so
    // the 0xc4 of an idle port turns into 0xca.
    EXPECT_EQ(SimInByte(0x27a), 0xca);
    // With buttons=1 the same events leave the control register alone: it reads 0xc4, as if no
    // joystick were there.
    Load(std::string("port 0x278 standard\njoystick 0x278 buttons=1\n") + lines);
    SimOutByte(0x278, 0xff);
    SimOutByte(0x27a, 0x04);
    EXPECT_EQ(SimInByte(0x27a), 0xc4);
}

TEST(SimulatedPc, DataRegisterByKind)
{
    Load("port 0x378 bidirectional\nport 0x278 standard\nport 0x3bc faulty\n");
    // The data byte is written before the control byte, while bit 5 is still clear, so the
    // bidirectional port has 0x55 in its latch when its lines turn into inputs.
    for (std::uint16_t base : {0x378, 0x278, 0x3bc}) {
        SimOutByte(base, 0x55);
        SimOutByte(static_cast<std::uint16_t>(base + 2), 0x24); // bit 5 set
    }
    EXPECT_EQ(SimInByte(0x378), 0xff) << "bidirectional: lines are inputs";
    EXPECT_EQ(SimInByte(0x278), 0x55) << "standard: bit 5 has no effect";
    EXPECT_EQ(SimInByte(0x3bc), 0xff) << "faulty";
    SimOutByte(0x378, 0xaa); // goes to the latch only
    // Clearing bit 5 turns the lines back into outputs, and the byte latched in the meantime
    // appears without another data write.
    SimOutByte(0x37a, 0x04);
    EXPECT_EQ(SimInByte(0x378), 0xaa);
}

TEST(SimulatedPc, PrinterAndEmptyPortStatus)
{
    Load("port 0x378 standard status=2\nprinter 0x378\nport 0x278 standard\n");
    // The low three bits of 0xda are 2, the value given by status=; the port without that setting
    // has all three set and reads 0x7f.
    EXPECT_EQ(SimInByte(0x379), 0xda);
    EXPECT_EQ(SimInByte(0x279), 0x7f);
}

TEST(SimulatedPc, ScheduleByKeyTestsAndTime)
{
    // data=0xff powers the joystick from the start, without a port write. Both early key tests
    // have to run within the first 40 ms, or the timed event would be applied along with the
    // counted one.
    Load("port 0x378 standard data=0xff\njoystick 0x378\nat 2 down\nat 40ms left\nkey 3\n");
    EXPECT_EQ(SimInByte(0x379), 0x7f);
    EXPECT_EQ(SimKeyTest(), kNoKey);
    EXPECT_EQ(SimInByte(0x379), 0x7f);
    EXPECT_EQ(SimKeyTest(), kNoKey);
    EXPECT_EQ(SimInByte(0x379), 0x5f);
    // The sleep passes the 40 ms mark, but the lines change only at the third key test. That test
    // also reaches the count of key 3, so it reports a waiting key.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(SimInByte(0x379), 0x5f) << "times are looked at on key tests";
    EXPECT_EQ(SimKeyTest(), kKeyWaiting);
    // An event replaces the whole joystick state: left clears bit 4 and the earlier down is
    // released, giving 0x6f and not 0x4f.
    EXPECT_EQ(SimInByte(0x379), 0x6f);
}

TEST(SimulatedPc, RepeatStartsTheTimedScheduleOver)
{
    Load("port 0x378 standard data=0xff\njoystick 0x378\nat 0ms none\nat 30ms up\n"
         "repeat 60ms\nkey 1\n");
    const auto start = std::chrono::steady_clock::now();
    bool saw_up = false, saw_centre_again = false;
    // 200 ms cover more than three cycles of 60 ms, each 30 ms centred and 30 ms up. Polling every
    // 2 ms gives many chances to see both halves, so a slow machine may miss some of them.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
        (void)SimKeyTest();
        const std::uint16_t s = SimInByte(0x379);
        saw_up = saw_up || s == 0x3f;
        // The centred status counts only once up has been seen; otherwise the first half of the
        // first cycle would satisfy the check without any repeat.
        saw_centre_again = saw_centre_again || (saw_up && s == 0x7f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(saw_up);
    EXPECT_TRUE(saw_centre_again);
}

TEST(SimulatedPc, EventsDueAtOneKeyTestApplyInTheOrderOfTheirMoments)
{
    // Each event replaces the one before, so the status tells which was applied last. The final
    // case shows that down at count 1 really takes effect when no timed event follows it.
    struct Case {
        const char* events;
        std::uint16_t status; // after the first key test, 60 ms on
    } cases[] = {
        {"at 50ms up\nat 40ms down\n", 0x3f},
        {"at 40ms down\nat 50ms up\n", 0x3f},
        // Key-test counts go first, then times.
        {"at 40ms up\nat 1 down\n", 0x3f},
        {"at 1 down\nat 40ms up\n", 0x3f},
        {"at 1 down\n", 0x5f},
    };
    for (const Case& c : cases) {
        Load(std::string("port 0x378 standard data=0xff\njoystick 0x378\n") + c.events +
             "key 100\n");
        EXPECT_EQ(SimInByte(0x379), 0x7f) << c.events;
        // After 60 ms the events at 40 ms and 50 ms are both overdue, so the single key test below
        // has to apply them together.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(SimKeyTest(), kNoKey);
        EXPECT_EQ(SimInByte(0x379), c.status) << c.events;
    }
}

TEST(SimulatedPc, ACycleMissedBetweenKeyTestsEndsOnItsLastMoment)
{
    // No key test falls in the first cycle: when the next one comes early
    // in the second, the joystick holds what the first cycle ended on.
    Load("port 0x378 standard data=0xff\njoystick 0x378\nat 100ms up\nat 200ms down\n"
         "repeat 300ms\nkey 100\n");
    const auto start = std::chrono::steady_clock::now();
    // 320 ms is 20 ms into the second cycle, before its up at 100 ms. The first cycle ended on
    // down, so the status must be 0x5f.
    std::this_thread::sleep_for(std::chrono::milliseconds(320));
    (void)SimKeyTest();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The second cycle's up falls due at 400 ms. Giving up at 390 ms leaves a margin, since start
    // is taken only after Load has returned.
    if (elapsed >= std::chrono::milliseconds(390))
        GTEST_SKIP() << "the key test came too late to land early in the second cycle";
    EXPECT_EQ(SimInByte(0x379), 0x5f);
}

// The best of a few runs of n key tests, in nanoseconds.
double KeyTestCost(int n)
{
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i)
            (void)SimKeyTest();
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        // The shortest run is the one least disturbed by other work on the computer, which
        // steadies the comparison of two machines.
        best = std::min(best, took.count());
    }
    return best;
}

TEST(SimulatedPc, KeyTestCostDoesNotGrowWithPendingEvents)
{
    // The key and the events lie far beyond the 50000 key tests made on each machine, so nothing
    // falls due and only the cost of waiting is measured.
    const std::string machine = "port 0x378 standard data=0xff\njoystick 0x378\nkey 4000000000\n";
    // One event of each kind still to come, far off.
    Load(machine + "at 1000000000 up\nat 1000000000ms up\n");
    const double one = KeyTestCost(10000);
    std::string many = machine;
    // Every moment is distinct, because the parser refuses two events at one moment. The loop adds
    // 100000 events, half by count and half by time.
    for (int i = 0; i < 50000; ++i) {
        many += "at " + std::to_string(1000000000 + i) + " up\n";
        many += "at " + std::to_string(1000000000 + i) + "ms down\n";
    }
    Load(many);
    const double pending = KeyTestCost(10000);
    // The factor of 5 allows for noise in the timing, while a scan of all pending events at each
    // key test would exceed it by far.
    EXPECT_LT(pending, 5 * one) << "ns per 10000 key tests: " << one << " with 2 events, "
                                << pending << " with 100000";
}

TEST(Scenario, CountsAndTimesAreDifferentMomentsAndCountsIgnoreThePeriod)
{
    Scenario s;
    std::string error;
    // 3 and 3ms do not clash although the numbers are equal, and count 5000 is accepted under a
    // repeat of 1s because only timed events have to fit in the period.
    EXPECT_TRUE(ParseScenario("at 3 up\nat 3ms down\nrepeat 1s\nat 5000 left\nat 999ms none\n",
                              "t.scn", &s, &error))
        << error;
    EXPECT_EQ(s.events.size(), 4u);
}

TEST(Scenario, TimesToTheMicrosecond)
{
    struct Case {
        const char* word;
        bool ok;
        std::uint64_t us;
    } cases[] = {
        {"500.25ms", true, 500250},
        {"300us", true, 300},
        {"300US", true, 300},
        {"1.5s", true, 1500000},
        {"0.000001s", true, 1},
        {"2.125ms", true, 2125},
        {"0x10ms", true, 16000},
        {"0us", true, 0},
        {"1.0000ms", true, 1000}, // zeros past the microsecond
        {"1.2340ms", true, 1234},
        {"2.5000000000000000000000000s", true, 2500000},
        {"7.000us", true, 7},
        {"0.0000010s", true, 1},
        {"1.2345ms", false, 0}, // finer than a microsecond
        {"1.23401ms", false, 0},
        {"1.5us", false, 0},
        {"7.0001us", false, 0},
        {"0.0000001s", false, 0},
        {".5ms", false, 0},
        {"5.ms", false, 0},
        {"0x1.5ms", false, 0},
        {"1.5", false, 0}, // a count has no fraction
        {"1..5ms", false, 0},
        {"1.-5ms", false, 0},
        {"us", false, 0},
        {"5u", false, 0},
        {"31536000.000001s", false, 0}, // past a year
        {"31536000s", true, 31536000000000},
    };
    for (const Case& c : cases) {
        Scenario s;
        std::string error;
        // The word is used for both an event and the key, so the two statements are held to the
        // same reading of times.
        const bool ok = ParseScenario(std::string("at ") + c.word + " up\nkey " + c.word + "\n",
                                      "t.scn", &s, &error);
        EXPECT_EQ(ok, c.ok) << c.word << ": " << error;
        // Values are compared only when the text was both expected to parse and did; after a
        // refusal the scenario's contents are not looked at.
        if (!ok || !c.ok)
            continue;
        ASSERT_EQ(s.events.size(), 1u);
        EXPECT_TRUE(s.events[0].when.timed);
        EXPECT_EQ(s.events[0].when.value, c.us) << c.word;
        EXPECT_TRUE(s.key.timed);
        EXPECT_EQ(s.key.value, c.us) << c.word;
    }
    Scenario s;
    std::string error;
    // A timed event has to come before the period ends: 2499us fits in 2500us, while 2500us would
    // already be the start of the next cycle and is refused.
    ASSERT_TRUE(ParseScenario("repeat 2.5ms\nat 2499us up\n", "t.scn", &s, &error)) << error;
    EXPECT_EQ(s.repeat_us, 2500u);
    EXPECT_FALSE(ParseScenario("repeat 2.5ms\nat 2500us up\n", "t.scn", &s, &error));
    // Moments are compared after conversion to microseconds, so different spellings of one time
    // count as duplicates.
    EXPECT_FALSE(ParseScenario("at 2s up\nat 2000000us down\n", "t.scn", &s, &error))
        << "one moment";
    EXPECT_FALSE(ParseScenario("at 1.5ms up\nat 1500us down\n", "t.scn", &s, &error));
}

// A toggle stands for the 'at' statements it names, one a change.
TEST(Scenario, AToggleIsTheAtStatementsItStandsFor)
{
    // The toggle runs from 2700ms up to but not including 2750ms in steps of 10ms, alternating
    // between the lines and none. That makes five changes, the last at 2740ms, and its lines stay
    // held until the next event at 5s.
    Scenario toggled, spelled;
    std::string error;
    ASSERT_TRUE(ParseScenario("at 1s up\ntoggle 2700ms 2750ms 10ms left fire_1\nat 5s none\n",
                              "t.scn", &toggled, &error))
        << error;
    ASSERT_TRUE(ParseScenario("at 1s up\nat 2700ms left fire_1\nat 2710ms none\n"
                              "at 2720ms left fire_1\nat 2730ms none\nat 2740ms left fire_1\n"
                              "at 5s none\n",
                              "t.scn", &spelled, &error))
        << error;
    // The sizes must agree before the loop indexes both lists with one counter; a shorter toggled
    // list would be read past its end.
    ASSERT_EQ(toggled.events.size(), spelled.events.size());
    for (std::size_t i = 0; i < spelled.events.size(); ++i) {
        EXPECT_EQ(toggled.events[i].when.timed, spelled.events[i].when.timed) << i;
        EXPECT_EQ(toggled.events[i].when.value, spelled.events[i].when.value) << i;
        EXPECT_EQ(toggled.events[i].lines, spelled.events[i].lines) << i;
    }
    // Each change is a moment of the repeat's cycle as an at's is.
    EXPECT_FALSE(ParseScenario("repeat 2s\ntoggle 1s 3s 500ms up\n", "t.scn", &toggled, &error));
}

TEST(Scenario, ClockStep)
{
    struct Case {
        const char* text;
        std::uint64_t step; // 0: refused
    } cases[] = {
        {"clock step 10us\n", 10},    {"CLOCK STEP 2.5ms\n", 2500},
        {"clock step 1s\n", 1000000}, {"clock step 0us\n", 0},
        {"clock step 2s\n", 0},       {"clock step 5\n", 0},
        {"clock 10us\n", 0},          {"clock step\n", 0},
        {"clock step 1us 2us\n", 0},  {"clock step 10us\nclock step 10us\n", 0},
    };
    for (const Case& c : cases) {
        Scenario s;
        std::string error;
        // A step of 0 marks a refused text, so one field gives both the expected result of the
        // parse and the expected value. The cases accept 1s and refuse 0us, 2s, a number without a
        // unit and a second clock statement.
        EXPECT_EQ(ParseScenario(c.text, "t.scn", &s, &error), c.step != 0) << c.text << error;
        if (c.step) {
            EXPECT_EQ(s.clock_step_us, c.step) << c.text;
        }
    }
    Scenario s;
    std::string error;
    ASSERT_TRUE(ParseScenario("lpt 1 0x378\n", "t.scn", &s, &error));
    EXPECT_EQ(s.clock_step_us, 0u) << "real time unless asked";
}

TEST(SimulatedPc, ASteppedClockMovesAtPortAccessesAndIdlesOnly)
{
    // Each port access or idle adds 10us, so the times below follow from counting calls: a read
    // and a write make 20us.
    Load("lpt 1 0x378\nport 0x378 standard data=0xff\njoystick 0x378\nclock step 10us\n"
         "at 25us up\nat 50.01ms down\nkey 40us\n");
    EXPECT_TRUE(SimStepsClock());
    EXPECT_EQ(SimElapsedUs(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(SimElapsedUs(), 0u) << "real time does not count";
    (void)SimGetLptBase(1);
    EXPECT_EQ(SimKeyTest(), kNoKey);
    EXPECT_EQ(SimElapsedUs(), 0u) << "neither a table lookup nor a key test is a port access";
    EXPECT_EQ(SimInByte(0x379), 0x7f);
    SimOutByte(0x37a, 0x04);
    EXPECT_EQ(SimElapsedUs(), 20u);
    SimTick();
    EXPECT_EQ(SimInByte(0x379), 0x7f) << "25us is not due at 20us";
    // The word read counts as one access, from 30us to 40us. Its high byte still shows 0x7f
    // although 25us has passed, because no tick or key test has looked at the schedule since.
    EXPECT_EQ(SimInWord(0x378), 0x7fff);
    EXPECT_EQ(SimElapsedUs(), 40u);
    // At 40us this key test does two things: it finds the key due and applies the up that was due
    // at 25us.
    EXPECT_EQ(SimKeyTest(), kKeyWaiting);
    EXPECT_EQ(SimInByte(0x379), 0x3f);
    SimIdle();
    EXPECT_EQ(SimElapsedUs(), 60u);
    while (SimElapsedUs() < 50000)
        SimIdle();
    // The tick looks at the schedule at exactly 50000us. The read after it moves the clock to
    // 50010us, but down waits for the next tick, which comes after one more idle.
    SimTick();
    EXPECT_EQ(SimInByte(0x379), 0x3f) << "50.01ms is not due at 50ms";
    SimIdle();
    SimTick();
    EXPECT_EQ(SimInByte(0x379), 0x5f);

    Load("port 0x378 standard data=0xff\n");
    EXPECT_FALSE(SimStepsClock());
    const std::uint64_t before = SimElapsedUs();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // sleep_for waits at least the time asked for, so only a lower bound can be checked here.
    EXPECT_GE(SimElapsedUs() - before, 3000u) << "real time, in microseconds";
    SimIdle();
}

TEST(Scenario, DemoMachineParses)
{
    Scenario s;
    std::string error;
    ASSERT_TRUE(ParseScenario(kDemoScenario, "demo", &s, &error)) << error;
    // The array counts from 0, so lpt[0] is LPT 1. The extended data area in slot 4 is recorded in
    // a flag of its own, lpt4_ebda.
    EXPECT_EQ(s.lpt[0], 0x378);
    EXPECT_EQ(s.lpt[1], 0x278);
    EXPECT_EQ(s.lpt[2], 0);
    EXPECT_TRUE(s.lpt4_ebda);
    EXPECT_FALSE(s.has_key);
    EXPECT_NE(s.repeat_us, 0u);
}

} // namespace
