// List reports of the structure-tree engine: summary and multiple defined
// types, call statistics ("-c[s]"), caller-member cross reference ("-Z[s]",
// HTML and RTF cross reference), call reference list ("-z"), nesting list
// ("-n[a]"), source file cross links ("-y"), file data type tables ("-C[s]")
// and the TAGS file ("-TAGS[x]").
#pragma once
#include <cstdint>

struct TypeEntry;
struct DListNode;

void stree_write_list_summary(TypeEntry **array);
void stree_write_call_statistics(TypeEntry **array);
// output is OUT_TEXT (list_stream), OUT_HTML (html_xref_stream) or OUT_RTF.
void stree_write_cross_reference(TypeEntry **array, int output);
void stree_write_call_reference_list(TypeEntry **array);
void stree_write_nesting_list(TypeEntry **array);
// The nesting tree below one entry (recursive).
void stree_write_nesting_tree(TypeEntry *entry);
void stree_write_file_cross_links(TypeEntry **array);
void stree_write_file_type_tables(TypeEntry **array);
void stree_write_tags_file(TypeEntry **array);
// The alias lines of array[index] (later entries sharing its definition),
// indented by indent blanks; then marks the definition counted.
void stree_write_aliases(uint32_t index, TypeEntry **array, unsigned indent);
// True when no node from the given one on (following next when forward,
// previous otherwise) holds an entry sharing the entry's definition; true for
// a null node.
bool dlist_lacks_definition(const TypeEntry *entry, const DListNode *node, bool forward);
