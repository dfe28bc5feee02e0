// The joystick as the kernel's input layer sees it: two axes from -1 to 1
// and one or four buttons, in the codes joydev and games expect of a
// joystick.
#pragma once

#include <cstddef>

#include <linux/input.h>

#include "driver/lptpad.h"

// The axes in the order their events go out, X first.
constexpr int kAxes[] = {ABS_X, ABS_Y};

// What each of the joystick's lines is to the input layer: one end of an
// axis (-1 or 1), or a button, which reads 1 while pressed.
struct InputLine {
    std::int16_t LptPadFlags::*flag;
    int type; // EV_ABS or EV_KEY
    int code;
    int value;
};

// In the order of kLptPadLines.  Left and up are -1, as on every joystick
// the kernel knows; a one-button port has only BTN_TRIGGER.
inline constexpr InputLine kInputLines[] = {
    {&LptPadFlags::UP, EV_ABS, ABS_Y, -1},          {&LptPadFlags::DOWN, EV_ABS, ABS_Y, 1},
    {&LptPadFlags::LEFT, EV_ABS, ABS_X, -1},        {&LptPadFlags::RIGHT, EV_ABS, ABS_X, 1},
    {&LptPadFlags::FIRE_1, EV_KEY, BTN_TRIGGER, 1}, {&LptPadFlags::FIRE_2, EV_KEY, BTN_THUMB, 1},
    {&LptPadFlags::FIRE_3, EV_KEY, BTN_THUMB2, 1},  {&LptPadFlags::FIRE_4, EV_KEY, BTN_TOP, 1},
};

[[nodiscard]] constexpr bool InputLinesFollowTheDriver()
{
    if (sizeof kInputLines / sizeof kInputLines[0] != kLptPadLineCount)
        return false;
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if (kInputLines[i].flag != kLptPadLines[i].flag)
            return false;
    }
    return true;
}
static_assert(InputLinesFollowTheDriver(), "one entry per line, in the driver's order");

// Both axes, every button and the report that closes them.
constexpr std::size_t kMaxEvents = sizeof kAxes / sizeof kAxes[0] + kLptPadMaxButtons + 1;

// Where an axis stands: the sum of its lines' ends that are held.
[[nodiscard]] int Axis(const LptPadFlags& s, int code);

// The events that take a reader from prev to cur: each changed axis, X
// first, then each changed button in FIRE order, then one SYN_REPORT.
// Nothing at all when nothing changed.  Only the first `buttons` (1 or 4)
// fire lines count.  Returns how many were stored in out.
[[nodiscard]] std::size_t MapSample(const LptPadFlags& prev, const LptPadFlags& cur, int buttons,
                                    input_event (&out)[kMaxEvents]);

// Writes what MapSample gives for prev to cur to fd in one write.  False,
// with errno set, when the descriptor did not take it all.
[[nodiscard]] bool EmitSample(int fd, const LptPadFlags& prev, const LptPadFlags& cur, int buttons);
