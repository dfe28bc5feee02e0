// The least work a live-test pass can do, for comparison with lptpad:
// usage `lptpad_reference_loop PASSES`.  A pass is a key test, one
// formatted status line and the write that the output rule asks for.  The
// key test is a count, as the simulated PC's `key N` is, so the loop ends
// after PASSES passes.  A character device gets every line at once; a file
// or a pipe gets a line only when it differs from the one last written,
// and then at once, as the program's live test writes it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lptpad_reference_loop PASSES\n");
        return 2;
    }
    const unsigned long passes = std::strtoul(argv[1], nullptr, 10);
    struct stat st;
    const bool each = fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode);

    char last[128];
    int last_n = 0;
    for (unsigned long i = 0; i < passes; ++i) {
        // Flags that change from pass to pass, as a moving joystick's do.
        char line[128];
        const int n = std::snprintf(
            line, sizeof line,
            "UP %d DOWN %d LEFT %d RIGHT %d FIRE_1 %d FIRE_2 %d FIRE_3 %d FIRE_4 %d\r",
            int(i >> 12 & 1), int(i >> 13 & 1), int(i >> 14 & 1), int(i >> 15 & 1),
            int(i >> 16 & 1), int(i >> 17 & 1), int(i >> 18 & 1), int(i >> 19 & 1));
        const auto len = static_cast<std::size_t>(n);
        if (!each) {
            if (n == last_n && std::memcmp(line, last, len) == 0)
                continue;
            std::memcpy(last, line, len);
            last_n = n;
        }
        if (write(STDOUT_FILENO, line, len) < 0)
            return 1;
    }
    return write(STDOUT_FILENO, "\n", 1) >= 0 ? 0 : 1;
}
