// Common utilities: the name hash, file size and time look-ups with the
// engine's own time key, the file probe, the run's phase clock and run-time
// lines, the run's time zone, path splitting, blank trims and the printers of
// the option help.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Bucket count of every name hash table.
constexpr unsigned HASH_BUCKETS = 1021;

// ELF hash of the text modulo 1021 (polls the GUI first). Null or "" give 0.
unsigned hash_name(const char *text);

// Size of a file in bytes, 0 when it cannot be examined.
unsigned long stat_file_size(const char *name);
// Size of the file an open stream reads, 0 when it cannot be examined.
unsigned long open_file_size(FILE *stream);
// Length of an open stream (0 for null); the position is kept.
unsigned long stream_length(FILE *stream);
// Time key of the file's modification time (GMT), 0 when it cannot be examined.
uint32_t stat_file_time(const char *name);
// make_time_key, the engine's time key: core/dbf.h.

// Opens the file at system level (write-only when remove is set, else
// read-only) and closes it again; with remove set the file is then deleted.
// Called right after a failed open so that errno describes this file.
void probe_file(const char *name, bool remove);

// Phase totals of the run in milliseconds. time_misc is TIME_NOT_STARTED
// between the reset of a run and its first elapsed_ms call.
constexpr uint32_t TIME_NOT_STARTED = 0xFFFFFFFFu;
extern uint32_t time_preprocessing;
extern uint32_t time_analysis;
extern uint32_t time_output;
extern uint32_t time_database_read;
extern uint32_t time_database_write;
extern uint32_t time_misc;
// Milliseconds since the previous call; the first call of a run (time_misc is
// TIME_NOT_STARTED) starts the clock and zeroes the six totals.
uint32_t elapsed_ms();
// Test seam: the clock elapsed_ms reads (milliseconds of a monotonic clock).
// Null means the real clock.
extern uint64_t (*elapsed_clock_hook)();
// One line of the run-time report to the screen and (when not null) the stream:
// "\ntime for %-20s\t%3ld:%02ld.%03ld".
void print_run_time(FILE *stream, const char *label, uint32_t ms);

// The run's time zone. A run works in GMT without changing the process's
// time zone: file time keys are computed with gmtime_r, dates for the user
// with localtime_r. tz_force_gmt keeps a copy of the user's TZ value (save
// set) and marks the run as working in GMT; tz_restore marks the user's zone.
extern char *saved_tz;
extern bool tz_gmt_in_force;
void tz_force_gmt(bool save);
void tz_restore();
// Frees saved_tz (end of a run).
void tz_free_saved();

// Splits a path into drive ("X:"), directory (with trailing separator), name
// and extension (with its dot); each output a buffer of 256 or null. The
// path's backslashes become "/" in place (a UNC path gets backslashes).
constexpr size_t PATH_PART_SIZE = 256;
void path_split(char *path, char *drive, char *directory, char *name, char *extension);
void gcpp_split_path(char *path, char *drive, char *directory, char *name, char *extension);

// Blank trims (blank = the space character; tabs are kept); null gives null.
char *str_trim_collapse(char *text);
char *str_trim_left(char *text);
char *str_trim_right(char *text);
char *str_strip_blanks(char *text);
// The same for owned strings.
void str_trim_collapse(std::string &text);
// The text with quotes and backslashes escaped by a backslash (the strings of
// the graph files: petal, VCG, DOT, daVinci); null gives "".
std::string str_escape_quotes(const char *text);
// Cuts the line end of a line read from a text file: a "\n", then a "\r".
void str_cut_line_end(std::string &line);

// One row of an option help table. group -1: a continuation row printed only
// together with the row before it. A row with a syntax text prints it and a
// tab before the description ("" gives the tab alone, so continuation rows
// line up); a null syntax prints the description alone. The table ends with a
// row whose description is null.
struct HelpEntry {
    int group;
    const char *syntax;
    const char *description;   // a printf format for the two arguments
    unsigned long arg1;
    unsigned long arg2;
    const char *text_arg;      // when not null, passed instead of arg1 (a "%s")
};
struct HelpGroup {
    int group;
    const char *name;          // null: no heading
};
// "-??": every row in table order.
void opt_print_help_entries(const HelpEntry *table, unsigned lines);
// "-?": the rows group by group; groups ends with a row whose group is 0.
void opt_print_help_groups(const HelpEntry *table, const HelpGroup *groups, unsigned lines);
// Page hook of the help printers (the count of lines printed so far); unused
// by the programs, null by default.
extern void (*help_page_hook)(unsigned lines);

// Reset and release of the run state of this module.
void utils_reset_state();
void utils_free_state();
