// Prints the driver's table of the joystick's lines, one line each in the
// table's order, for the wiring check to compare with the README's table
// and the picture: name|pin|signal|register|bit|inverted|one-button name.
#include <cstdio>

#include "driver/lptpad.h"

int main()
{
    for (const LptPadLine& line : kLptPadLines) {
        const LptSignal& s = *line.signal;
        int bit = 0;
        while ((s.mask >> bit) != 1)
            ++bit;
        std::printf("%s|%d|%s|%s|%d|%d|%s\n", line.name, s.pin, s.name,
                    s.offset == kLptStatusOffset ? "status" : "control", bit, s.inverted ? 1 : 0,
                    line.one_button_name ? line.one_button_name : "");
    }
    return 0;
}
