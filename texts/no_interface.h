// What the programs say on the diagnostic stream after the verdict that
// no interface answers: the powered status reading against an idle
// interface's, each status pin not at its idle level, and the likely
// cause of that pattern.  Macros, so that they stay string literals that
// the compiler checks as formats.
#pragma once

#define LPTPAD_POWERED_STATUS_TEXT                                                                 \
    "with 0x%02x on the data lines the status register reads 0x%x: bits 7 to 3 are %d %d %d %d "   \
    "%d, an idle interface shows %d %d %d %d %d"
#define LPTPAD_LOW_PIN_TEXT "pin %d (%s, %s) is low; idle it is high"
#define LPTPAD_LIKELY_CAUSE_TEXT "likely cause: %s"

// The causes, for LPTPAD_LIKELY_CAUSE_TEXT.
#define LPTPAD_PRINTER_ANSWERS_TEXT "a printer, not the interface, answers on this port"
#define LPTPAD_NO_POWER_TEXT                                                                       \
    "nothing powers the interface, or the port does not drive its data lines"
#define LPTPAD_LINE_HELD_TEXT                                                                      \
    "a direction or button held, or a shorted switch or a grounded line in the plug"
