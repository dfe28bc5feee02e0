// Explanations of a verdict, on the diagnostic stream: which line of the
// port is at fault and what that usually means.  Standard output keeps
// only the verdict itself.
#pragma once

#include <cstdint>

#include "driver/lptpad.h"

// After "sorry, ...": the powered status reading, each line not at its
// idle level by pin, and the likely cause of that pattern.
void ExplainNoInterface();

// After "Support for 1 button joystick detected": the control reading that
// ruled out four buttons and what it means, or, when an extra button held
// pressed explains it (LptPadHeldButtons), that button's pin in the words
// of texts/held_button.h.
void ExplainOneButton();

// After a refused port: the status lines that read held when one or two
// held lines with the rest at rest explain the refusal, as a stick held
// or a grounded wire does; 0 for the printer's reading, or more lines.
[[nodiscard]] LptPadLineSet HeldStatusLines();
