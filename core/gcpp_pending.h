// The GNU-derived preprocessor's entry, until its module is in place.
#pragma once

// Runs one preprocessing job from an argument vector; 0 when no error was
// reported, else a non-zero status.
int gcpp_run(int argc, char **argv);
