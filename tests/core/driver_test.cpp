#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/lptpad.h"
#include "tests/support/fake_port.h"

namespace {

using Log = std::vector<std::string>;

struct Directions {
    int up, down, left, right;
};

Directions Dirs()
{
    return {JoystickState.UP, JoystickState.DOWN, JoystickState.LEFT, JoystickState.RIGHT};
}

class Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFake();
    }
};

TEST_F(Driver, DecodesEveryDirectionPattern)
{
    // Index: status bits 6..3 (UP, DOWN, LEFT, RIGHT lines; 0 = pulled).
    const Directions want[16] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 1, 0},
        {1, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 0, 1}, {0, 1, 0, 0},
        {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0},
    };
    for (std::uint16_t v = 0; v < 16; ++v) {
        JoystickState = LptPadFlags{1, 1, 1, 1, 0, 0, 0, 0};
        DecodeDirections(v);
        const Directions got = Dirs();
        EXPECT_EQ(got.up, want[v].up) << "v=" << v;
        EXPECT_EQ(got.down, want[v].down) << "v=" << v;
        EXPECT_EQ(got.left, want[v].left) << "v=" << v;
        EXPECT_EQ(got.right, want[v].right) << "v=" << v;
    }
}

// The reader that goes with each button count that LptPadButtons gives.
TEST_F(Driver, ReaderForAButtonCount)
{
    EXPECT_EQ(LptPadReaderFor(1), &ReadLptPad1Button);
    EXPECT_EQ(LptPadReaderFor(kLptPadMaxButtons), &ReadLptPad4Button);
    EXPECT_EQ(LptPadReaderFor(LptPadButtons(kLptPadOneButton)), &ReadLptPad1Button);
    EXPECT_EQ(LptPadReaderFor(LptPadButtons(kLptPadFourButtons)), &ReadLptPad4Button);
}

// The bit range that the control-line diagnostic names.
TEST_F(Driver, LowestAndHighestBitOfAMask)
{
    struct Case {
        unsigned mask;
        int lowest, highest;
    } cases[] = {
        {0x01, 0, 0}, {0x0e, 1, 3}, {0x07, 0, 2}, {0x80, 7, 7}, {0x0b, 0, 3}, {0x78, 3, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LptPadLowestBit(c.mask), c.lowest) << std::hex << c.mask;
        EXPECT_EQ(LptPadHighestBit(c.mask), c.highest) << std::hex << c.mask;
    }
}

TEST_F(Driver, OneButtonReadUsesOnlyTheStatusRegister)
{
    struct Case {
        std::uint8_t status;
        Directions dirs;
        int fire;
    } cases[] = {
        {0x7f, {0, 0, 0, 0}, 0}, {0x3f, {1, 0, 0, 0}, 0}, {0xbf, {1, 0, 0, 0}, 1},
        {0x2f, {1, 0, 1, 0}, 0}, {0x1f, {0, 0, 0, 0}, 0}, {0x87, {0, 0, 0, 0}, 1},
    };
    StatusRegAddr = 0x379;
    CtrlRegAddr = 0x37a;
    for (const Case& c : cases) {
        g_fake.log.clear();
        Script(0x379, {}, c.status);
        JoystickState.FIRE_2 = JoystickState.FIRE_3 = JoystickState.FIRE_4 = 1;
        ReadLptPad1Button();
        EXPECT_EQ(g_fake.log, Log{"in 0x379"});
        const Directions d = Dirs();
        EXPECT_EQ(d.up, c.dirs.up) << std::hex << +c.status;
        EXPECT_EQ(d.down, c.dirs.down) << std::hex << +c.status;
        EXPECT_EQ(d.left, c.dirs.left) << std::hex << +c.status;
        EXPECT_EQ(d.right, c.dirs.right) << std::hex << +c.status;
        EXPECT_EQ(JoystickState.FIRE_1, c.fire) << std::hex << +c.status;
        EXPECT_EQ(JoystickState.FIRE_2 + JoystickState.FIRE_3 + JoystickState.FIRE_4, 3);
    }
}

