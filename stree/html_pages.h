// HTML and RTF pages of the structure tree: the page names built from the
// HTML prefix, the names page, the files page, the class metrics page, the
// index frame, the three frameset pages, the go-to links, the RTF contents
// links and file index, and the index keyword of a tagged type.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/engine.h"

struct TypeEntry;
struct FileRecord;

// Page names without directory, lower case, built by html_build_page_names
// from html_prefix: "<prefix>.htm", "<prefix>names.htm", "<prefix>files.htm",
// "<prefix>xref.htm", "<prefix>stat.htm", "<prefix>class.htm",
// "<prefix>oom.htm".
// html_calltree_page, html_files_page and html_stat_page are declared with
// the engine seams (core/engine.h).
extern std::string html_names_page;
extern std::string html_xref_page;
extern std::string html_class_page;
extern std::string html_metrics_page;

// Streams of the report pages (the calltree stream is in core/pageframe.h);
// null when not open. html_class_stream only with "-b", html_metrics_stream
// only in C++ mode.
extern FILE *html_names_stream;
extern FILE *html_files_stream;
extern FILE *html_xref_stream;
extern FILE *html_class_stream;
extern FILE *html_metrics_stream;

// Lower-cases html_prefix in place and sets the seven page names.
void html_build_page_names();

// Opens every HTML page of the run for writing (calltree, names, files, xref,
// statistics, with "-b" class, in C++ mode class metrics) through
// html_open_output_file. At the first failure: probes the file with removal,
// prints "\nerror opening HTML output file %s: %s" (the name and what it is or
// the system's text), closes the pages opened so far and returns false.
bool html_open_page_streams();
// Closes every HTML page stream that is open (the calltree page included);
// a page that could not be written is named and fails the run, which goes on.
void html_close_page_streams();

// The anchor number of a file on the files page: its number when the page
// lists it (not the pseudo file, and item_count or html_linked set), else 0
// (the top of the page). Links to "#f..." use it so that none dangles.
// html_file_anchor_number and html_write_goto_links: core/engine.h.
// The names page (html_names_stream). array is sorted_types
// (type_entry_count entries); the writers sort it by name first.
void html_write_names_page(TypeEntry **array);
void html_write_names_line(TypeEntry *entry);
// "<prefix>index.htm", the alphabetical index of the frame.
void html_write_index_frame(TypeEntry **array);
// The files page (html_files_stream) and one file's block of it.
void html_write_files_page(TypeEntry **array);
void html_write_file_entry(TypeEntry **array, FileRecord *file);
// The class metrics page (html_metrics_stream).
void html_write_class_metrics_page(TypeEntry **array);
// "<prefix>main.htm", "<prefix>navig.htm", "<prefix>cont.htm".
void html_write_frameset();

// The RTF file index topic and one file of it.
void rtf_write_file_index(TypeEntry **array);
void rtf_write_file_topic(TypeEntry **array, FileRecord *file);
// "K{\footnote rest}" for a name beginning "class ", "struct ", "interface ",
// "union " or "enum ". The name is given as it stands in RTF (escaped).
void rtf_write_tag_keyword(const char *name);

// Run state: page names emptied, streams null; at the end any open page
// stream is closed.
void html_pages_reset_state();
void html_pages_free_state();
