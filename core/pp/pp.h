#pragma once
// The built-in C preprocessor: one job per call, in process. The driver
// (core/preprocessor.cpp) is its only caller outside this folder and its tests.

#include <cstddef>

// Runs one preprocessing job: argv[0] the program name, options and up to two
// file words (input, output; "-" for the standard streams). 0 without errors,
// 1 after errors, -1 when memory ran out.
int pp_main(int argc, char **argv);

// Largest text (input line, expansion, argument, work buffer, joined token)
// one run accepts before the overflow fatal of that buffer (64 MiB).
extern size_t pp_text_limit;
