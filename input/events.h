// The joystick as the kernel's input layer sees it: two axes from -1 to 1
// and one or four buttons, in the codes joydev and games expect of a
// joystick.
#pragma once

#include <cstddef>

#include <linux/input.h>

#include "driver/lptpad.h"

// Two axes, four buttons and the report that closes them.
constexpr std::size_t kMaxEvents = 7;

// Button codes for FIRE_1 to FIRE_4; a one-button port has only the first.
constexpr int kFireKeys[4] = {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP};

// Left and up are -1, as on every joystick the kernel knows.
[[nodiscard]] int AxisX(const LptPadFlags& s);
[[nodiscard]] int AxisY(const LptPadFlags& s);

// The events that take a reader from prev to cur: each changed axis, X
// first, then each changed button in FIRE order, then one SYN_REPORT.
// Nothing at all when nothing changed.  FIRE_2 to FIRE_4 count only when
// four is true.  Returns how many were stored in out.
[[nodiscard]] std::size_t MapSample(const LptPadFlags& prev, const LptPadFlags& cur, bool four,
                                    input_event (&out)[kMaxEvents]);

// Writes what MapSample gives for prev to cur to fd in one write.  False,
// with errno set, when the descriptor did not take it all.
[[nodiscard]] bool EmitSample(int fd, const LptPadFlags& prev, const LptPadFlags& cur, bool four);