TEST_F(Driver, FourButtonReadReleasesTheLinesThenReadsThem)
{
    struct Case {
        std::uint8_t ctrl;
        int fire2, fire3, fire4;
    } cases[] = {
        {0x04, 0, 0, 0}, {0xc4, 0, 0, 0}, {0x00, 0, 1, 0}, {0x0e, 1, 0, 1}, {0x06, 1, 0, 0},
    };
    StatusRegAddr = 0x379;
    CtrlRegAddr = 0x37a;
    Script(0x379, {}, 0xbf);
    for (const Case& c : cases) {
        g_fake.log.clear();
        Script(0x37a, {}, c.ctrl);
        ReadLptPad4Button();
        EXPECT_EQ(g_fake.log, (Log{"out 0x37a 0x4", "in 0x37a", "in 0x379"}));
        EXPECT_EQ(JoystickState.FIRE_2, c.fire2) << std::hex << +c.ctrl;
        EXPECT_EQ(JoystickState.FIRE_3, c.fire3) << std::hex << +c.ctrl;
        EXPECT_EQ(JoystickState.FIRE_4, c.fire4) << std::hex << +c.ctrl;
        EXPECT_EQ(JoystickState.FIRE_1, 1);
        EXPECT_EQ(JoystickState.UP, 1);
    }
}

// Each line of the table, turned from its rest level alone, is its own
// flag and no other; a one-button port reads exactly the status lines.
TEST_F(Driver, EachLineOfTheTableSetsItsFlagAlone)
{
    constexpr std::uint8_t kRestStatus = 0x7f, kRestCtrl = 0x04;
    StatusRegAddr = 0x379;
    CtrlRegAddr = 0x37a;
    for (int i = 0; i < kLptPadLineCount; ++i) {
        const LptPadLine& line = kLptPadLines[i];
        SCOPED_TRACE(line.name);
        const bool on_status = line.signal->offset == kLptStatusOffset;
        EXPECT_EQ(on_status, i < LptPadLinesRead(1));
        Script(0x379, {},
               static_cast<std::uint8_t>(kRestStatus ^ (on_status ? line.signal->mask : 0)));
        Script(0x37a, {},
               static_cast<std::uint8_t>(kRestCtrl ^ (on_status ? 0 : line.signal->mask)));
        for (int buttons : {1, kLptPadMaxButtons}) {
            if (i >= LptPadLinesRead(buttons))
                continue;
            JoystickState = LptPadFlags{};
            (buttons == 1 ? ReadLptPad1Button : ReadLptPad4Button)();
            for (const LptPadLine& other : kLptPadLines)
                EXPECT_EQ(JoystickState.*other.flag, &other == &line ? 1 : 0)
                    << buttons << " buttons, " << other.name;
        }
    }
}

// The raw lines, bit i for the i-th line of the status line's order (UP,
// DOWN, LEFT, RIGHT, FIRE_1, FIRE_2, FIRE_3, FIRE_4), with each read
// operation's own accesses and JoystickState untouched.  Two opposite
// directions, which JoystickState reads as centred, show as both.
TEST_F(Driver, RawLinesReadWithTheReadOperationsAccesses)
{
    enum : std::uint16_t {
        kUp = 1,
        kDown = 2,
        kLeft = 4,
        kRight = 8,
        kFire1 = 16,
        kFire2 = 32,
        kFire3 = 64,
        kFire4 = 128
    };
    struct Case {
        int buttons;
        std::uint8_t status, ctrl;
        std::uint16_t lines;
    } cases[] = {
        {4, 0x7f, 0x04, 0},
        {4, 0x78, 0xc4, 0}, // status bits 0-2 and control bits 6-7 carry no line
        {4, 0x3f, 0x04, kUp},
        {4, 0x1f, 0x04, kUp | kDown},
        {4, 0x67, 0x04, kLeft | kRight},
        {4, 0xff, 0x04, kFire1},
        {4, 0x7f, 0x06, kFire2},
        {4, 0x7f, 0x00, kFire3},
        {4, 0x7f, 0x0c, kFire4},
        {4, 0x87, 0x0a, kUp | kDown | kLeft | kRight | kFire1 | kFire2 | kFire3 | kFire4},
        // One button: the control register is neither written nor read,
        // whatever it would say.
        {1, 0x5f, 0x0a, kDown},
        {1, 0xb7, 0x0a, kUp | kRight | kFire1},
        {1, 0x7f, 0x00, 0},
    };
    StatusRegAddr = 0x379;
    CtrlRegAddr = 0x37a;
    const LptPadFlags marked{1, 0, 1, 0, 1, 0, 1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buttons) + " buttons, status " + std::to_string(c.status) +
                     ", control " + std::to_string(c.ctrl));
        Script(0x379, {}, c.status);
        Script(0x37a, {}, c.ctrl);
        g_fake.log.clear();
        (c.buttons == 1 ? ReadLptPad1Button : ReadLptPad4Button)();
        const Log read_operation = g_fake.log;

        g_fake.log.clear();
        JoystickState = marked;
        EXPECT_EQ(ReadLptPadLines(c.buttons), c.lines);
        EXPECT_EQ(g_fake.log, read_operation);
        EXPECT_EQ(g_fake.log, c.buttons == 1 ? Log{"in 0x379"}
                                             : (Log{"out 0x37a 0x4", "in 0x37a", "in 0x379"}));
        for (const LptPadLine& line : kLptPadLines)
            EXPECT_EQ(JoystickState.*line.flag, marked.*line.flag) << line.name;
    }
}

