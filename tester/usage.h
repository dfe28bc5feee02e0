// How the program is called: the usage line that a run without an argument
// prints, and what the platforms' help adds to it (--help on Linux, /? on
// DOS).  Macros, so that each platform joins its own lines to them as one
// string literal; none holds a %.
#pragma once

#define LPTPAD_USAGE_TEXT "Usage: lptpad <port number>\n"

#define LPTPAD_ABOUT_TEXT                                                                          \
    "Test a digital joystick interface on a PC printer port: survey the printer\n"                 \
    "ports, check that the interface answers on the port given, and show its\n"                    \
    "directions and fire buttons live until a key is pressed.\n"                                   \
    "\n"                                                                                           \
    "The port number is 1 to 4, a printer port of the BIOS table. Only the first\n"                \
    "character of the argument counts: any other gives a port number out of range.\n"
