// Why lptpad-input will not run on a port that InitLptPad has looked at.
#pragma once

#include <cstdint>
#include <string>

#include "driver/lptpad.h"
#include "input/options.h"

// One line for a negative result of InitLptPad: lptpad's own verdict for
// the same result, so that one look at lptpad's output explains the
// refusal, then what to do about it.
[[nodiscard]] std::string InitFailure(std::int16_t result, int port);

// --buttons against what detection found: the button count to use, 1 or
// 4, in *buttons.  False, with the reason in *error, when the port cannot
// give what was asked for.
[[nodiscard]] bool ChooseButtons(Buttons wanted, std::int16_t detected, int port, int* buttons,
                                 std::string* error);
