// The record's machine against a port the simulated PC cannot be: each
// reading that it would give otherwise is named in the header, and the
// statements are the nearest it has.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tester/record.h"
#include "tester/survey.h"
#include "tests/support/fake_port.h"

namespace {

constexpr CheckForms kForms{"lptpad --check", "--buttons", "--record"};

const std::string kHeader = "# lptpad 1.0.0: a record of the wiring check, lptpad --check 1\n"
                            "# Replay it: LPTPAD_SIM=<this file> lptpad --check 1\n"
                            "# Times are microseconds from the check's start; every change of "
                            "the\n# joystick's lines is as the check read it.\n";

// A port at 0x378 that the survey finds standard, with its control
// register read as ctrl and its data register as data.
void SurveyStandard(std::uint8_t ctrl, std::uint8_t data)
{
    Script(0x37a, {ctrl}, ctrl);
    Script(0x378, {data, 0x55, 0xaa, 0x55, 0xaa}, 0xff);
}

// Detection with the interface idle and four buttons read as a port of the
// simulated PC reads them, unless a case changes it.
Detection Idle()
{
    return Detection{true, 0x7f, true, 0xca, 0xc4, 0, {0xff, 0x7f, 0xc4}};
}

struct Case {
    const char* name;
    void (*machine)();
    Detection seen;
    std::string record; // up to the key
};

const Case kCases[] = {
    {"the simulated PC's own port: nothing left out", [] { SurveyStandard(0xcc, 0x00); }, Idle(),
     kHeader + "\nlpt 1 0x378\nport 0x378 standard\njoystick 0x378 buttons=4\n"},
    // As QEMU's port is: control bits 6 and 7 read 0, so every control
    // reading differs in them, and the button lines still read right.
    {"control bits 6 and 7 read 0", [] { SurveyStandard(0x0c, 0x00); },
     Detection{true, 0x7f, true, 0x0a, 0x04, 0, {0xff, 0x7f, 0x04}},
     kHeader +
         "# Not reproduced:\n"
         "#   port 0x378, the control register as found: read 0xc, the simulated port gives 0xcc\n"
         "#   port 0x378, the control register after the pull: read 0xa, the simulated port "
         "gives 0xca\n"
         "#   port 0x378, the control register after the release: read 0x4, the simulated port "
         "gives 0xc4\n"
         "#   port 0x378, the control register at the dump: read 0x4, the simulated port gives "
         "0xc4\n"
         "\nlpt 1 0x378\nport 0x378 standard\njoystick 0x378 buttons=4\n"},
    // Pulled and released read apart, but not as pins: the nearest is the
    // constant of the pull, which keeps the one-button verdict.
    {"a control register of pins and latch", [] { SurveyStandard(0xcc, 0x00); },
     Detection{true, 0x7f, true, 0xc8, 0xc4, 0, {0xff, 0x7f, 0xc4}},
     kHeader +
         "# Not reproduced:\n"
         "#   port 0x378, the control register as found: read 0xcc, the simulated port gives "
         "0xc8\n"
         "#   port 0x378, the control register after the release: read 0xc4, the simulated port "
         "gives 0xc8\n"
         "#   port 0x378, the control register at the dump: read 0xc4, the simulated port gives "
         "0xc8\n"
         "\nlpt 1 0x378\nport 0x378 standard control=0xc8\njoystick 0x378 buttons=1\n"},
    {"status bits 0 to 2 that change", [] { SurveyStandard(0xcc, 0x00); },
     Detection{true, 0x7d, true, 0xca, 0xc4, 0, {0xff, 0x7f, 0xc4}},
     kHeader +
         "# Not reproduced:\n"
         "#   port 0x378, the status register at the dump: read 0x7f, the simulated port gives "
         "0x7d\n"
         "\nlpt 1 0x378\nport 0x378 standard status=5\njoystick 0x378 buttons=4\n"},
    {"a faulty data register that does not read 0xff",
     [] {
         Script(0x37a, {0xcc}, 0xcc);
         Script(0x378, {0x00, 0x00}, 0x00);
     },
     Detection{true, 0x7f, true, 0xca, 0xc4, 0, {0x00, 0x7f, 0xc4}},
     kHeader +
         "# Not reproduced:\n"
         "#   port 0x378, the faulty data register as found: read 0x0, the simulated port gives "
         "0xff\n"
         "#   port 0x378, the data register at the dump: read 0x0, the simulated port gives "
         "0xff\n"
         "\nlpt 1 0x378\nport 0x378 faulty\njoystick 0x378 buttons=4\n"},
    // An extra button held: the port reads its pins, and the record holds
    // the button from the start.
    {"a held extra button", [] { SurveyStandard(0xcc, 0x00); },
     Detection{true, 0x7f, true, 0xca, 0xc6, 0x20, {0xff, 0x7f, 0xc6}},
     kHeader + "\nlpt 1 0x378\nport 0x378 standard\njoystick 0x378 buttons=4\nat 0us FIRE_2\n"},
    {"an extended BIOS data area below 639 KiB",
     [] {
         SurveyStandard(0xcc, 0x00);
         g_fake.table = {0x378, 0, 0, 0x9f80};
         g_fake.base_kib = 638;
     },
     Idle(),
     kHeader + "# Not reproduced:\n"
               "#   the extended BIOS data area in the table's slot 4, at segment 0x9f80\n"
               "\nlpt 1 0x378\nport 0x378 standard\njoystick 0x378 buttons=4\n"},
    {"ports from the kernel's list",
     [] {
         SurveyStandard(0xcc, 0x00);
         g_fake.table_own = false;
     },
     Idle(),
     kHeader + "# The ports as found: the BIOS table, then the kernel's list for the\n"
               "# slots the table leaves empty, written as the table's words: where a\n"
               "# port does not exist, a replay explains it by these words alone.\n"
               "\nlpt 1 0x378\nport 0x378 standard\njoystick 0x378 buttons=4\n"},
    {"a refused port with lines low", [] { SurveyStandard(0xcc, 0x00); },
     Detection{true, 0xdf, false, 0, 0, 0, {0, 0, 0}},
     kHeader + "\nlpt 1 0x378\nport 0x378 standard\njoystick 0x378 buttons=4\n"
               "at 0us DOWN FIRE_1\n"},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class RecordedMachine : public ::testing::TestWithParam<Case> {};

TEST_P(RecordedMachine, NamesWhatItCannotReproduce)
{
    const Case& c = GetParam();
    ResetFake();
    g_fake.lpt[0] = 0x378;
    c.machine();
    ReportAllPorts();
    RecordStart("rec.scn", kForms, 1, 0);
    RecordMachine(1, c.seen);
    EXPECT_TRUE(RecordEnd());
    const std::string& r = g_fake.record;
    EXPECT_EQ(r.substr(0, r.rfind("key ")), c.record);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordedMachine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Two slots of one port are one port to the simulated PC, and a port that
// overlaps another has no place in it.
TEST(RecordedMachine, PortsSharedOrOverlappingAreWrittenOnce)
{
    ResetFake();
    g_fake.lpt[0] = 0x378;
    g_fake.lpt[1] = 0x378;
    g_fake.lpt[2] = 0x379;
    for (std::uint16_t base : {0x378, 0x379}) {
        Script(static_cast<std::uint16_t>(base + 2), {}, 0xcc);
        Script(base, {}, 0x00);
    }
    ReportAllPorts();
    RecordStart("rec.scn", kForms, 1, 0);
    RecordMachine(1, Idle());
    const std::string& r = g_fake.record;
    EXPECT_NE(r.find("#   a port overlapping another, left out: the one at 0x379\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("\nlpt 1 0x378\nlpt 2 0x378\nlpt 3 0x379\nport 0x378 faulty\njoystick"),
              std::string::npos)
        << r;
    EXPECT_TRUE(RecordEnd());
}

} // namespace
