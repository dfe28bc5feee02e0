// A game's view of the joysticks, through SDL 2 as Debian ships it, for
// the QEMU boots: it runs in the guest with the shared libraries of the
// host's SDL copied in.
//
//   vm_sdl_client DEVICES
//
// prints "ready" once SDL is up, then a line for each joystick SDL adds
// (its name, its GUID as SDL made it and without the name's CRC, its axes,
// buttons and hats, whether SDL takes it for a game controller and with
// which mapping), each change a game controller reports, and each removal;
// it ends once DEVICES joysticks have come and all of them have gone, or
// after kWaitMs.  The environment steers SDL as it would a game's
// (SDL_GAMECONTROLLERCONFIG, SDL_GAMECONTROLLERCONFIG_FILE,
// SDL_JOYSTICK_DISABLE_UDEV).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <SDL.h>

namespace {

constexpr Uint32 kWaitMs = 60000;

std::string GuidText(SDL_JoystickGUID guid)
{
    char text[33];
    SDL_JoystickGetGUIDString(guid, text, sizeof text);
    return text;
}

struct Device {
    std::string name;
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
};

void Added(int index, std::map<SDL_JoystickID, Device>* devices)
{
    Device d;
    const char* name = SDL_JoystickNameForIndex(index);
    d.name = name ? name : "(no name)";
    const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
    Uint16 crc = 0;
    SDL_GetJoystickGUIDInfo(guid, nullptr, nullptr, nullptr, &crc);
    SDL_JoystickGUID without = guid;
    without.data[2] = without.data[3] = 0;
    std::printf("added \"%s\": guid %s (name CRC %s), without the CRC %s\n", d.name.c_str(),
                GuidText(guid).c_str(), crc ? "set" : "0", GuidText(without).c_str());
    const bool controller = SDL_IsGameController(index);
    if (controller)
        d.controller = SDL_GameControllerOpen(index);
    d.joystick = controller ? SDL_GameControllerGetJoystick(d.controller) : SDL_JoystickOpen(index);
    if (!d.joystick) {
        std::printf("  cannot open it: %s\n", SDL_GetError());
        return;
    }
    std::printf("  %d axes, %d buttons, %d hats; game controller %s\n",
                SDL_JoystickNumAxes(d.joystick), SDL_JoystickNumButtons(d.joystick),
                SDL_JoystickNumHats(d.joystick), controller ? "yes" : "no");
    if (d.controller) {
        char* mapping = SDL_GameControllerMapping(d.controller);
        std::printf("  mapping %s\n", mapping ? mapping : "(none)");
        SDL_free(mapping);
    }
    (*devices)[SDL_JoystickInstanceID(d.joystick)] = d;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vm_sdl_client DEVICES\n");
        return 2;
    }
    const int wanted = std::atoi(argv[1]);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
        std::printf("SDL_Init: %s\n", SDL_GetError());
        return 2;
    }
    SDL_version v;
    SDL_GetVersion(&v);
    std::printf("ready: SDL %d.%d\n", v.major, v.minor);

    std::map<SDL_JoystickID, Device> devices;
    int added = 0, removed = 0;
    const Uint32 start = SDL_GetTicks();
    while (added < wanted || removed < added) {
        if (SDL_GetTicks() - start > kWaitMs) {
            std::printf("timeout: %d added, %d removed\n", added, removed);
            break;
        }
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100))
            continue;
        switch (e.type) {
        case SDL_JOYDEVICEADDED:
            ++added;
            Added(e.jdevice.which, &devices);
            break;
        case SDL_JOYDEVICEREMOVED:
            ++removed;
            std::printf("joystick removed \"%s\"\n", devices[e.jdevice.which].name.c_str());
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            std::printf("controller removed \"%s\"\n", devices[e.cdevice.which].name.c_str());
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            std::printf("\"%s\" %s %d\n", devices[e.cbutton.which].name.c_str(),
                        SDL_GameControllerGetStringForButton(
                            static_cast<SDL_GameControllerButton>(e.cbutton.button)),
                        e.cbutton.state);
            break;
        case SDL_CONTROLLERAXISMOTION:
            std::printf("\"%s\" %s %d\n", devices[e.caxis.which].name.c_str(),
                        SDL_GameControllerGetStringForAxis(
                            static_cast<SDL_GameControllerAxis>(e.caxis.axis)),
                        e.caxis.value);
            break;
        default:
            break;
        }
    }
    SDL_Quit();
    return 0;
}
