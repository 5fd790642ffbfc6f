// The GNU-derived C preprocessor: turns one source file into one
// preprocessed stream file (".II") with line markers, analyser pragmas and
// per-file counters. Runs in process; every block it takes goes through the
// allocation tracker (core/xalloc.h) and is freed at the end of each run.
#pragma once

// Runs one preprocessing job from an argument vector ("DEDIDA", options,
// input file, output file). Returns 0 when no error was reported, else the
// number of errors, 1 after a fatal error, 33 when a "-include" or
// "-imacros" file cannot be opened.
int gcpp_run(int argc, char **argv);
// The body of a run (gcpp_run without the clean-up of the tracker).
int gcpp_main(int argc, char **argv);
// Leaves the current preprocessing run (throws GcppExit); the code is ignored.
[[noreturn]] void gcpp_exit(int code);

// Reads until count bytes are in or the file ends; -1 on a read error.
int gcpp_safe_read(int fd, char *buffer, int count);
// The first occurrence of a byte within length bytes that may hold NULs.
char *gcpp_find_byte(char *buffer, int byte, int length);
