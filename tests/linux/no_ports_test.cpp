// The real-hardware program, run as a user would, on a machine that offers
// it no printer port at all.  Anywhere else the program would drive real
// ports, so the test is skipped there.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/expected_file.h"
#include "tests/support/run_program.h"

namespace {

bool Absent(const char* path)
{
    return access(path, F_OK) != 0 && errno == ENOENT;
}

TEST(LinuxNoPorts, ReportsFourAbsentPortsAndThatPort1DoesNotExist)
{
    if (!Absent("/dev/mem") || !Absent("/proc/sys/dev/parport"))
        GTEST_SKIP() << "/dev/mem or a kernel printer port exists here; the program would use it";

    const ProgramRun run = RunProgram({"1"}, {});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 1);
    // Where it looked, and what to do on a machine without a port.
    ExpectMatchesFile(run.err, std::string(LPTPAD_EXPECTED) + "/no_ports.err.txt");
    ExpectMatchesFile(run.out, std::string(LPTPAD_EXPECTED) + "/no_ports.txt");
}

std::string StatusField(const std::string& status, const std::string& name)
{
    std::istringstream in(status);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    }
    return "missing";
}

// The program's output goes to a pipe that is full already, so it blocks
// in its first write and its status can be read: every capability it was
// started with must be gone by then.
TEST(LinuxNoPorts, HoldsNoCapabilityByTheTimeItWrites)
{
    if (!Absent("/dev/mem") || !Absent("/proc/sys/dev/parport"))
        GTEST_SKIP() << "/dev/mem or a kernel printer port exists here; the program would use it";
    if (StatusField(ReadFile("/proc/self/status"), "CapPrm") == "0000000000000000")
        GTEST_SKIP() << "the program would start without capabilities: no drop to see";

    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string fill(4096, 'x');
    while (write(p[1], fill.data(), fill.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(fcntl(p[1], F_SETFL, 0), 0);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = StartProgram({"1"}, {}, in, p[1]);
    close(in);
    close(p[1]);

    const std::string proc = "/proc/" + std::to_string(pid) + "/status";
    std::string status;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = ReadFile(proc);
    } while (StatusField(status, "State").rfind("S", 0) != 0 &&
             std::chrono::steady_clock::now() < end);
    kill(pid, SIGKILL);
    close(p[0]);
    ProgramRun run;
    WaitProgram(pid, &run);

    ASSERT_EQ(StatusField(status, "State").substr(0, 1), "S") << status;
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
        EXPECT_EQ(StatusField(status, set), "0000000000000000") << set;
    // The bounding set shrinks only for a process holding CAP_SETPCAP.
    if (std::stoull(StatusField(ReadFile("/proc/self/status"), "CapEff"), nullptr, 16) &
        (1ULL << 8)) {
        EXPECT_EQ(StatusField(status, "CapBnd"), "0000000000000000");
    }
}

} // namespace
