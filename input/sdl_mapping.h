// The device as SDL 2 sees it: SDL takes a joystick for a game controller
// only when a mapping line names its GUID, so lptpad-input prints the lines
// for the devices it makes (--sdl-mapping) and the package ships them.
#pragma once

#include <cstdint>
#include <string>

#include "input/options.h"

// The GUID that SDL 2's Linux joystick driver builds from an evdev
// device's EVIOCGID: bus, vendor, product and version as little-endian
// 16-bit words, each but the last followed by a zero word, in 32 hex
// digits.  SDL puts a CRC of the device's name in the word after the bus;
// it is 0 here, as SDL's mapping database writes it, since SDL then matches
// a device of any name.
[[nodiscard]] std::string SdlEvdevGuid(std::uint16_t bus, std::uint16_t vendor,
                                       std::uint16_t product, std::uint16_t version);

// One line in the format of SDL's gamecontrollerdb.txt for the one- or the
// four-button device: the buttons as A, B, X and Y, the stick as the d-pad.
[[nodiscard]] std::string SdlMappingLine(int buttons);

// What --sdl-mapping prints: the line for the button count asked for, or,
// for auto, both, the one-button device's first; each ends in a newline.
[[nodiscard]] std::string SdlMappings(Buttons buttons);
