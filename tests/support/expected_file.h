// Whole transcripts kept in expected files, as the DOSBox and QEMU runners
// keep theirs, so that a deliberate change of a text is one refresh and a
// diff to review rather than the same sentence edited in many tests.
//
// An expected file holds one line per line of text: a line starting with
// "#" is a comment, "<CR>" stands for a lone carriage return, "@VERSION@"
// for the program's version, and a test may name more placeholders for
// what its build words its own way.  A missing file stands for no text.
#pragma once

#include <string>
#include <vector>

// A word of the text that the expected file writes as name.
struct Placeholder {
    std::string name;  // as in the file: "@BUTTONS@"
    std::string value; // what the run prints for it
};

// The text that the expected file at path stands for.
std::string ExpectedText(const std::string& path, const std::vector<Placeholder>& more = {});

// A test's failure, naming path, unless seen is that file's text.  With
// LPTPAD_REFRESH_EXPECTED=1 a file that differs is rewritten from seen by
// tests/support/refresh_expected.sh, as the DOSBox and QEMU runners
// rewrite theirs: its "#" lines stay where they are, a line that still
// matches through its placeholders is kept as it was, and a new one has
// each placeholder's value written back as its name.  The test fails all the same, so that a refresh is never taken for
// a pass.  Returns whether seen matched.
bool ExpectMatchesFile(const std::string& seen, const std::string& path,
                       const std::vector<Placeholder>& more = {});

// Whether this run is asked to rewrite the expected files it disagrees with.
bool RefreshWanted();
