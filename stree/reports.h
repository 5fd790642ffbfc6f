// Report driver of the structure-tree engine: post-processing of the type
// model (name fields, kinds, C++ name unification, counts), the sorted item
// array, and the order and gating of every report and export.
#pragma once
#include <cstdint>

struct TypeEntry;

// Every TypeEntry of the run, type_entry_count long, sorted by name (the order
// of every report, of the database writer and of the browse session). Exists
// from the start of the post-processing to the end of stree_write_reports;
// null otherwise.
extern TypeEntry **sorted_types;
// Greatest nesting level and inheritance depth of all definitions (at least 1).
extern uint32_t max_nesting_level;
extern uint32_t max_inheritance_depth;
// 1 when the database reader filled the model in this run; cleared by the run
// reset and by every scanned file.
extern uint8_t model_from_database;
// Title flags: cleared at the start of the driver, set by the hierarchy
// writer and by the class inheritance tree when they wrote their titles.
extern uint8_t hierarchy_title_written;
extern uint8_t class_tree_title_written;
// Totals of the counting pass, printed by the list summary.
extern uint32_t call_graph_nodes;
extern uint32_t call_graph_connections;

// Comparators in qsort form: both arguments point to elements of an array of
// TypeEntry pointers. Case-insensitive comparisons compare letters as lower
// case, byte by byte.
// Name (no case); then the definition file's name (no case); then its line.
int stree_compare_name_file_line(const void *a, const void *b);
// used_by_count ascending; ties by name, file and line.
int stree_compare_used_by(const void *a, const void *b);
// The definition's line ascending; ties by name, file and line.
int stree_compare_line(const void *a, const void *b);
// nesting_level ascending; ties by name, file and line.
int stree_compare_nesting(const void *a, const void *b);
// Sorts sorted_types (type_entry_count long) with a comparator above.
void stree_sort_types(TypeEntry **array, int (*compare)(const void *, const void *));

// True when one of the basic type words (void, char, short, int, long, float,
// double, signed, unsigned; in C++ mode also bool, wchar_t) occurs in the name
// as a whole word.
bool stree_has_basic_type_word(const char *name);
// True when the name is a method: "()" , "() const" or "()=0" ends it.
bool stree_is_method_name(const char *name);

// The driver: post-processes the model and writes every selected report, the
// database ("-G") and the browse hand-off.
void stree_write_reports();
// Makes every C++ spelling of a tagged type share the tagged entry's definition.
void stree_link_cplusplus_names();
// Settles the kind of every definition.
void stree_fix_kinds();
// Relation counts (used_by_count, elements, structured_members, member_count).
void stree_count_relations(TypeEntry **array);
// visited of every entry and counted of its definition become 0 (table order).
void stree_clear_marks();
// The hierarchies of the source files named by "-Q".
void stree_write_file_hierarchies(TypeEntry **array);

// Run state of the driver: reset at the start of a run, released at its end.
void reports_reset_state();
void reports_free_state();

// Writers of the reports and exports that the driver calls and that live in
// modules of their own (object-oriented metrics, formatted lists and the
// byte-offset program, graph exports, metrics limits, browse import).
void stree_compute_inheritance_depth(TypeEntry **array);
void stree_compute_base_depth(TypeEntry **array);
void stree_compute_class_metrics(TypeEntry **array);
void stree_write_oom_file(TypeEntry **array);
void stree_write_class_tree(TypeEntry **array);
void stree_write_class_relationships(TypeEntry **array);
void stree_write_text_tables(TypeEntry **array);
void stree_write_offset_program(TypeEntry **array);
void stree_write_rose_uses_classes(TypeEntry **array);
void stree_write_rose_uses_fsm(TypeEntry **array);
void stree_write_rose_class_diagram(TypeEntry **array);
void stree_write_rose_class_fsm(TypeEntry **array);
void stree_write_vcg(TypeEntry **array);
void stree_write_gml(TypeEntry **array);
void stree_write_dot(TypeEntry **array);
void stree_write_davinci(TypeEntry **array);
void stree_write_limits_list(TypeEntry **array);
void stree_import_browse_info();
