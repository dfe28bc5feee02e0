// The guided wiring check: the user is asked for each line of the joystick
// in turn, and each answer names the wire at fault by its pin.
#pragma once

// Runs the check on the port that InitLptPad holds, which reads `buttons`
// fire buttons.  Its result is the exit code: 0 when every line the port
// has is right, 1 otherwise or when a key ended the check early.
int CheckWiring(int buttons);
