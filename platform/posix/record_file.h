// The wiring check's record file on a POSIX system, behind the services
// WriteRecord and CloseRecord.
#pragma once

#include <string>

#include <sys/stat.h>

// Opens path for the record, emptied, once the program runs with its
// caller's rights only.  It must be a regular file or not yet exist: a
// FIFO or a device is refused before it is opened for writing, and so is
// the scenario file (when scenario is not null), which is left whole.
// False, with one line in *error, when it cannot be had.
[[nodiscard]] bool OpenRecordFile(const char* path, const struct stat* scenario,
                                  std::string* error);
