// Output files: an existing directory, device, pipe or socket is never
// written as an output, and a failure is named with the system's own text.
#pragma once
#include <cstdio>
#include <string>

// Opens an output file. Null when it cannot be opened, or when the name is an
// existing file that is not a regular one (errno then EISDIR for a directory,
// else EINVAL).
FILE *output_open(const char *name, const char *mode);
// What a name that is not a regular file is ("is a directory", "is a device",
// "is a pipe", "is a socket"); empty for a regular or missing file.
std::string output_kind_text(const char *name);
// The text of a failed open or write: the kind of a file that is no regular
// file, else the system's error text for `error`.
std::string output_error_text(const char *name, int error);
// Flushes and closes an output; false (errno set) when a write failed.
bool output_close(FILE *stream);
