// The mapping lines against SDL 2 itself: SDL reads the GUID back as the
// device's bus, vendor, product and version with no name CRC, and takes
// each line as a mapping for that GUID.  The real device's GUID, as SDL
// makes it in a running system, is compared in the QEMU boot.
#include <gtest/gtest.h>

#include <string>

#include <SDL.h>
#include <linux/input.h>

#include "driver/lptpad.h"
#include "input/device.h"
#include "input/sdl_mapping.h"

namespace {

// Known answers in the form of SDL's own database: an Xbox 360 pad on USB,
// vendor 0x045e, product 0x028e, version 0x0110; and every byte apart.
TEST(SdlEvdevGuid, LittleEndianWordsWithZeroWordsBetween)
{
    EXPECT_EQ(SdlEvdevGuid(BUS_USB, 0x045e, 0x028e, 0x0110), "030000005e0400008e02000010010000");
    EXPECT_EQ(SdlEvdevGuid(0x1234, 0x5678, 0x9abc, 0xdef0), "3412000078560000bc9a0000f0de0000");
}

class SdlMapping : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        // No device is wanted: only SDL's reading of GUIDs and mappings.
        SDL_setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    static void TearDownTestSuite()
    {
        SDL_Quit();
    }
};

TEST_P(SdlMapping, SdlReadsTheGuidAsTheDevicesIdentityAndTakesTheLine)
{
    const int buttons = GetParam();
    const std::string line = SdlMappingLine(buttons);
    const std::string guid_text = line.substr(0, line.find(','));
    ASSERT_EQ(guid_text.size(), 32u);

    const SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString(guid_text.c_str());
    Uint16 vendor = 0, product = 0, version = 0, crc = 1;
    SDL_GetJoystickGUIDInfo(guid, &vendor, &product, &version, &crc);
    EXPECT_EQ(guid.data[0] | guid.data[1] << 8, BUS_PARPORT);
    EXPECT_EQ(vendor, kInputVendor);
    EXPECT_EQ(product, InputProduct(buttons));
    EXPECT_EQ(version, kInputVersion);
    EXPECT_EQ(crc, 0);
    char back[33];
    SDL_JoystickGetGUIDString(guid, back, sizeof back);
    EXPECT_EQ(back, guid_text);

    EXPECT_EQ(SDL_GameControllerAddMapping(line.c_str()), 1) << SDL_GetError();
    char* stored = SDL_GameControllerMappingForGUID(guid);
    ASSERT_NE(stored, nullptr) << SDL_GetError();
    const std::string mapping = stored;
    SDL_free(stored);
    // What SDL then gives for the GUID is the line as it was added.
    EXPECT_EQ(mapping, line);
}

INSTANTIATE_TEST_SUITE_P(OneAndFourButtons, SdlMapping, ::testing::Values(1, kLptPadMaxButtons));

} // namespace
