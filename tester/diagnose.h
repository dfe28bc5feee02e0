// Explanations of a verdict, on the diagnostic stream: which line of the
// port is at fault and what that usually means.  Standard output keeps
// only the verdict itself.
#pragma once

#include <cstdint>

// After "sorry, ...": the powered status reading, each line not at its
// idle level by pin, and the likely cause of that pattern.
void ExplainNoInterface();

// After "Support for 1 button joystick detected": the control reading that
// ruled out four buttons and what it means.
void ExplainOneButton();
