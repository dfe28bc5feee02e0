// The summary's advice on lptpad-input's filters as one table of rules,
// tried in order: the first whose condition holds gives the advice and
// its words.  judge.cpp applies the conditions, check_print.cpp prints
// the words; both builds use this table, and the figures it works on are
// the ones printed, in tenths of a millisecond (switch_model.h).
#pragma once

#include "tester/judge.h"

// What the rules look at, gathered from the whole run.
struct AdviceFacts {
    bool stopped;      // by a key or Ctrl-C
    bool unsettled;    // a line never settled
    bool lost;         // a step changed too often to time
    bool timed;        // some switch was timed
    int bounce_tenths; // the longest bounce, closing or opening
    int window_ms;     // the window that covers it, not below the default
};

struct AdviceRule {
    Window window;
    bool (*holds)(const AdviceFacts& f);
    // The advice's line, or, after the line naming the longest bounce
    // (when `longest`), its second line.  The window in milliseconds
    // stands between `before` and `after` where `after` is not null; each
    // has its form where lptpad-input is built and its form without it.
    bool longest;
    const char* before_with_input;
    const char* before;
    const char* after_with_input;
    const char* after;
};

extern const AdviceRule kAdviceRules[];

// The rule that gave `window`.
[[nodiscard]] const AdviceRule& AdviceRuleFor(Window window);
