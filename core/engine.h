// The seams between the analysis core and the engine a program links.
//
// The core is compiled unchanged into every program; what it needs of the
// tool that runs is declared here and defined by exactly one engine (the
// structure tree in stree/, the function tree in ftree/). The core never
// includes an engine header.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct FileRecord;

// Engine entry: one run over an argument vector; 0, or 1 after a fatal end.
int engine_main(int argc, char **argv);
// The option parser of the engine: one option word without its "-". May end
// the run (help, illegal option) by throwing RunAbort.
void engine_handle_option(const char *word);
// The engine's option help: "-?" by groups, "-??" in table order.
void opt_print_help();
void opt_print_help_sorted();
// Analyses one source file named by a file argument.
void engine_scan_file(const char *path);
// "-Dname1=name2": makes the two names one item of the engine's model.
void engine_link_names(const char *name1, const char *name2);

// The running tool: its three-letter product word ("ZEB", "ZOK"), used in
// page titles, help projects and default file names, and its title without
// version (the title of the HTML frame pages).
extern const char *const product_abbreviation;
extern const char *const program_title;

// The engine's HTML page set, as far as the core's page frame and statistics
// write into it: page names without directory ("" while no pages are
// written), the statistics page stream (null when not open), the "Go to"
// links below every page heading, the contents links of every RTF topic head,
// and the anchor number of a file on the files page (0: the top of the page).
extern std::string html_calltree_page;
extern std::string html_files_page;
extern std::string html_stat_page;
extern FILE *html_stat_stream;
void html_write_goto_links(FILE *stream);
void rtf_write_contents_links();
uint32_t html_file_anchor_number(const FileRecord *file);
