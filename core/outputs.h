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

// ---- Outputs of a run ------------------------------------------------------
// Set when an output the user asked for could not be opened or written; the
// engines then end the run with 1 after writing the others. Cleared at the
// start of a run.
extern bool output_failed;
// Clears output_failed and forgets the outputs of an earlier run.
void output_run_start();

// Opens an output; on failure shows format (two "%s": the name and the
// reason, the error of this open or what the name is; the format ends the
// line), removes what the open left, sets output_failed and gives null.
// A file it creates or empties ("w" modes) is removed again when its
// writing fails (see output_close_reported).
FILE *output_open_reported(const char *name, const char *mode, const char *format);
// Closes an output opened by output_open_reported (stream null afterwards);
// when a write or the close failed, shows "error writing %s: %s", sets
// output_failed and gives false; a file the run made is then removed, so
// that no half-written output is left looking like a complete one. A null
// stream is a success. A null name is the one the stream was opened or
// tracked with.
bool output_close_reported(FILE *&stream, const char *name = nullptr);

// A write error on an output the run goes on without: the checked writers
// leave it to output_close_reported, which names the file and the reason
// (the first error seen). output_open_reported tracks what it opens.
// discard: the run made this file (created or emptied it), so a failed one
// is removed when it is closed.
void output_track(FILE *stream, const char *name, bool discard = false);
// A write error on the stream ends the run at once (the main list). The
// stream stays known by its name, so that the clean-up of the stopped run
// can still name and remove it (output_close_failed).
void output_fail_at_once(FILE *stream);
// Forgets the stream.
void output_untrack(FILE *stream);
// Closes a tracked output without a message (the caller names the failure):
// when a write failed (also when `failed` says so) or the close failed, a
// file the run made is removed; false then, with errno the first error.
bool output_close_or_discard(FILE *&stream, bool failed);
// The clean-up of a run: a stream whose writing failed is closed through
// output_close_reported (named, removed when the run made it); any other is
// left open for its owner.
void output_close_failed(FILE *&stream);
// True when the stream's write errors wait for its close; records the error
// (errno) of the first failed write.
bool output_error_deferred(FILE *stream);
