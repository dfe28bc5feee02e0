#include "input/events.h"

#include <cerrno>

#include <unistd.h>

namespace {

std::int16_t Fire(const LptPadFlags& s, int i)
{
    const std::int16_t fire[4] = {s.FIRE_1, s.FIRE_2, s.FIRE_3, s.FIRE_4};
    return fire[i];
}

// The kernel stamps each event as uinput receives it; a time given here
// would be ignored.
input_event Event(int type, int code, int value)
{
    input_event e{};
    e.type = static_cast<__u16>(type);
    e.code = static_cast<__u16>(code);
    e.value = value;
    return e;
}

} // namespace

int AxisX(const LptPadFlags& s)
{
    return s.RIGHT - s.LEFT;
}

int AxisY(const LptPadFlags& s)
{
    return s.DOWN - s.UP;
}

std::size_t MapSample(const LptPadFlags& prev, const LptPadFlags& cur, bool four,
                      input_event (&out)[kMaxEvents])
{
    std::size_t n = 0;
    if (AxisX(cur) != AxisX(prev))
        out[n++] = Event(EV_ABS, ABS_X, AxisX(cur));
    if (AxisY(cur) != AxisY(prev))
        out[n++] = Event(EV_ABS, ABS_Y, AxisY(cur));
    const int buttons = four ? 4 : 1;
    for (int i = 0; i < buttons; ++i) {
        if (Fire(cur, i) != Fire(prev, i))
            out[n++] = Event(EV_KEY, kFireKeys[i], Fire(cur, i) ? 1 : 0);
    }
    if (n > 0)
        out[n++] = Event(EV_SYN, SYN_REPORT, 0);
    return n;
}

bool EmitSample(int fd, const LptPadFlags& prev, const LptPadFlags& cur, bool four)
{
    input_event events[kMaxEvents];
    const std::size_t n = MapSample(prev, cur, four, events);
    if (n == 0)
        return true;
    const std::size_t bytes = n * sizeof(input_event);
    ssize_t w;
    do {
        w = write(fd, events, bytes);
    } while (w < 0 && errno == EINTR);
    if (w >= 0 && static_cast<std::size_t>(w) != bytes)
        errno = EIO;
    return w >= 0 && static_cast<std::size_t>(w) == bytes;
}
