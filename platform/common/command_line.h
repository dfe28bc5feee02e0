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
// follows as exactly "1" to "4", with nothing after it: returns it, or 0
// for any other command line that starts with the word, which is a usage
// error.
inline int CheckPortNumber(int argc, char** argv)
{
    return argc == 3 ? PortNumberWord(argv[2]) : 0;
}