// Every reading the lines can give decodes from its raw lines exactly as
// the read operation decodes it from the registers.
TEST_F(Driver, RawLinesDecodeAsTheReadOperationsDo)
{
    StatusRegAddr = 0x379;
    CtrlRegAddr = 0x37a;
    for (unsigned status = 0; status < 0x100; status += 8) {
        for (unsigned ctrl = 0; ctrl < 0x10; ctrl += 2) {
            for (const int buttons : {1, 4}) {
                SCOPED_TRACE(std::to_string(buttons) + " buttons, status " +
                             std::to_string(status) + ", control " + std::to_string(ctrl));
                Script(0x379, {}, static_cast<std::uint8_t>(status));
                Script(0x37a, {}, static_cast<std::uint8_t>(ctrl));
                JoystickState = LptPadFlags{};
                (buttons == 1 ? ReadLptPad1Button : ReadLptPad4Button)();
                const LptPadFlags read = JoystickState;
                const LptPadLineSet lines = ReadLptPadLines(buttons);
                JoystickState = LptPadFlags{1, 1, 1, 1, 1, 1, 1, 1};
                DecodeLptPadLines(lines);
                for (const LptPadLine& line : kLptPadLines)
                    EXPECT_EQ(JoystickState.*line.flag, read.*line.flag) << line.name;
            }
        }
    }
}

TEST_F(Driver, OutOfRangePortTouchesNothing)
{
    for (std::int16_t n : {0, 5, -3, -48, 79}) {
        JoystickState.UP = 1;
        EXPECT_EQ(InitLptPad(n), kLptPadOutOfRange) << n;
        EXPECT_TRUE(g_fake.log.empty()) << n;
        EXPECT_EQ(JoystickState.UP, 1) << n;
    }
    EXPECT_TRUE(g_fake.exit_routines.empty());
}

