#include "input/sdl_mapping.h"

#include <cstdio>

#include <linux/input.h>

#include "input/device.h"
#include "input/events.h"

namespace {

// SDL numbers an evdev device's buttons in key code order from BTN_JOYSTICK
// on, and its axes in code order, so FIRE_1 to FIRE_4 are b0 to b3 and
// ABS_X and ABS_Y are a0 and a1.
constexpr bool ButtonsFollowTheirCodes()
{
    int code = BTN_JOYSTICK - 1;
    for (int i = kLptPadDirections; i < kLptPadLineCount; ++i) {
        if (kInputLines[i].type != EV_KEY || kInputLines[i].code <= code)
            return false;
        code = kInputLines[i].code;
    }
    return kInputLines[kLptPadDirections].code == BTN_JOYSTICK;
}
static_assert(ButtonsFollowTheirCodes(), "the buttons' SDL numbers follow their codes");

// Games ask a controller for A first, so FIRE_1 is A.
constexpr const char* kFaceButtons[4] = {"a", "b", "x", "y"};

// A digital stick is what a d-pad is; SDL 2.26 does not send one axis both
// as the d-pad and as the left stick.
constexpr char kDpad[] = "dpup:-a1,dpdown:+a1,dpleft:-a0,dpright:+a0,";

void AppendLe16(std::string* hex, std::uint16_t word)
{
    char digits[5];
    std::snprintf(digits, sizeof digits, "%02x%02x", word & 0xff, word >> 8);
    *hex += digits;
}

} // namespace

std::string SdlEvdevGuid(std::uint16_t bus, std::uint16_t vendor, std::uint16_t product,
                         std::uint16_t version)
{
    std::string hex;
    for (std::uint16_t word : {bus, std::uint16_t{0}, vendor, std::uint16_t{0}, product,
                               std::uint16_t{0}, version, std::uint16_t{0}})
        AppendLe16(&hex, word);
    return hex;
}

std::string SdlMappingLine(int buttons)
{
    std::string line =
        SdlEvdevGuid(BUS_PARPORT, kInputVendor, InputProduct(buttons), kInputVersion);
    line += ",";
    line += kDeviceNameStem;
    line += ",";
    for (int i = 0; i < buttons; ++i)
        line += std::string(kFaceButtons[i]) + ":b" + std::to_string(i) + ",";
    line += kDpad;
    line += "platform:Linux,";
    return line;
}

std::string SdlMappings(Buttons buttons)
{
    switch (buttons) {
    case Buttons::kOne:
        return SdlMappingLine(1) + "\n";
    case Buttons::kFour:
        return SdlMappingLine(kLptPadMaxButtons) + "\n";
    case Buttons::kAuto:
        break;
    }
    return SdlMappingLine(1) + "\n" + SdlMappingLine(kLptPadMaxButtons) + "\n";
}
