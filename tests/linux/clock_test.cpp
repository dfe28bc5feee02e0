// The Linux clocks and the idle: the system's monotonic clock, or the
// simulated PC's when its back end has one, stepped clock included.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "backend/backend.h"
#include "portio/portio.h"
#include "portio/services.h"
#include "sim/scenario.h"
#include "sim/sim.h"

namespace {

TEST(LinuxClock, TheSystemsMonotonicClockInMicroseconds)
{
    UseBackend(PortBackend{});
    const std::uint32_t us = ClockUs();
    const std::uint32_t ms = ClockMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint32_t us_gone = ClockUs() - us;
    const std::uint32_t ms_gone = ClockMs() - ms;
    EXPECT_GE(us_gone, 20000u);
    EXPECT_LT(us_gone, 2000000u);
    EXPECT_GE(ms_gone, us_gone / 1000 - 1);
    EXPECT_LE(ms_gone, us_gone / 1000 + 1);
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
        IdleBriefly();
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::microseconds(4000))
        << "an idle gives the processor away: it sleeps for 40 us";
}

TEST(LinuxClock, TheSimulatedPcsSteppedClockAndItsIdle)
{
    Scenario s;
    std::string error;
    ASSERT_TRUE(ParseScenario("port 0x378 standard\nclock step 400us\n", "t.scn", &s, &error))
        << error;
    SimLoad(s);
    UseBackend(SimBackend(s));
    EXPECT_EQ(ClockUs(), 0u);
    (void)InByte(0x379);
    EXPECT_EQ(ClockUs(), 400u);
    EXPECT_EQ(ClockMs(), 0u);
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i)
        IdleBriefly();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(3))
        << "a stepped clock's idle does not sleep";
    EXPECT_EQ(ClockUs(), 2000u);
    EXPECT_EQ(ClockMs(), 2u);
    UseBackend(PortBackend{});
}

} // namespace
