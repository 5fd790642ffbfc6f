// Hypertext forms of the function tree: the page names and streams, the
// HTML and RTF function texts and number parts of tree lines, the names,
// index and files pages, the frame pages, and the RTF file index.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/engine.h"

struct FunctionEntry;
struct FileRecord;

// Page names (lower case, without directory) besides the three of
// core/engine.h, and the streams of the report pages (null when not open).
extern std::string ftree_html_names_page;
extern std::string ftree_html_xref_page;
extern FILE *ftree_html_names_stream;
extern FILE *ftree_html_files_stream;
extern FILE *ftree_html_xref_stream;

// Page names from the prefix (lower-cased in place), the main page's name,
// opening and closing the five report pages (at the first page that cannot
// be opened: its message, the others closed, false), the three frame pages.
void ftree_html_set_page_names();
const std::string &ftree_html_main_page();
bool ftree_html_open_pages();
void ftree_html_close_pages();
void ftree_html_write_frameset();

// Function text of a line in HTML: with anchor set the line defines the
// function's anchor "n<number>", else the name links to it on the page
// given (empty: the same page).
void ftree_html_function_text(FunctionEntry *entry, bool is_child, bool anchor, FILE *stream, const std::string &page);
// The same in RTF: with topic set the line carries the function's topic
// footnotes, else the name is a jump to it.
void ftree_rtf_function_text(FunctionEntry *entry, bool is_child, bool topic);
// Number parts of a tree line (the number is already given).
void ftree_html_xref_number(FunctionEntry *entry, FILE *stream);
void ftree_rtf_xref_number(FunctionEntry *entry);
// "<DC>" in its HTML form ("&lt;DC&gt;"); empty when no letter applies.
std::string ftree_html_status_text(const FunctionEntry *entry);

// The head of the HTML call-tree page and the RTF document with its
// call-tree topic (before the first tree, or when no tree is written).
void ftree_open_tree_pages();
// The hypertext pages written after the call trees (report driver): the
// RTF topics that close the call-tree topic, the file index and the cross
// reference; the names, index, files and cross-reference pages.
void ftree_write_pages_after_trees(FunctionEntry **items, uint32_t count);
// The cross-reference list as a page: target 2 HTML, 4 RTF.
void ftree_write_cross_reference_page(FunctionEntry **items, uint32_t count, int target);

void ftree_html_write_names_page(FunctionEntry **items, uint32_t count);
void ftree_html_write_index_page(FunctionEntry **items, uint32_t count);
void ftree_html_write_files_page(FunctionEntry **items, uint32_t count);
void ftree_rtf_write_file_index(FunctionEntry **items, uint32_t count);

// Run state: names emptied, streams null; any stream left open is closed.
void ftree_pages_reset_state();
void ftree_pages_free_state();
