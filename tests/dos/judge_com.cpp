// JUDGE.COM: the wiring check's judging table on the DOS build, so that
// LPTPAD.COM's compiler and machine code are held to the same findings as
// the host's.  Run under dosrun; one line for each case that differs, then
// the count, and exit code 0 only when every case is as the table says.
#include <cstdint>

#include "portio/services.h"
#include "tester/judge.h"
#include "tester/lptpad_main.h"
#include "tester/timeline.h"
#include "tests/core/judge_table.h"

namespace {

Timeline g_timeline;
CheckRun g_run;

bool Differs(const char* name, const Text& got, const char* want)
{
    // dosrun counts the instructions between two key tests.
    (void)PollKey();
    if (Same(got.s, want))
        return false;
    Print("%s: \"%s\", not \"%s\"\n", name, got.s, want);
    return true;
}

} // namespace

int LptPadMain(int, char**)
{
    int failed = 0;
    for (int i = 0; i < kStepCaseCount; ++i) {
        const StepCase& c = kStepCases[i];
        BuildTimeline(c, &g_timeline);
        Text got{};
        DescribeStep(JudgeStep(g_timeline, c.line), &got);
        failed += Differs(c.name, got, c.want) ? 1 : 0;
    }
    for (int i = 0; i < kRunCaseCount; ++i) {
        const RunCase& c = kRunCases[i];
        BuildRun(c, &g_run);
        Text got{};
        DescribeRun(g_run, &got);
        failed += Differs(c.name, got, c.want) ? 1 : 0;
    }
    const int total = kStepCaseCount + kRunCaseCount;
    Print("%d of %d cases as the table says\n", total - failed, total);
    return failed == 0 ? 0 : 1;
}

int LptPadCheckMain(std::int16_t, int, const CheckForms&, const char*)
{
    return LptPadMain(0, nullptr);
}
