// Statistics report and scanned-file list: the run summary line, the FILE
// INFORMATION table (text list, RTF statistics topic, HTML statistics page),
// the DIRECTORY INFORMATION table ("-dirstat") and "<product>FILES.LST" ("-FILES",
// "-FILESDIR"). The numbers come from the file table (core/files.h).
#pragma once
#include <string>
#include <cstdint>

// Bytes and lines scanned by the run including included files.
extern uint64_t scan_bytes_total;
// Items that received their first further definition in this run (the engine
// counts them; the summary prints them).
extern uint32_t multiple_defined_count;
extern uint64_t scan_lines_total;

// "%u source file%s with %lu bytes and %lu lines processed" (msg_progress).
void stats_print_run_summary();
// Per-file total_bytes, total_lines, included_files, inclusions; clamps
// comment_bytes to size and loc to lines; the two run totals.
void stats_compute_scan_totals();
// Fills directory_stats from the participating files, sorted by path.
void stats_collect_directory_totals();
// The FILE INFORMATION table in text (list_stream), RTF and HTML. label is
// the item word ("data types"); code adds the code, LOC and PP columns.
void stats_write_report(const char *label, bool code);
// The DIRECTORY INFORMATION table ("-dirstat"); label e.g. "types".
void stats_write_directory_report(const char *label);
// "ZEBFILES.LST": every file of the table, by name ("-FILES") or by
// directory ("-FILESDIR"); the table is left sorted by name.
void stats_write_file_list();

// "-time": the run-time report on the screen and, with a name, at the end of
// that text list. False when an abort ended the writing.
bool stats_write_run_time_report(const std::string &list_name);

// Run state: the totals set to 0.
void stats_reset_state();
