#include "tester/advice.h"

#include "tester/judge.h"
#include "tester/switch_model.h"
#include "texts/input_filters.h"

namespace {

bool Stopped(const AdviceFacts& f)
{
    return f.stopped;
}

bool Unsettled(const AdviceFacts& f)
{
    return f.unsettled;
}

bool Lost(const AdviceFacts& f)
{
    return f.lost;
}

bool NoneTimed(const AdviceFacts& f)
{
    return !f.timed;
}

bool PastEveryWindow(const AdviceFacts& f)
{
    return f.bounce_tenths > kLongestCoveredTenths;
}

bool DefaultCovers(const AdviceFacts& f)
{
    return f.window_ms == kDefaultDebounceMs;
}

bool Always(const AdviceFacts&)
{
    return true;
}

#define NO_WINDOW "No debounce window advised: "
#define DEFAULT_WINDOW "the default " LPTPAD_DEBOUNCE_OPTION " "

} // namespace

// The advice is withheld where the longest bounce may not have been seen,
// and it names no window that lptpad-input refuses or that is narrower
// than its default.
extern const AdviceRule kAdviceRules[] = {
    {Window::kStopped, Stopped, false, NO_WINDOW "the check was stopped by ",
     NO_WINDOW "the check was stopped by ", nullptr, nullptr},
    {Window::kUnsettled, Unsettled, false, NO_WINDOW "a line never settled.",
     NO_WINDOW "a line never settled.", nullptr, nullptr},
    {Window::kUntimed, Lost, false, NO_WINDOW "a step changed too often to time.",
     NO_WINDOW "a step changed too often to time.", nullptr, nullptr},
    {Window::kNoneTimed, NoneTimed, false, nullptr, nullptr, nullptr, nullptr},
    {Window::kReplace, PastEveryWindow, true, "longer than any debounce window (",
     "longer than any debounce window (", " ms): clean or replace that switch.",
     " ms): clean or replace that switch."},
    {Window::kDefault, DefaultCovers, true, DEFAULT_WINDOW, "a debounce window of ", " covers it.",
     " ms covers it."},
    {Window::kWider, Always, true, LPTPAD_INPUT_PROGRAM " " LPTPAD_DEBOUNCE_OPTION " ",
     "a debounce window of ", " suits this stick.", " ms suits this stick."},
};

const AdviceRule& AdviceRuleFor(Window window)
{
    int i = 0;
    while (kAdviceRules[i].window != window)
        ++i;
    return kAdviceRules[i];
}
