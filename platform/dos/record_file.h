// The wiring check's record file on DOS, behind the services WriteRecord
// and CloseRecord.
#pragma once

// Creates the record file at path, or empties it.  A name DOS takes for a
// device (CON, PRN, AUX, NUL, LPT1 to LPT4, COM1 to COM4, in any folder
// and with any extension) is refused before DOS sees it, since LPT1 would
// print on the port under test; so is any other device a driver answers
// for.  False, said on the diagnostic stream, when it cannot be had.
[[nodiscard]] bool OpenRecordFile(const char* path);

// Whether DOS takes path for one of its own devices, for the test.
[[nodiscard]] bool NamesDosDevice(const char* path);
