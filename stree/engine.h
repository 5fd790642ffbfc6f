// Entry and seams of the structure-tree engine.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/engine.h"

// engine_main (core/engine.h): one whole analysis run; 0 after a complete run
// (or one that ended early without a fault), 1 when it ended at the run's
// abort point.

// Every global of the run to its default (start of a run) / everything the
// run allocated released and every stream it opened closed (end of a run).
void stree_reset_state();
void stree_free_state();

// Run-level state.
extern int run_result;
extern std::string saved_working_dir;
// Set at the start of a run; the scan driver clears it at the first file.
extern bool first_file_of_run;
// The 50000-byte buffer of the main text list (full buffering).
constexpr size_t LIST_BUFFER_SIZE = 50000;
extern char *list_buffer;
