// The wiring check's judging, case by case from the table that JUDGE.COM
// runs on the DOS build too.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/judge_table.h"

namespace {

TEST(JudgeStep, EachScriptedStepGivesItsFindings)
{
    static Timeline t; // too large for a thread's stack in every build
    for (int i = 0; i < kStepCaseCount; ++i) {
        const StepCase& c = kStepCases[i];
        BuildTimeline(c, &t);
        Text got{};
        DescribeStep(JudgeStep(t, c.line), &got);
        EXPECT_EQ(std::string(got.s), c.want) << c.name;
    }
}

TEST(JudgeRun, EachRunGivesItsConclusionsAndAdvice)
{
    for (int i = 0; i < kRunCaseCount; ++i) {
        const RunCase& c = kRunCases[i];
        CheckRun run{};
        BuildRun(c, &run);
        Text got{};
        DescribeRun(run, &got);
        EXPECT_EQ(std::string(got.s), c.want) << c.name;
    }
}

// The sampling keeps the first changes of a step and then only its sums:
// the wiring verdict still stands, and the step says its timing is lost.
TEST(Timeline, AFullStepKeepsItsSumsAndSaysSo)
{
    static Timeline t;
    StartTimeline(&t, 0);
    BeginPhase(&t, Phase::kPush, 0);
    NoteSample(&t, Phase::kPush, 0, 0);
    for (int i = 1; i <= kTimelineChanges + 3; ++i)
        NoteSample(&t, Phase::kPush, static_cast<std::uint32_t>(i) * 10, i % 2 ? U : 0);
    NoteSample(&t, Phase::kPush, 100000, U);
    EXPECT_EQ(t.count, kTimelineChanges);
    EXPECT_TRUE(t.full);
    EXPECT_TRUE(t.phase[0].lost);
    EXPECT_EQ(t.phase[0].changed, U);
    EXPECT_EQ(t.phase[0].steady & U, U);
    EXPECT_EQ(t.phase[0].end_lines, U);
}

} // namespace
