#include "input/events.h"

#include <cerrno>

#include <unistd.h>

namespace {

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

int Axis(const LptPadFlags& s, int code)
{
    int at = 0;
    for (const InputLine& line : kInputLines) {
        if (line.type == EV_ABS && line.code == code)
            at += line.value * (s.*line.flag);
    }
    return at;
}

std::size_t MapSample(const LptPadFlags& prev, const LptPadFlags& cur, int buttons,
                      input_event (&out)[kMaxEvents])
{
    std::size_t n = 0;
    for (const int axis : kAxes) {
        const int at = Axis(cur, axis);
        if (at != Axis(prev, axis))
            out[n++] = Event(EV_ABS, axis, at);
    }
    for (int i = 0; i < LptPadLinesRead(buttons); ++i) {
        const InputLine& line = kInputLines[i];
        const std::int16_t held = cur.*line.flag;
        if (line.type == EV_KEY && held != prev.*line.flag)
            out[n++] = Event(EV_KEY, line.code, held ? line.value : 0);
    }
    if (n > 0)
        out[n++] = Event(EV_SYN, SYN_REPORT, 0);
    return n;
}

bool EmitSample(int fd, const LptPadFlags& prev, const LptPadFlags& cur, int buttons)
{
    input_event events[kMaxEvents];
    const std::size_t n = MapSample(prev, cur, buttons, events);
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
