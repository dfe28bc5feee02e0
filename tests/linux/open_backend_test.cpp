// Start-up's steps against a fake system: the order they run in, and that
// a step which fails gives back what the steps before it took, the last
// first, and nothing else.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/open_backend.h"

namespace {

std::vector<std::string> g_log;
// The step that fails, or "" for none.
std::string g_failing;
const char* g_sim;

bool Step(const std::string& name, std::string* error)
{
    g_log.push_back(name);
    if (name != g_failing)
        return true;
    *error = name + " failed";
    return false;
}

bool Finish(std::string*)
{
    g_log.push_back("finish");
    return true;
}

const char* FakeGetenv(const char* name)
{
    return std::string(name) == "LPTPAD_SIM" ? g_sim : nullptr;
}

bool FakeOpenSimulated(const char*, const char*, PortBackend* backend, std::string* error)
{
    backend->finish = Finish;
    return Step("open simulated", error);
}

bool FakeOpenHardware(const char*, PortBackend* backend, std::string* error)
{
    // A back end that fails to open has let go of everything itself.
    if (!Step("open hardware", error))
        return false;
    backend->finish = Finish;
    return true;
}

bool FakeDropRights(const char*, std::string* error)
{
    return Step("drop rights", error);
}

bool FakeStartExitWork(bool (*finish)(std::string*))
{
    std::string error;
    return Step(finish == Finish ? "exit work" : "exit work without the finish", &error);
}

void FakeUse(const PortBackend& backend)
{
    g_log.push_back(backend.finish == Finish ? "use" : "use without the finish");
}

bool FakeGiveUpRights(const char*, std::string* error)
{
    return Step("give up rights", error);
}

constexpr StartupSys FakeSys(bool (*started_privileged)())
{
    StartupSys sys{};
    sys.getenv = FakeGetenv;
    sys.started_privileged = started_privileged;
    sys.give_up_rights = FakeGiveUpRights;
    sys.open_simulated = FakeOpenSimulated;
    sys.open_hardware = FakeOpenHardware;
    sys.drop_rights = FakeDropRights;
    sys.start_exit_work = FakeStartExitWork;
    sys.use = FakeUse;
    return sys;
}

const StartupSys kFakeSys = FakeSys([]() { return false; });

// The same system for a program started with raised privileges.
const StartupSys kFakePrivilegedSys = FakeSys([]() { return true; });

bool RunPrivileged(std::string* error)
{
    return Step("privileged", error);
}

void UndoPrivileged()
{
    g_log.push_back("undo privileged");
}

const PrivilegedStep kPrivileged = {RunPrivileged, UndoPrivileged};

using Log = std::vector<std::string>;

TEST(OpenBackend, AFailedStepGivesBackWhatTheStepsBeforeTookInReverse)
{
    const struct {
        const char* sim;
        bool privileged;
        const char* failing;
        Log log;
    } cases[] = {
        {nullptr, true, "", {"open hardware", "privileged", "drop rights", "exit work", "use"}},
        {"demo", true, "", {"open simulated", "privileged", "exit work", "use"}},
        {nullptr, false, "", {"open hardware", "drop rights", "exit work", "use"}},
        {nullptr, true, "open hardware", {"open hardware"}},
        {"demo", true, "open simulated", {"open simulated"}},
        {nullptr, true, "privileged", {"open hardware", "privileged", "finish"}},
        {nullptr,
         true,
         "drop rights",
         {"open hardware", "privileged", "drop rights", "undo privileged", "finish"}},
        {nullptr, false, "drop rights", {"open hardware", "drop rights", "finish"}},
        {nullptr,
         true,
         "exit work",
         {"open hardware", "privileged", "drop rights", "exit work", "undo privileged", "finish"}},
        {"demo",
         true,
         "exit work",
         {"open simulated", "privileged", "exit work", "undo privileged", "finish"}},
    };
    for (const auto& c : cases) {
        g_log.clear();
        g_failing = c.failing;
        g_sim = c.sim;
        bool simulated = false;
        std::string error;
        const bool ok =
            OpenBackendOn(kFakeSys, c.privileged ? &kPrivileged : nullptr, &simulated, &error);
        const std::string label = std::string(c.sim ? c.sim : "hardware") +
                                  ", failing: " + (*c.failing ? c.failing : "none");
        EXPECT_EQ(ok, *c.failing == '\0') << label;
        EXPECT_EQ(g_log, c.log) << label;
        EXPECT_EQ(simulated, c.sim != nullptr) << label;
        const std::string failing = c.failing;
        const std::string expected_error =
            failing == "exit work"
                ? "the C library has no room for the work to be done at exit, so the port "
                  "could not be put back; nothing was touched"
            : failing.empty() ? ""
                              : failing + " failed";
        EXPECT_EQ(error, expected_error) << label;
    }
}

// Nothing is undone twice: a start-up that failed and one that follows it
// each give back only their own steps.
TEST(OpenBackend, EachStartUpUnwindsOnlyItsOwnSteps)
{
    g_sim = nullptr;
    std::string error;
    bool simulated = false;
    g_failing = "";
    g_log.clear();
    ASSERT_TRUE(OpenBackendOn(kFakeSys, &kPrivileged, &simulated, &error));
    g_failing = "drop rights";
    g_log.clear();
    EXPECT_FALSE(OpenBackendOn(kFakeSys, nullptr, &simulated, &error));
    EXPECT_EQ(g_log, (Log{"open hardware", "drop rights", "finish"}));
}

// A privileged start gives its rights up before the simulated PC opens a
// file, and a failure there stops it before anything is opened; on the
// real ports the rights are kept until the ports are held.
TEST(OpenBackend, APrivilegedStartGivesUpItsRightsBeforeTheSimulatedPc)
{
    const struct {
        const char* sim;
        const char* failing;
        Log log;
    } cases[] = {
        {"demo", "", {"give up rights", "open simulated", "privileged", "exit work", "use"}},
        {"/tmp/x.scn", "give up rights", {"give up rights"}},
        {nullptr, "", {"open hardware", "privileged", "drop rights", "exit work", "use"}},
        // Refused as a slip before anything, the rights included.
        {"", "", {}},
    };
    for (const auto& c : cases) {
        g_log.clear();
        g_failing = c.failing;
        g_sim = c.sim;
        bool simulated = false;
        std::string error;
        const bool ok = OpenBackendOn(kFakePrivilegedSys, &kPrivileged, &simulated, &error);
        const std::string label = c.sim ? c.sim : "hardware";
        EXPECT_EQ(ok, *c.failing == '\0' && !(c.sim && *c.sim == '\0')) << label;
        EXPECT_EQ(g_log, c.log) << label;
        if (*c.failing) {
            EXPECT_EQ(error, std::string(c.failing) + " failed") << label;
        }
    }
}

} // namespace
