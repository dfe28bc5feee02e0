// What the program says on the diagnostic stream about a refused port or a
// one-button verdict, run on the simulated PC with the joystick's lines held
// from power-on.  Standard output keeps only the verdict.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/run_program.h"

namespace {

// The wiring: each joystick line's pin, signal and flag, as the README's
// table gives them.
const std::map<int, std::string> kPinNames = {
    {10, "ACK, UP"},      {11, "BUSY, FIRE_1"}, {12, "PAPER OUT, DOWN"},
    {13, "SELECT, LEFT"}, {15, "ERROR, RIGHT"},
};

const char kHeld[] =
    "a direction or button held, or a shorted switch or a grounded line in the plug";
const char kUnpowered[] = "nothing powers the interface, or the port does not drive its data lines";
const char kPrinter[] = "a printer, not the interface, answers on this port";

#ifdef LPTPAD_COM
// The same cases on LPTPAD.COM's machine code under dosrun, its lines
// ending in CR LF as DOS writes them.
std::string WithoutCr(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

// Each line of a diagnostic fits DOS's 79 columns; joined, they are the
// Linux build's one line.
std::string Joined(const std::string& text)
{
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    return JoinedContinuations(text);
}
#endif

ProgramRun RunOn(const std::string& machine)
{
    const std::string path = TempPath("diagnose.scn");
    std::ofstream(path) << "lpt 1 0x378\n" << machine << "key 1\n";
#ifdef LPTPAD_COM
    ProgramRun run = RunProgramAt(DOSRUN_PROGRAM, {LPTPAD_COM, "1"}, {"LPTPAD_SIM=" + path});
    run.out = WithoutCr(run.out);
    run.err = Joined(WithoutCr(run.err));
#else
    ProgramRun run = RunProgram({"1"}, {"LPTPAD_SIM=" + path});
#endif
    unlink(path.c_str());
    return run;
}

TEST(Diagnose, RefusedPortNamesEachLowPinAndTheLikelyCause)
{
    struct Case {
        const char* held;      // joystick lines held from power-on, or a device
        const char* status;    // the powered status reading and its bits 7 to 3
        std::vector<int> pins; // low pins, in the order bits 7 to 3 name them
        const char* cause;
    } cases[] = {
        {"up", "0x3f: bits 7 to 3 are 0 0 1 1 1", {10}, kHeld},
        {"down", "0x5f: bits 7 to 3 are 0 1 0 1 1", {12}, kHeld},
        {"left", "0x6f: bits 7 to 3 are 0 1 1 0 1", {13}, kHeld},
        {"right", "0x77: bits 7 to 3 are 0 1 1 1 0", {15}, kHeld},
        {"fire_1", "0xff: bits 7 to 3 are 1 1 1 1 1", {11}, kHeld},
        {"up down", "0x1f: bits 7 to 3 are 0 0 0 1 1", {10, 12}, kHeld},
        {"up left", "0x2f: bits 7 to 3 are 0 0 1 0 1", {10, 13}, kHeld},
        {"up right", "0x37: bits 7 to 3 are 0 0 1 1 0", {10, 15}, kHeld},
        {"up fire_1", "0xbf: bits 7 to 3 are 1 0 1 1 1", {11, 10}, kHeld},
        {"down left", "0x4f: bits 7 to 3 are 0 1 0 0 1", {12, 13}, kHeld},
        {"down right", "0x57: bits 7 to 3 are 0 1 0 1 0", {12, 15}, kHeld},
        {"down fire_1", "0xdf: bits 7 to 3 are 1 1 0 1 1", {11, 12}, kPrinter},
        {"left right", "0x67: bits 7 to 3 are 0 1 1 0 0", {13, 15}, kHeld},
        {"left fire_1", "0xef: bits 7 to 3 are 1 1 1 0 1", {11, 13}, kHeld},
        {"right fire_1", "0xf7: bits 7 to 3 are 1 1 1 1 0", {11, 15}, kHeld},
        {"up down left", "0xf: bits 7 to 3 are 0 0 0 0 1", {10, 12, 13}, kUnpowered},
        {"up down left right fire_1",
         "0x87: bits 7 to 3 are 1 0 0 0 0",
         {11, 10, 12, 13, 15},
         kUnpowered},
        {"printer", "0xdf: bits 7 to 3 are 1 1 0 1 1", {11, 12}, kPrinter},
    };
    for (const Case& c : cases) {
        const std::string device = std::string(c.held) == "printer"
                                       ? "printer 0x378\n"
                                       : "joystick 0x378\nat 0 " + std::string(c.held) + "\n";
        const ProgramRun run = RunOn("port 0x378 standard\n" + device);
        std::string want = std::string("lptpad: with 0xff on the data lines the status register "
                                       "reads ") +
                           c.status + ", an idle interface shows 0 1 1 1 1\n";
        for (int pin : c.pins)
            want += "lptpad: pin " + std::to_string(pin) + " (" + kPinNames.at(pin) +
                    ") is low; idle it is high\n";
        want += std::string("lptpad: likely cause: ") + c.cause + "\n";
        EXPECT_EQ(run.err, want) << c.held;
        EXPECT_EQ(run.exit_code, 1) << c.held;
        EXPECT_NE(run.out.find("sorry, your parallel port 1 does not support the interface\n"),
                  std::string::npos)
            << c.held;
    }
}

TEST(Diagnose, OneButtonVerdictNamesTheReadingThatRuledOutFour)
{
    struct Case {
        const char* machine;
        const char* reason; // after "four buttons ruled out: "
    } cases[] = {
        {"port 0x378 standard control=0xc4\njoystick 0x378\n",
         "after 0x0a the control register read 0xc4, bits 1 to 3 = 2 where a port that reads its "
         "pins shows 5"},
        {"port 0x378 standard control=0xca\njoystick 0x378\n",
         "after 0x04 the control register read 0xca, bits 1 to 3 = 5 where a port that reads its "
         "pins shows 2"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunOn(c.machine);
        EXPECT_EQ(run.exit_code, 0) << c.machine;
        EXPECT_NE(run.out.find("Support for 1 button joystick detected\n"), std::string::npos)
            << c.machine;
        EXPECT_EQ(run.err, std::string("lptpad: four buttons ruled out: ") + c.reason +
                               "; it reads a constant or drives those lines push-pull, so FIRE_2 "
                               "to FIRE_4 cannot be seen: try another port mode (standard or "
                               "PS/2) in the firmware setup\n")
            << c.machine;
    }
}

// An extra button held from power-on on a port that reads its pins: the
// pulled reading is right and the released one shows only that button
// low, so the button is named instead of the port's mode.  All three held
// read like a register stuck at the pulled value, which the firmware
// advice covers.
TEST(Diagnose, HeldExtraButtonsAreNamedInsteadOfThePortMode)
{
    const std::string fire2 = "lptpad: pin 14 (AUTOFD, FIRE_2) reads pressed: a stuck switch, or a "
                              "wire touching ground\n";
    const std::string fire3 =
        "lptpad: pin 16 (INIT, FIRE_3) reads pressed: a stuck switch, or a wire touching ground\n";
    const std::string fire4 = "lptpad: pin 17 (SELECT IN, FIRE_4) reads pressed: a stuck switch, "
                              "or a wire touching ground\n";
    const struct {
        const char* held;
        std::string err;
    } cases[] = {
        {"fire_2", fire2},
        {"fire_3", fire3},
        {"fire_4", fire4},
        {"fire_2 fire_4", fire2 + fire4},
        {"fire_2 fire_3 fire_4",
         "lptpad: four buttons ruled out: after 0x04 the control register read 0xca, bits 1 to 3 "
         "= 5 where a port that reads its pins shows 2; it reads a constant or drives those lines "
         "push-pull, so FIRE_2 to FIRE_4 cannot be seen: try another port mode (standard or "
         "PS/2) in the firmware setup\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run =
            RunOn("port 0x378 standard\njoystick 0x378\nat 0 " + std::string(c.held) + "\n");
        EXPECT_EQ(run.exit_code, 0) << c.held;
        EXPECT_NE(run.out.find("Support for 1 button joystick detected\n"), std::string::npos)
            << c.held;
        EXPECT_EQ(run.err, c.err) << c.held;
    }
}

TEST(Diagnose, FourButtonsSayNothingMore)
{
    EXPECT_EQ(RunOn("port 0x378 standard\njoystick 0x378\n").err, "");
}

} // namespace
