// Object-oriented metrics and inheritance reports of the structure tree: the
// depth walks of the class graph, the class metrics with their system-level
// sums and averages, the metrics file "ZEBOOM.TXT" ("-oom"), the C++
// inheritance graph (text list, HTML class page, RTF class topic) and the
// class relationship list ("-b").
//
// The operations the report driver calls are declared in stree/reports.h:
// stree_compute_inheritance_depth, stree_compute_base_depth,
// stree_compute_class_metrics, stree_write_oom_file, stree_write_class_tree,
// stree_write_class_relationships.
#pragma once
#include <cstdint>

struct TypeEntry;
struct DerivedClassNode;

// System-level metrics of the run's classes: counts, then averages over the
// measured classes (DSC of them).
struct OomSystemMetrics {
    uint32_t DSC, NOH, NIC, NSI, NMI, NAC;
    double ADI, AWI, ANA, MFA, MAA, DAM, OAM, DOI, NOC, NOA, DAC, NOM, NOPrivM, NOProtM, CIS,
        NOOperM, NOI, NOP, NPM, NOD, NAD, NRA, NPrivA, NProtA, NPA, CEC;
};
extern OomSystemMetrics oom_system_metrics;
// Last class graph number given in the class tree being written.
extern uint32_t class_graph_counter;

// One tree of the inheritance graph, rooted at the entry.
void stree_write_class_graph(TypeEntry *root);
// The derived classes of the entry at the next level, recursively.
void stree_write_class_graph_level(TypeEntry *entry);
// True when a node from this one on names a class the tree shows (not
// linked, with a class, struct or interface name).
bool stree_any_unlinked(const DerivedClassNode *node);

// Run state: metrics and counter zeroed.
void oom_reset_state();
