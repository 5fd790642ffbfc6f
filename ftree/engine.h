// Entry and seams of the function-tree engine.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/engine.h"

struct FunctionEntry;

FunctionEntry *engine_find_definition_at(const char *line_text, size_t column, std::string &out_path,
                                         uint32_t &out_line);
void dbf_set_database_base(int on, const char *base);
int dbf_database_enabled();

void ftree_reset_state();
void ftree_free_state();

void ftree_add_library_line(FILE *stream);
void ftree_register_library_functions();
bool strlist_contains_nocase(const char *text, struct StringNode *list);

extern int run_result;
// Test seam: called at the end of a run's output phase, before the model is freed.
extern void (*ftree_run_end_hook)();
extern bool first_file_of_run;
// Report numbering bases of the jump targets.
extern uint32_t ftree_xref_base, ftree_file_base, ftree_stat_base;
// Set by the assembler parser while an assembler file includes another file.
extern bool ftree_asm_include_mark;
