// Graph and model exports of the structure-tree engine: Rational Rose petal
// files ("-RATIONAL") and the graph files for VCG, GML, Graphviz DOT and
// daVinci. The writers themselves are declared in stree/reports.h (the
// report driver calls them); this header holds their helpers.
#pragma once
#include <cstdio>

struct TypeEntry;

// Sorts the array by name, file and line, then numbers it: entry ids 1, 2, 3
// ... in sorted order and definition ids 1, 2, 3 ... at the first entry of
// each definition (every id is cleared first).
void graph_export_numbering(TypeEntry **array);
// True when some user of the entry's definition is other.
bool stree_has_user(TypeEntry *entry, TypeEntry *other);
// True when some base of the entry's definition is other.
bool stree_has_base(TypeEntry *entry, TypeEntry *other);
// One node of each graph format.
void vcg_write_node(TypeEntry *entry, FILE *stream);
void gml_write_node(TypeEntry *entry, FILE *stream);
void dot_write_node(TypeEntry *entry, FILE *stream);
void davinci_write_node(TypeEntry *entry, FILE *stream);
// Run state: the next daVinci node is the first of its file.
void exports_reset_state();
