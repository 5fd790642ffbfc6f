// A stand-in for the engine seams, so that the core's own tests link and run
// with no engine at all: the core must never need more of an engine than
// core/engine.h declares.
#include "core/engine.h"
#include "core/frames.h"

const char *const product_abbreviation = "KAL";
const char *const program_title = "KAL core test";
const char *const banner_text = "KAL core test";
const char *const notice_lines[NOTICE_LINE_COUNT] = {
    "KAL core test", "second notice line", "third notice line", "fourth notice line"};

std::string html_calltree_page;
std::string html_files_page;
std::string html_stat_page;
FILE *html_stat_stream = nullptr;

int engine_main(int, char **) { return 1; }
void engine_handle_option(const char *) {}
void opt_print_help() {}
void opt_print_help_sorted() {}
void engine_scan_file(const char *) {}
void engine_link_names(const char *, const char *) {}
void html_write_goto_links(FILE *) {}
void rtf_write_contents_links() {}
uint32_t html_file_anchor_number(const FileRecord *) { return 0; }
