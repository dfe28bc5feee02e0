// How the program is called: the usage line that a run without an argument
// prints, and what the platforms' help adds to it (--help on Linux, /? on
// DOS).  Macros, so that each platform joins its own lines to them as one
// string literal; none holds a % but the usage error's.
#pragma once

#define LPTPAD_USAGE_TEXT "Usage: lptpad <port number>\n"

#define LPTPAD_ABOUT_TEXT                                                                          \
    "Test a digital joystick interface on a PC printer port: survey the printer\n"                 \
    "ports, check that the interface answers on the port given, and show its\n"                    \
    "directions and fire buttons live until a key is pressed.\n"                                   \
    "\n"                                                                                           \
    "The port number is 1 to 4, a printer port of the BIOS table. Only the first\n"                \
    "character of the argument counts: any other gives a port number out of range.\n"

// The wiring check in the help, with the platform's form of it between
// the two ("lptpad --check", "LPTPAD /C").
#define LPTPAD_CHECK_HELP_BEFORE "\nThe wiring check, "
#define LPTPAD_CHECK_HELP_AFTER                                                                    \
    " <port number>, asks for each direction and\n"                                                \
    "button in turn and names the wire that is wrong by its pin: exit code 0 when\n"               \
    "every line is right, 1 otherwise.\n"
// Then the button option, its form between these ("--buttons", "/B").
#define LPTPAD_CHECK_BUTTONS_BEFORE "After the port number, "
#define LPTPAD_CHECK_BUTTONS_AFTER                                                                 \
    " 1 or 4 checks that many fire buttons\n"                                                      \
    "whatever detection found: 1 for a one-button stick on a port that reads four.\n"

// Then the record option, its form between these ("--record", "/R").
#define LPTPAD_CHECK_RECORD_BEFORE "And "
#define LPTPAD_CHECK_RECORD_AFTER                                                                  \
    " FILE writes what the check read to FILE: a scenario that\n"                                  \
    "replays the run on lptpad's simulated PC, to send with a report.\n"

// One line on standard error when the check's word is not followed by
// exactly one port number and at most the button and the record options:
// the word as given, the two options, the program's name, the word.
#define LPTPAD_CHECK_USAGE_TEXT                                                                    \
    "%s needs one port number, 1 to 4, and after it at most %s 1 or 4 and %s FILE, as in %s %s 1"
