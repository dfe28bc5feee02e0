// The least work a live-test pass can do, for comparison with lptpad: one
// zero-timeout key test on standard input, one formatted status line, and
// the write that the output rule asks for.  A character device gets every
// line at once; anything else gets a buffer written out when it fills, as
// the program's own full buffering does.  Ends, like the program, once
// standard input has something to read.
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

int main()
{
    termios saved{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    struct stat st;
    const bool each = fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode);

    char buf[BUFSIZ];
    std::size_t used = 0;
    for (unsigned i = 0;; ++i) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) != 0)
            break;
        // Flags that change from pass to pass, as a moving joystick's do.
        char line[128];
        const int n = std::snprintf(
            line, sizeof line,
            "UP %d DOWN %d LEFT %d RIGHT %d FIRE_1 %d FIRE_2 %d FIRE_3 %d FIRE_4 %d\r", i >> 12 & 1,
            i >> 13 & 1, i >> 14 & 1, i >> 15 & 1, i >> 16 & 1, i >> 17 & 1, i >> 18 & 1,
            i >> 19 & 1);
        if (each) {
            if (write(STDOUT_FILENO, line, static_cast<std::size_t>(n)) < 0)
                return 1;
            continue;
        }
        if (used + static_cast<std::size_t>(n) > sizeof buf) {
            if (write(STDOUT_FILENO, buf, used) < 0)
                return 1;
            used = 0;
        }
        std::memcpy(buf + used, line, static_cast<std::size_t>(n));
        used += static_cast<std::size_t>(n);
    }
    buf[used++] = '\n';
    const bool written = write(STDOUT_FILENO, buf, used) >= 0;
    if (tty)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return written ? 0 : 1;
}
