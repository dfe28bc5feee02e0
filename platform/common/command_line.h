// The platforms' requests on the command line, answered before the test
// program runs: --help and --version on Linux, /? on DOS.  Each is asked
// only by a command line of exactly that one argument, so that every other
// one keeps the test program's rule of the first character.
#pragma once

// True when the arguments after the program's name are exactly word.
inline bool OnlyArgumentIs(int argc, char** argv, const char* word)
{
    if (argc != 2)
        return false;
    const char* a = argv[1];
    while (*a != '\0' && *a == *word) {
        ++a;
        ++word;
    }
    return *a == '\0' && *word == '\0';
}
