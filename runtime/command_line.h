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

// The wiring check's options after its port number, each at most once and
// in either order: the button option with exactly "1" or "4", and the
// record option with the name of the file to record to.
struct CheckOptions {
    bool (*is_buttons)(const char* word);
    bool (*is_record)(const char* word);
};

struct CheckRequest {
    int buttons;        // 1 or 4 as asked, 0 when not asked
    const char* record; // the record's file, or nullptr
};

// After the wiring check's word (--check on Linux, /C on DOS), a form
// that the rule of the first character never covered, the port number
// follows as exactly "1" to "4", then the options.  Returns the port
// number, with the options in *request, or 0 for any other command line
// that starts with the word, which is a usage error.
inline int CheckPortNumber(int argc, char** argv, const CheckOptions& options,
                           CheckRequest* request)
{
    *request = CheckRequest{0, nullptr};
    if (argc < 3 || argc % 2 == 0)
        return 0;
    for (int i = 3; i < argc; i += 2) {
        const char* value = argv[i + 1];
        if (options.is_buttons(argv[i]) && request->buttons == 0) {
            if (SameWord(value, "1"))
                request->buttons = 1;
            else if (SameWord(value, "4"))
                request->buttons = 4;
            else
                return 0;
        } else if (options.is_record(argv[i]) && request->record == nullptr && *value != '\0') {
            request->record = value;
        } else {
            return 0;
        }
    }
    return PortNumberWord(argv[2]);
}
