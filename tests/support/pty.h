// A pseudo-terminal in line mode, as a shell leaves it for the program it
// starts, and the waits the tests of terminals share.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <termios.h>

struct Pty {
    int master = -1;
    int slave = -1;
    bool opened = false;
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    [[nodiscard]] tcflag_t LocalFlags() const;
    [[nodiscard]] termios Settings() const;
    // Bytes typed and not yet read on the terminal's side.
    [[nodiscard]] int Unread() const;
};

// Every setting a program can change with tcsetattr.
[[nodiscard]] bool SameSettings(const termios& a, const termios& b);

// Reads from fd until `want` has been seen or the time is up.
[[nodiscard]] std::string ReadUntil(int fd, const std::string& want,
                                    std::chrono::milliseconds limit);

[[nodiscard]] bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit);
