// The first things a POSIX host does, before it opens any file of its own.
#pragma once

// Opens each of descriptors 0-2 that is closed on /dev/null, so that no
// file opened later takes its number and receives text meant for the
// standard streams.  Standard output is opened read-only on purpose: the
// program's output then fails with EBADF and is reported, where a closed
// standard output would otherwise lose it silently.
void OpenStandardDescriptors();