TEST_F(Driver, MissingPortClearsStateWithoutPortAccess)
{
    JoystickState = LptPadFlags{1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(InitLptPad(2), kLptPadNoPort);
    EXPECT_EQ(g_fake.log, Log{"lpt 2"});
    EXPECT_EQ(JoystickState.LEFT + JoystickState.RIGHT + JoystickState.UP + JoystickState.DOWN +
                  JoystickState.FIRE_1 + JoystickState.FIRE_2 + JoystickState.FIRE_3 +
                  JoystickState.FIRE_4,
              0);
    EXPECT_EQ(DataRegAddr | StatusRegAddr | CtrlRegAddr, 0);
    EXPECT_TRUE(g_fake.exit_routines.empty());
}

TEST_F(Driver, IdleTestDecidesOnStatusBits3To7)
{
    struct Case {
        std::uint8_t status;
        bool idle;
    } cases[] = {{0x78, true}, {0x7f, true}, {0xf8, false}, {0x70, false}, {0x3f, false}};
    for (const Case& c : cases) {
        ResetFake();
        g_fake.lpt[0] = 0x378;
        Script(0x37a, {0xcc, 0xca, 0xc4}, 0xc4);
        Script(0x378, {0x5a}, 0xff);
        Script(0x379, {c.status}, 0x7f);
        const std::int16_t r = InitLptPad(1);
        if (c.idle) {
            EXPECT_EQ(r, kLptPadFourButtons) << std::hex << +c.status;
            continue;
        }
        EXPECT_EQ(r, kLptPadNoInterface) << std::hex << +c.status;
        // Saved control first, then data, and the registers put back in the
        // same order before the port is let go.
        EXPECT_EQ(g_fake.log, (Log{"lpt 1", "in 0x37a", "in 0x378", "out 0x378 0xff", "in 0x379",
                                   "out 0x37a 0xcc", "out 0x378 0x5a"}));
        EXPECT_EQ(DataRegAddr | StatusRegAddr | CtrlRegAddr, 0);
        EXPECT_TRUE(g_fake.exit_routines.empty());
    }
}

TEST_F(Driver, FourButtonsNeedBothControlReadingsToFollowThePins)
{
    struct Case {
        std::uint8_t pulled;   // read after writing 0x0a
        std::uint8_t released; // read after writing 0x04
        std::int16_t result;
    } cases[] = {
        {0x0a, 0x04, kLptPadFourButtons}, {0xca, 0xc4, kLptPadFourButtons},
        {0xeb, 0xe5, kLptPadFourButtons}, {0x0a, 0x00, kLptPadOneButton},
        {0x0a, 0x0c, kLptPadOneButton},   {0x04, 0x04, kLptPadOneButton}, // reads a constant
        {0xcc, 0xcc, kLptPadOneButton},   {0x0e, 0x04, kLptPadOneButton},
    };
    for (const Case& c : cases) {
        ResetFake();
        g_fake.lpt[2] = 0x278;
        Script(0x27a, {0x0c, c.pulled, c.released}, 0xc4);
        Script(0x278, {0x00}, 0xff);
        Script(0x279, {0x7f}, 0x7f);
        EXPECT_EQ(InitLptPad(3), c.result) << std::hex << +c.pulled << " " << +c.released;
        EXPECT_EQ(g_fake.log, (Log{"lpt 3", "in 0x27a", "in 0x278", "out 0x278 0xff", "in 0x279",
                                   "out 0x278 0x0", "out 0x27a 0xa", "in 0x27a", "out 0x278 0xff",
                                   "out 0x27a 0x4", "in 0x27a"}));
        EXPECT_EQ(DataRegAddr, 0x278);
        EXPECT_EQ(StatusRegAddr, 0x279);
        EXPECT_EQ(CtrlRegAddr, 0x27a);
        EXPECT_EQ(SavedCtrl, 0x0c);
        EXPECT_EQ(SavedData, 0x00);
        ASSERT_EQ(g_fake.exit_routines.size(), 1u);
        EXPECT_EQ(g_fake.exit_routines[0], &ExitLptPad);
    }
}

TEST_F(Driver, PortFoundInInputModeIsTurnedToOutputBeforeItsLatchIsSaved)
{
    // Bit 5 set: the data register reads the lines, not the latch, until
    // the control register turns them to output.
    g_fake.lpt[0] = 0x378;
    Script(0x37a, {0x2c}, 0xc4);
    Script(0x378, {0x5a}, 0xff);
    Script(0x379, {0x3f}, 0x3f); // UP held
    EXPECT_EQ(InitLptPad(1), kLptPadNoInterface);
    EXPECT_EQ(g_fake.log, (Log{"lpt 1", "in 0x37a", "out 0x37a 0xc", "in 0x378", "out 0x378 0xff",
                               "in 0x379", "out 0x37a 0x2c", "out 0x378 0x5a"}));
}

TEST_F(Driver, ExitRoutinePutsControlBackBeforeData)
{
    g_fake.lpt[0] = 0x3bc;
    Script(0x3be, {0xe3, 0xca, 0xc4}, 0xc4);
    Script(0x3bc, {0x81}, 0xff);
    Script(0x3bd, {}, 0x7f);
    ASSERT_EQ(InitLptPad(1), kLptPadFourButtons);
    g_fake.log.clear();
    g_fake.exit_routines.at(0)();
    EXPECT_EQ(g_fake.log, (Log{"out 0x3be 0xe3", "out 0x3bc 0x81"}));
    EXPECT_EQ(DataRegAddr | StatusRegAddr | CtrlRegAddr, 0);
    EXPECT_EQ(SavedCtrl | SavedData, 0);
}

} // namespace
