// The ranges and defaults of lptpad-input's two filters, which its options
// check and its help prints, and which the wiring check's advice keeps to:
// a window it advises is one that lptpad-input takes.
#pragma once

#define LPTPAD_INPUT_PROGRAM "lptpad-input"
// The options' names, as getopt takes them and as the texts write them.
#define LPTPAD_DEBOUNCE_NAME "debounce"
#define LPTPAD_RELEASE_DELAY_NAME "release-delay"
#define LPTPAD_DEBOUNCE_OPTION "--" LPTPAD_DEBOUNCE_NAME
#define LPTPAD_RELEASE_DELAY_OPTION "--" LPTPAD_RELEASE_DELAY_NAME

// --debounce MS: a line's first change passes at once and opens a window
// in which that line's further changes are ignored.
constexpr int kMinDebounceMs = 0;
constexpr int kMaxDebounceMs = 50;
constexpr int kDefaultDebounceMs = 5;

// --release-delay MS: a line back at rest is reported only once it has
// stayed at rest this long; a press is never delayed.
constexpr int kMinReleaseDelayMs = 0;
constexpr int kMaxReleaseDelayMs = 50;
constexpr int kDefaultReleaseDelayMs = 0;
