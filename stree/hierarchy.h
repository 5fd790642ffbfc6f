// Hierarchy writers of the structure-tree engine: the data structure calltree
// (members) and called-by tree ("-R") of every root type, written in one pass
// to the main text list, the HTML calltree page and the RTF calltree topic;
// the cross-reference numbers, the kind marker, the nesting levels and the
// legend box of the main list.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct TypeEntry;
struct TypeDefinition;
struct DListNode;

// Output selectors: an operation that takes one writes only to that output.
constexpr int OUT_TEXT = 1;   // main text list (list_stream)
constexpr int OUT_HTML = 2;   // HTML calltree page (html_calltree_stream)
constexpr int OUT_RTF = 4;    // RTF calltree topic (rtf_stream)

// Deepest level a tree of the main list is drawn to. A deeper node is cut:
// in the calltree it is written like a plain type (its own root shows it in
// full), in the called-by tree and the nesting list without its subtree.
constexpr int32_t TREE_LEVEL_CAP = 2000;

// Last cross-reference number given (0 at the run reset).
extern uint32_t xref_counter;
// Number of type references written to the text list (0 at the run reset).
extern uint32_t xref_shown_count;

// The ancestor path: the entries from the root to the node being written
// (nodes of core/tree.h); empty between roots.
extern DListNode *ancestor_path_head;
extern DListNode *ancestor_path_tail;
// Frees every node of the ancestor path and empties it.
void ancestor_path_clear();
// Removes the tail node of the ancestor path (the previous node becomes the tail).
void ancestor_path_drop_tail();

// Writes the hierarchy of one root (its title before the first root of a run).
void stree_write_hierarchy(TypeEntry *root);
// Member lines of the entry's definition at the next level, recursively.
void stree_write_member_tree(TypeEntry *owner);
// User lines of the entry's definition at the next level, recursively ("-R").
void stree_write_user_tree(TypeEntry *owner);
// Numbering and reference text of a written type.
void stree_write_type_refs(TypeEntry *entry, int output);
// The entry's own place when it differs from its definition's; marks the
// entry STATUS_PLACE_SHOWN in every case.
void stree_write_entry_position(TypeEntry *entry, int output);
// The kind letter: " <S>" to the text list, " &lt;S&gt;" to the given HTML
// stream (the calltree page when null), "{ <S>}" to the RTF stream.
void stree_write_kind_marker(const TypeDefinition *definition, int output, FILE *html_stream);
// The kind letter of a definition ('S', 'U', 'E', 'C', 'I', 'B'), or 0.
char stree_kind_letter(const TypeDefinition *definition);
// The HTML name of a type: '&' written "&amp;" (and the other HTML specials
// escaped), "&lt;possible error?&gt;" for the placeholder name.
std::string stree_html_type_name(const TypeEntry *entry);
// Sets the nesting_level of every definition.
void stree_compute_nesting_levels(TypeEntry **array);
// The legend box of the hierarchy notation at the top of the main list.
void write_list_legend();

// Run state of the hierarchy writers.
void hierarchy_reset_state();
void hierarchy_free_state();
