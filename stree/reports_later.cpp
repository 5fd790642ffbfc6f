// Minimal forms of the reports that the report driver calls and whose modules
// are not written yet: the object-oriented metrics and inheritance reports,
// the metrics-limits list. Each keeps the
// name of the real writer; the module that implements one deletes it here.
#include "stree/reports.h"

// Object-oriented metrics: depths stay 0 (the driver's maxima stay 1).
void stree_compute_inheritance_depth(TypeEntry **) {}
void stree_compute_base_depth(TypeEntry **) {}
void stree_compute_class_metrics(TypeEntry **) {}
void stree_write_oom_file(TypeEntry **) {}
void stree_write_class_tree(TypeEntry **) {}
void stree_write_class_relationships(TypeEntry **) {}

// Metrics-limits list.
void stree_write_limits_list(TypeEntry **) {}
