// Report driver of the function tree and the state its reports share: the
// item array (one slot per function entry), the counters of the call trees
// and the comparators every report sorts with.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct FunctionEntry;
struct FunctionRecord;

// Counters given out by the call trees and read by the later lists.
extern uint32_t ftree_xref_counter;      // last cross-reference number given
extern uint32_t ftree_expansion_counter; // tree lines expanded
extern uint32_t ftree_max_level;         // largest call nesting level
extern uint32_t ftree_graph_nodes;       // records with D or C
extern unsigned long ftree_graph_connections;
extern bool ftree_tree_heading_written;

// The driver: completes the model, writes every selected report.
void ftree_write_reports();
// True for the placeholder entry of a name that could not be read.
bool ftree_is_placeholder(const FunctionEntry *e);
// The status letters of an entry with its record, as "<DC>"; empty when no
// letter applies.
std::string ftree_status_text(const FunctionEntry *e);

void ftree_clear_visited();
void ftree_count_calls(FunctionEntry **items, uint32_t count);
void ftree_compute_nesting_levels(FunctionEntry **items, uint32_t count);

int ftree_compare_name(const void *a, const void *b);
int ftree_compare_calls(const void *a, const void *b);
int ftree_compare_line(const void *a, const void *b);
int ftree_compare_level(const void *a, const void *b);
void ftree_sort_items(FunctionEntry **items, uint32_t count, int (*compare)(const void *, const void *));

// Looks a name up in the function table (first entry of that name).
FunctionEntry *ftree_lookup_name(const char *name);

// Call trees (calltree.cpp).
void ftree_write_file_trees(FunctionEntry **items, uint32_t count);
void ftree_write_call_tree(FunctionEntry *root);
void ftree_write_call_trees(FunctionEntry **items, uint32_t count, FunctionEntry *root);
// Function text of a line (main list): return type, name, "()".
void ftree_write_function_text(FunctionEntry *entry, bool is_child, FILE *stream);
// Number part: gives the number at the first expansion, writes
// "  (n) <letters> <file, line>".
void ftree_write_xref_number(FunctionEntry *entry, FILE *stream);
// The record's place "dir/name, line" text (directory only when shared).
const char *ftree_place_directory(const FunctionRecord *record);

// Lists after the trees (xref.cpp).
void ftree_write_alias_lines(uint32_t index, FunctionEntry **items, uint32_t count, int indent);
void ftree_write_call_statistics(FunctionEntry **items, uint32_t count);
void ftree_write_cross_reference(FunctionEntry **items, uint32_t count);
// Counts the calls of a record once, whichever list form comes first: the
// first node of each callee gets the number of nodes naming it, later ones
// -1; the record's calls-from count grows by them.
void ftree_count_member_calls(FunctionRecord *r);
void ftree_write_call_references(FunctionEntry **items, uint32_t count);
void ftree_write_file_links(FunctionEntry **items, uint32_t count);

// Summary and file tables (summary.cpp).
void ftree_write_summary(FunctionEntry **items, uint32_t count);
void ftree_write_file_tables(FunctionEntry **items, uint32_t count);

void ftree_reports_reset_state();
