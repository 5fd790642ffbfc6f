// Minimal forms of the reports that the report driver calls and whose modules
// are not written yet: the object-oriented metrics and inheritance reports,
// the metrics-limits list and the browse-information import. Each keeps the
// name of the real writer; the module that implements one deletes it here.
#include "core/messages.h"
#include "core/poll.h"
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

// Browse-information import: no reader for ".bsc" files exists here, so the
// open fails and the run ends as the import's open failure does.
void stree_import_browse_info()
{
    msg_alert("error %s database - execution stopped\n", "opening");
    jump_run_abort_point();
}
