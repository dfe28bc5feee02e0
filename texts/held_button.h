// What lptpad, LPTPAD.COM and lptpad-input say of a line that reads
// pressed or held where it should be at rest: an extra fire button held
// where four buttons are looked for (its pin, the pin's name and the
// button's), and the cause the wiring check gives a line still held.
// Macros, so that they stay string literals that the compiler checks as
// formats.
#pragma once

#define LPTPAD_HELD_CAUSE_TEXT "a stuck switch, or a wire touching ground"
#define LPTPAD_HELD_BUTTON_TEXT "pin %d (%s, %s) reads pressed: " LPTPAD_HELD_CAUSE_TEXT
