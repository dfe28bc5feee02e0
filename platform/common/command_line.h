// The platforms' requests on the command line, answered before the test
// program runs: --help and --version on Linux, /? on DOS, each asked only
// by a command line of exactly that one argument; and the wiring check,
// asked by a first argument of its own word.  Every other command line
// keeps the test program's rule of the first character.
#pragma once

#include "portio/lpt_registers.h"

inline bool SameWord(const char* a, const char* word)
{
    while (*a != '\0' && *a == *word) {
        ++a;
        ++word;
    }
    return *a == '\0' && *word == '\0';
}

// True when the arguments after the program's name are exactly word.
inline bool OnlyArgumentIs(int argc, char** argv, const char* word)
{
    return argc == 2 && SameWord(argv[1], word);
}

// A port number given as a word of its own: exactly "1" to "4".  Returns
// it, or 0 for anything else.
inline int PortNumberWord(const char* n)
{
    if (n[0] < '1' || n[0] > '0' + kLptSlots || n[1] != '\0')
        return 0;
    return n[0] - '0';
}

// After the wiring check's word (--check on Linux, /C on DOS), a form
// that the rule of the first character never covered, the port number
// follows as exactly "1" to "4", then at most the button option (whose
// word is_option tells) with exactly "1" or "4".  Returns the port number,
// with the button count or 0 in *buttons, or 0 for any other command line
// that starts with the word, which is a usage error.
inline int CheckPortNumber(int argc, char** argv, bool (*is_option)(const char*), int* buttons)
{
    *buttons = 0;
    if (argc == 5 && is_option(argv[3])) {
        if (SameWord(argv[4], "1"))
            *buttons = 1;
        else if (SameWord(argv[4], "4"))
            *buttons = 4;
        else
            return 0;
    } else if (argc != 3) {
        return 0;
    }
    return PortNumberWord(argv[2]);
}
