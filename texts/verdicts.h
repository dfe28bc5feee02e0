// The test program's words for InitLptPad's failures, each with the port
// number for its %d.  Macros, so that they stay string literals that the
// compiler checks as formats; lptpad-input quotes them as well.
#pragma once

#define LPTPAD_OUT_OF_RANGE_TEXT "command error, port number %d is out of range (1-4)"
#define LPTPAD_NO_PORT_TEXT "error, parallel port %d does not exist"
#define LPTPAD_NO_INTERFACE_TEXT "sorry, your parallel port %d does not support the interface"

// Why a port found one-button cannot have its extra buttons checked or
// used, in the check's summary and its refusal of 4 buttons, and in
// lptpad-input's refusal of --buttons 4.
#define LPTPAD_CANNOT_READ_CONTROL_TEXT "this port cannot read its control lines"
