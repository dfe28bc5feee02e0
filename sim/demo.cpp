#include "sim/scenario.h"

// Every direction and button in turn, a third of a second each, over and
// over, so that a person watching the live test sees each flag change.
const char kDemoScenario[] = R"(# The built-in demo machine
lpt 1 0x378
lpt 2 0x278
lpt 4 ebda
port 0x378 bidirectional
joystick 0x378 buttons=4
port 0x278 standard
printer 0x278
at 0ms none
at 330ms up
at 660ms up right
at 990ms right
at 1320ms down right
at 1650ms down
at 1980ms down left
at 2310ms left
at 2640ms up left
at 2970ms none
at 3300ms fire_1
at 3630ms fire_2
at 3960ms fire_3
at 4290ms fire_4
at 4620ms up fire_1 fire_2 fire_3 fire_4
at 4950ms none
repeat 5280ms
)";
