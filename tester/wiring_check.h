// The guided wiring check: the user is asked for each line of the joystick
// in turn, and each answer names the wire at fault by its pin.
#pragma once

#include "driver/lptpad.h"

// Why a check asks for fewer than all kLptPadLineCount lines.
enum class FewerLines {
    kNone,       // the port reads four buttons and four were checked
    kCannotRead, // the port's control register does not read its pins
    kHeldButton, // the one-button verdict rests on an extra button held
    kAskedOne,   // the user asked for one button on a port that reads four
};

struct CheckPlan {
    int buttons;        // the lines read are the first LptPadLinesRead(buttons)
    FewerLines fewer;   // and, when fewer than all, why
    LptPadLineSet held; // lines that read held as the port was taken
    const char* option; // the platform's form of the button option ("--buttons")
};

// Runs the check on the port that InitLptPad (or InitLptPadWithout) holds.
// Its result is the exit code: 0 when every line asked for is right and
// was seen to come back and none read held as the port was taken, 1
// otherwise or when a key ended the check early.
int CheckWiring(const CheckPlan& plan);
