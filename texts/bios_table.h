// What the platforms say of the BIOS table when a port is missing: its
// four words, as read from where, what the fourth one is when it holds the
// EBDA's segment, and which words point into the system board's space.
#pragma once

#define LPTPAD_TABLE_WORDS_TEXT "the BIOS table %s holds 0x%x, 0x%x, 0x%x, 0x%x"
#define LPTPAD_TABLE_EBDA_TEXT                                                                     \
    "its fourth word is the segment of the extended BIOS data area, not a port"
#define LPTPAD_TABLE_SYSTEM_BOARD_TEXT                                                             \
    "word %d, 0x%x, lies below 0x%x, which belongs to the system board, not a port"

// Where a program that reads memory itself (DOS, the simulated PC) finds
// the table, for LPTPAD_TABLE_WORDS_TEXT.
constexpr const char* kLptTableInMemory = "at 0040:0008";
