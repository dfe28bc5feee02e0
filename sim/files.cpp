// The scenario file of the simulated PC, and the opening of it from that
// file and a trace.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formatting/quote.h"
#include "sim/machine.h"
#include "sim/sim.h"
#include "sim/trace.h"
#include "texts/scenario_file.h"

namespace {

// Nothing but a regular file of a bounded size is read: a FIFO or a device
// would block the start or feed it without end.
constexpr std::size_t kMaxScenarioBytes = kLptPadScenarioMaxBytes;
constexpr char kTooLarge[] = "is larger than " LPTPAD_SCENARIO_MAX_TEXT;

bool ReadScenarioFile(const char* path, std::string* text, struct stat* st, std::string* error)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error =
            "cannot open scenario file " + Quote(path, kShownNameMax) + ": " + std::strerror(errno);
        return false;
    }
    const char* problem = nullptr;
    if (fstat(fd, st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st->st_mode)) {
        problem = "not a regular file";
    } else if (static_cast<std::uint64_t>(st->st_size) > kMaxScenarioBytes) {
        problem = kTooLarge;
    } else {
        // The size fstat gives is not the last word: files under /proc say
        // 0, and a file may grow while it is read.  One byte past the limit
        // is enough to know it is over.
        text->reserve(static_cast<std::size_t>(st->st_size) + 1);
        // Whole chunks, since some files under /proc refuse a read of an
        // odd length; what comes past the limit is dropped.
        char chunk[16384];
        while (text->size() <= kMaxScenarioBytes) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = std::strerror(errno);
                break;
            }
            if (n == 0)
                break;
            text->append(
                chunk, std::min(static_cast<std::size_t>(n), kMaxScenarioBytes + 1 - text->size()));
        }
        if (!problem && text->size() > kMaxScenarioBytes)
            problem = kTooLarge;
    }
    close(fd);
    if (problem) {
        *error = Shown(path, kShownNameMax) + ": " + problem;
        return false;
    }
    return true;
}

// The scenario file of the last OpenSimulatedPc that succeeded.
struct stat g_scenario_file;
bool g_from_file;

} // namespace

bool OpenSimulatedPc(const char* machine, const char* trace, PortBackend* backend,
                     std::string* error)
{
    std::string text;
    const std::string name = machine;
    struct stat& scenario_file = g_scenario_file;
    const bool from_file = name != "demo";
    g_from_file = false;
    if (!from_file) {
        text = kDemoScenario;
    } else if (!ReadScenarioFile(machine, &text, &scenario_file, error)) {
        return false;
    }
    Scenario scenario;
    if (!ParseScenario(text, name, &scenario, error))
        return false;
    std::FILE* out = nullptr;
    if (trace && *trace) {
        out = OpenTrace(trace, from_file ? &scenario_file : nullptr, error);
        if (!out)
            return false;
    }
    SimLoad(scenario);
    SimTraceTo(out, trace && *trace ? trace : "");
    *backend = SimBackend(scenario);
    g_from_file = from_file;
    return true;
}

const struct stat* SimScenarioFile()
{
    return g_from_file ? &g_scenario_file : nullptr;
}

PortBackend SimBackend(const Scenario& scenario)
{
    PortBackend backend{};
    backend.in_byte = SimInByte;
    backend.out_byte = SimOutByte;
    backend.in_word = SimInWord;
    backend.get_lpt_base = SimGetLptBase;
    backend.key_test = SimKeyTest;
    backend.finish = SimFinish;
    backend.where_looked = SimWhereLooked;
    backend.elapsed_us = SimElapsedUs;
    backend.idle = scenario.clock_step_us ? SimIdle : nullptr;
    backend.lpt_table = SimBiosData;
    backend.clock_step_us = static_cast<std::uint32_t>(scenario.clock_step_us);
    return backend;
}
