#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tester/survey.h"
#include "tests/support/fake_port.h"

namespace {

using Log = std::vector<std::string>;

class Survey : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFake();
    }
};

TEST_F(Survey, MachineWithoutPortsTouchesNoRegister)
{
    ReportAllPorts();
    EXPECT_EQ(g_fake.printed, "Parallel port 1 does not exist\n"
                              "Parallel port 2 does not exist\n"
                              "Parallel port 3 does not exist\n"
                              "Parallel port 4 does not exist\n"
                              "\n");
    EXPECT_EQ(g_fake.log, (Log{"lpt 1", "lpt 2", "lpt 3", "lpt 4"}));
}

TEST_F(Survey, EachOutcomeWithItsAccessesAndRestore)
{
    struct Case {
        const char* name;
        std::uint8_t ctrl;              // control register as found
        std::vector<std::uint8_t> data; // successive data register reads
        const char* line;
        Log log;
    } cases[] = {
        {"faulty",
         0xcc,
         {0xff, 0xff},
         "Parallel port 2 (0x278) is faulty or set to input mode\n",
         {"lpt 2", "in 0x27a", "out 0x27a 0xcc", "inw 0x278", "in 0x278", "out 0x278 0x55",
          "inw 0x278", "in 0x278", "out 0x27a 0xcc", "out 0x278 0xff"}},
        {"second pattern lost",
         0xcc,
         {0x12, 0x55, 0xa8},
         "Parallel port 2 (0x278) is faulty or set to input mode\n",
         {"lpt 2", "in 0x27a", "out 0x27a 0xcc", "inw 0x278", "in 0x278", "out 0x278 0x55",
          "inw 0x278", "in 0x278", "out 0x278 0xaa", "inw 0x278", "in 0x278", "out 0x27a 0xcc",
          "out 0x278 0x12"}},
        {"standard",
         0xcc,
         {0x12, 0x55, 0xaa, 0x55, 0xaa},
         "Parallel port 2 (0x278) is non-bidirectional or in standard mode\n",
         {"lpt 2",          "in 0x27a",       "out 0x27a 0xcc", "inw 0x278",
          "in 0x278",       "out 0x278 0x55", "inw 0x278",      "in 0x278",
          "out 0x278 0xaa", "inw 0x278",      "in 0x278",       "out 0x27a 0xec",
          "out 0x278 0x55", "inw 0x278",      "in 0x278",       "out 0x278 0xaa",
          "inw 0x278",      "in 0x278",       "out 0x27a 0xcc", "out 0x278 0x12"}},
        {"bidirectional, found in input mode",
         0xec,
         {0x12, 0x55, 0xaa, 0xff},
         "Parallel port 2 (0x278) is bidirectional using control port bit 5\n",
         {"lpt 2", "in 0x27a", "out 0x27a 0xcc", "inw 0x278", "in 0x278", "out 0x278 0x55",
          "inw 0x278", "in 0x278", "out 0x278 0xaa", "inw 0x278", "in 0x278", "out 0x27a 0xec",
          "out 0x278 0x55", "inw 0x278", "in 0x278", "out 0x27a 0xec", "out 0x278 0x12"}},
    };
    for (const Case& c : cases) {
        ResetFake();
        g_fake.lpt[1] = 0x278;
        Script(0x27a, {c.ctrl}, 0xff);
        Script(0x278, c.data, 0xff);
        ReportPort(2);
        EXPECT_EQ(g_fake.printed, c.line) << c.name;
        EXPECT_EQ(g_fake.log, c.log) << c.name;
    }
}

TEST_F(Survey, CoversAllFourPortsInOrder)
{
    g_fake.lpt[0] = 0x378;
    g_fake.lpt[3] = 0x3bc;
    ReportAllPorts();
    EXPECT_EQ(g_fake.printed, "Parallel port 1 (0x378) is faulty or set to input mode\n"
                              "Parallel port 2 does not exist\n"
                              "Parallel port 3 does not exist\n"
                              "Parallel port 4 (0x3bc) is faulty or set to input mode\n"
                              "\n");
}

} // namespace
