// What lptpad, LPTPAD.COM and lptpad-input say of an extra fire button
// that reads pressed where four buttons are looked for: its pin, the
// pin's name and the button's.  A macro, so that it stays a string
// literal that the compiler checks as a format.
#pragma once

#define LPTPAD_HELD_BUTTON_TEXT                                                                    \
    "pin %d (%s, %s) reads pressed: a stuck switch, or a wire touching ground"
