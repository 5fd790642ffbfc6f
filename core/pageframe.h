// HTML and RTF page frame: the parts every HTML page and every RTF help topic
// shares (page files in the HTML output directory, page heads and feet, the
// alphabet index bar, the vsrc script, escaping, tree line starts, the RTF
// document header, topic heads and ends, the closing topics) and the two help
// projects (HTML Help ".hhp" and WinHelp ".HPJ").
//
// The settings of these outputs (html_dir, html_prefix, css_list_sheet,
// css_source_sheet, rtf_name) are named settings of core/settings.h; the page
// names and the streams of the single report pages are in stree/html_pages.h.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The HTML calltree page (the main page); null when HTML output is off.
extern FILE *html_calltree_stream;
// The RTF file; null when RTF output is off.
extern FILE *rtf_stream;

// Topic number bases of the RTF document, defined and set per run by the
// engine entry (stree/engine.cpp): n*1000, n*2000, n*3000, n*4000 with
// n = type_entry_count / 1000 + 1.
extern uint32_t rtf_xref_topic_base;
extern uint32_t rtf_file_topic_base;
extern uint32_t rtf_stat_topic_base;
extern uint32_t rtf_class_topic_base;

// Opens html_dir + "/" + name (just the name when html_dir is empty) after
// simplifying the path; when that fails, tries once more with the last
// character of the path dropped. Returns the stream or null.
// A failed write of the stream is named when it is closed.
FILE *html_open_output_file(const char *name, const char *mode);
// Opens a page for writing with html_open_output_file; on failure probes the
// file with removal, shows format (two "%s": the name and the reason, what
// the name is or the system's text), sets output_failed and gives null.
FILE *html_open_output_reported(const std::string &name, const char *format);

// Closes a written page, graph or project file; a failed write, flush or
// close names the file and the reason and fails the run (output_failed),
// which goes on with its other outputs. False then.
bool close_written_file(FILE *stream);

// Page head: document comment, HEAD with meta tags, title and style sheet,
// BODY with the anchors INDEX, f0, n0, s0, x0, and the banner heading.
void html_write_page_head(FILE *stream, const char *title, const char *file_name);
// "<HR>\nHTML file built mm/dd/yyyy with <banner>\n</BODY>\n</HTML>\n".
void html_write_page_foot(FILE *stream);
// The DOCTYPE line and the comment block naming the file, date and time.
void html_write_doc_comment(FILE *stream, const char *file_name);
// "<H2>name index</H2>" and the bar of links to the letter anchors.
void html_write_index_bar(FILE *stream, const char *index_name);
// The script block with the function vsrc(fname,fline): true when the link
// that called it is to open the file itself.
void html_write_vsrc_script(FILE *stream);
// Begins and ends the HTML calltree page (nothing when it is not open).
void html_begin_calltree_page();
void html_end_calltree_page();
// HTML line start of a tree line (from tree_levels / tree_depth).
void html_write_tree_indent(FILE *stream);

// The text behind "file:" of a link to a file in that directory: "//" and the
// rest for a network path beginning with two backslashes, "//" + path for an
// absolute path (it begins with "/"), else "///" + path.
// Valid until the next call.
const char *html_make_file_url(const char *directory);
// The text escaped for HTML: '&', '<', '>' and '"' become entities. Valid
// until the next call. (The HTML name of a type is html_escape_amp of its
// name, which shows the placeholder "<possible error?>" as written.)
const char *html_escape_amp(const char *text);
// The same as an owned string.
std::string html_escape(const std::string &text);
// The argument of vsrc('file:...',line) for a file: the file URL of the
// directory followed by the name ('%', '#', '?', blanks, quotes, backslashes
// and control characters percent-encoded), escaped for a JavaScript string literal in single quotes and then for an
// HTML attribute. Written behind "file:".
std::string html_vsrc_file(const char *directory, const char *name);
// The start tag of a link that shows a source file at a line: a plain file:
// link to it (new window) whose click first offers the file to a source
// viewer plug-in through vsrc(), which answers false when one showed it:
// '<A HREF="file:..." TARGET="_blank" onClick="return vsrc('file:...',line)">'.
std::string html_vsrc_link(const char *directory, const char *name, uint32_t line);

// Writes "<prefix>.hhp" (lower case) in the current directory (-HTMLHELP).
void html_write_help_project();

// "{\rtf1 ..." and the font table (nothing when rtf_stream is null).
void rtf_write_doc_header();
// The five report topic heads (nothing when rtf_stream is null).
void rtf_begin_calltree_topic();
void rtf_begin_file_topic();
void rtf_begin_xref_topic();
void rtf_begin_statistics_topic();
void rtf_begin_class_tree_topic();
// The end of a topic (built-with line and banner) closing the topic group.
void rtf_end_topic();
// RTF line start of a tree line.
void rtf_write_tree_indent();
// The About topic, the "Unresolved Item" topic and the document's end.
void rtf_end_document(const char *product_word);
// A path for RTF output: '\', '{' and '}' are escaped with a backslash (so a
// network path has every backslash doubled). Valid until the next call.
const char *rtf_escape_unc_path(const char *path);
// A name or text for RTF output, escaped the same way (owned string).
std::string rtf_escape(const std::string &text);
// Writes "<name of rtf_name>.HPJ" in the current directory.
void rtf_write_help_project();

// Product title (the banner's product name without version and notice) and
// the maker's notice, used by the frame and the help projects.
const char *frame_product_title();
const char *frame_maker_notice();

// Run state: the two streams set to null at a run's start; at its end any
// stream still open is closed (whoever closes one earlier sets it to null).
void pageframe_reset_state();
void pageframe_free_state();
