// HTML and RTF pages of the structure tree.
#include "stree/html_pages.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/utils.h"
#include "stree/hierarchy.h"
#include "stree/model.h"
#include "stree/reports.h"

// Writes the names, files and class metrics pages, the index frame and the three frame files of
// the HTML output, and the file topics of the RTF output, from the type entry array and the file
// chain. html_build_page_names has to run first, because opening, cross links and frame scripts
// read the names it sets; html_open_page_streams then opens the page streams the page writers
// print to. The index frame and the frame files open and close streams of their own. Types are
// linked by their definition's xref_number, so the pages have to follow the hierarchies that
// number the types.
std::string html_calltree_page;
std::string html_names_page;
std::string html_files_page;
std::string html_xref_page;
std::string html_stat_page;
std::string html_class_page;
std::string html_metrics_page;

// A null stream means the page is not being written; the names, files and metrics writers below
// return at once in that case, so callers need not test the options again.
FILE *html_names_stream = nullptr;
FILE *html_files_stream = nullptr;
FILE *html_xref_stream = nullptr;
FILE *html_stat_stream = nullptr;
FILE *html_class_stream = nullptr;
FILE *html_metrics_stream = nullptr;

namespace {

std::string lower_case(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for a negative value other than EOF,
    // which a plain char above 0x7F can be.
    for (char &c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The same test decides whether the class page is opened, linked and given a button. Keeping these
// together prevents a link to a page that was not created.
bool class_tree_on()
{
    return (option_word_a & OPT_CLASS_GRAPH) != 0;
}

// Plays the same part for the class metrics page as class_tree_on does for the class page.
bool cplusplus_on()
{
    return (option_word_a & OPT_CPLUSPLUS) != 0;
}

// Letter sections: 'A' .. 'Z', then 0 for "others".
bool in_section(const char *name, char section)
{
    // A null or empty name yields 0, which is not a letter, so such a name falls into "others"
    // instead of being dereferenced.
    unsigned char c = static_cast<unsigned char>(name ? name[0] : 0);
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (section == 0)
        return !letter;
    // Both cases share a section: "point" and "Point" both belong to 'P'. Each name matches
    // exactly one of the 27 sections, so a loop over the sections writes no entry twice.
    return letter && toupper(c) == section;
}

const char *const kSections = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kSectionCount = 27;   // 26 letters and "others"

// Index 0 gives 'A', 25 gives 'Z' and 26 gives 0, the value in_section takes for "others". The
// test also keeps index 26 from returning the string's terminator by accident of layout.
char section_at(int i)
{
    return i < 26 ? kSections[i] : 0;
}

// Leaves a PRE element open: the caller writes the section's lines into it and then the closing
// tag. The percent sign is doubled only in the first branch, since only that text passes through a
// format.
void write_section_head(FILE *stream, char section)
{
    if (section)
        checked_fprintf(stream,
                        "<HR>\n<TABLE WIDTH=\"100%%\"><TR><TH BGCOLOR=\"paleturquoise\"><A NAME=\"%c\">"
                        "</A><B><FONT SIZE=5>%c</FONT></B></TH></TR></TABLE>\n<PRE>\n",
                        section, section);
    else
        checked_fputs("<HR>\n<TABLE WIDTH=\"100%\"><TR><TH BGCOLOR=\"paleturquoise\"><A NAME=\"others\">"
                      "</A><B><FONT SIZE=5>others</FONT></B></TH></TR></TABLE>\n<PRE>\n",
                      stream);
}

// An entry without a name counts as a placeholder, so code that has passed this test may use
// entry->name without a null check.
bool is_placeholder(const TypeEntry *entry)
{
    return !entry->name || (placeholder_name && strcmp(entry->name, placeholder_name) == 0);
}

bool is_pseudo_file(const FileRecord *file)
{
    return file->dir && strcmp(file->dir, FILE_PSEUDO_DIR) == 0;
}

// A second spelling that the C++ name unification merged into a tagged
// entry; the pages leave it out like the hierarchies and the lists do.
bool is_linked_spelling(const TypeEntry *entry)
{
    return (entry->status & STATUS_LINKED) != 0;
}

// An entry of the names page and the index frame: written in a hierarchy.
bool on_names_page(const TypeEntry *entry)
{
    // xref_number stays 0 until a type has been numbered, so a names page or index frame written
    // before the hierarchies would come out without entries.
    return entry->definition && entry->definition->xref_number != 0 && !is_placeholder(entry) &&
           !is_linked_spelling(entry);
}

uint32_t xref_of(const TypeEntry *entry)
{
    return entry->definition ? entry->definition->xref_number : 0;
}

uint32_t source_line_target(uint32_t line)
{
    return line > 3 ? line - 3 : line;
}

// A type shown in a file's block: its definition lies in the file and has
// members, or is an enum, class or interface with a parsed body.
bool listed_in_file(const TypeEntry *entry, const FileRecord *file)
{
    // The definition has to belong to this very FileRecord; the pointers are compared, not the
    // paths. Since placeholders are refused here, a listed entry has a name, which
    // rtf_write_file_topic relies on when it escapes it.
    const TypeDefinition *d = entry->definition;
    if (!d || d->file != file || is_placeholder(entry) || is_linked_spelling(entry))
        return false;
    return d->members || ((d->kind & 0xE0) && (d->kind & TYPE_HAS_BODY));
}

// Reorders the caller's array in place, and the new order remains after the page is written. The
// array must hold type_entry_count pointers; a null array is left alone, and the page loops test
// for it too.
void sort_by_name(TypeEntry **array)
{
    if (array && type_entry_count > 1)
        qsort(array, type_entry_count, sizeof(TypeEntry *), stree_compare_name_file_line);
}

// Opens one of the frame files; on failure reports it and returns null.
FILE *open_frame_file(const std::string &name)
{
    return html_open_output_reported(name, "\nerror opening output file %s: %s\n");
}

// '<A HREF="calltree#n1">name</A>  (<A HREF="xref#x1">1</A>)'
void write_type_links(FILE *stream, const TypeEntry *entry)
{
    // One number serves both links: a type numbered 12 points to anchor n12 of the calltree page
    // and x12 of the cross reference page, and 12 is also the text shown in parentheses.
    uint32_t n = xref_of(entry);
    std::string name = stree_html_type_name(entry);
    checked_fprintf(stream, "<A HREF=\"%s#n%u\">%s</A>  (<A HREF=\"%s#x%u\">%u</A>)",
                    html_escape(html_calltree_page).c_str(), n, name.c_str(),
                    html_escape(html_xref_page).c_str(), n, n);
}

} // namespace

// Returns 0 for a file that has no block on the files page, and html_write_files_page uses the
// same result to choose the blocks it writes. Link and anchor therefore agree as long as
// html_linked is set before that page is written.
uint32_t html_file_anchor_number(const FileRecord *file)
{
    if (!file || is_pseudo_file(file))
        return 0;
    if (file->item_count != 0 || file->html_linked)
        return file->number;
    return 0;
}

void html_build_page_names()
{
    // The prefix itself is folded, not just the page names, because the frame files and the index
    // frame are later named from it. With the prefix "OUT" the pages become "out.htm" and
    // "outnames.htm", and the start page "outmain.htm".
    html_prefix = lower_case(html_prefix);
    html_calltree_page = lower_case(html_prefix + ".HTM");
    html_names_page = lower_case(html_prefix + "NAMES.HTM");
    html_files_page = lower_case(html_prefix + "FILES.HTM");
    html_xref_page = lower_case(html_prefix + "XREF.HTM");
    html_stat_page = lower_case(html_prefix + "STAT.HTM");
    html_class_page = lower_case(html_prefix + "CLASS.HTM");
    html_metrics_page = lower_case(html_prefix + "OOM.HTM");
}

bool html_open_page_streams()
{
    // Ties each page name to the stream variable it fills and to the option that asks for it. A
    // page added here also needs an entry in page_streams, or it would not be closed.
    struct Page {
        const std::string *name;
        FILE **stream;
        bool wanted;
    } pages[] = {
        {&html_calltree_page, &html_calltree_stream, true},
        {&html_names_page, &html_names_stream, true},
        {&html_files_page, &html_files_stream, true},
        {&html_xref_page, &html_xref_stream, true},
        {&html_stat_page, &html_stat_stream, true},
        {&html_class_page, &html_class_stream, class_tree_on()},
        {&html_metrics_page, &html_metrics_stream, cplusplus_on()},
    };
    for (Page &page : pages) {
        if (!page.wanted)
            continue;
        *page.stream = html_open_output_reported(*page.name, "\nerror opening HTML output file %s: %s\n");
        if (!*page.stream) {
            // One failure gives up the whole set: the pages opened before it are closed again, so
            // the caller is not left with a partial set of open streams.
            html_close_page_streams();
            return false;
        }
    }
    return true;
}

namespace {

// Holds the addresses of the stream variables, not their values, so a walk over it sees whatever
// is open at that moment. Both the normal close and html_pages_free_state use it.
FILE **const page_streams[] = {&html_calltree_stream, &html_names_stream, &html_files_stream,
                               &html_xref_stream,     &html_stat_stream,  &html_class_stream,
                               &html_metrics_stream};

} // namespace

void html_close_page_streams()
{
    for (FILE **s : page_streams)
        output_close_reported(*s);
}

// Every link goes to the anchor INDEX of its page. The two optional links follow the same tests as
// the opening of the pages.
void html_write_goto_links(FILE *stream)
{
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">calltree</A><BR>\n",
                    html_escape(html_calltree_page).c_str());
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">name index</A><BR>\n",
                    html_escape(html_names_page).c_str());
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">file index</A><BR>\n",
                    html_escape(html_files_page).c_str());
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">cross reference index</A><BR>\n",
                    html_escape(html_xref_page).c_str());
    if (class_tree_on())
        checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">class tree</A><BR>\n",
                        html_escape(html_class_page).c_str());
    if (cplusplus_on())
        checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">class metrics</A><BR>\n",
                        html_escape(html_metrics_page).c_str());
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">statistics</A>\n",
                    html_escape(html_stat_page).c_str());
}

// ---------------------------------------------------------------------------
// Names page and index frame

void html_write_names_line(TypeEntry *entry)
{
    // The kind marker gets this stream explicitly, because a null stream would send it to the
    // calltree page.
    FILE *s = html_names_stream;
    if (!s || !entry)
        return;
    const TypeDefinition *d = entry->definition;
    write_type_links(s, entry);
    stree_write_kind_marker(d, OUT_HTML, s);
    const FileRecord *file = d ? d->file : nullptr;
    const char *dir = file && file->dir ? file->dir : "";
    const char *name = file && file->name ? file->name : "";
    uint32_t line = d ? d->line : 0;
    // The number after "#f" has to be the one html_write_file_entry puts in its anchor name, which
    // is file->number for a file that has a block.
    checked_fprintf(s, " &lt;<A HREF=\"%s#f%u\">%s%s</A>, ", html_escape(html_files_page).c_str(),
                    html_file_anchor_number(file), html_escape(dir).c_str(), html_escape(name).c_str());
    checked_fprintf(s, "%s%u</A>&gt;\n", html_vsrc_link(dir, name, source_line_target(line)).c_str(), line);
}

void html_write_names_page(TypeEntry **array)
{
    FILE *s = html_names_stream;
    if (!s)
        return;
    sort_by_name(array);
    html_write_page_head(s, "ZEB (TM) HTML names", html_names_page.c_str());
    html_write_vsrc_script(s);
    html_write_index_bar(s, "Name");
    checked_fputs("<HR>\n", s);
    html_write_goto_links(s);
    // The whole array is scanned once per section, 27 times in all; the sort decides the order
    // inside a section. A section head is written even when no entry falls into it. With a null
    // array only the empty sections appear.
    for (int i = 0; i < kSectionCount; ++i) {
        char section = section_at(i);
        write_section_head(s, section);
        for (uint32_t k = 0; array && k < type_entry_count; ++k) {
            poll_gui_events();
            TypeEntry *entry = array[k];
            if (!in_section(entry->name, section) || !on_names_page(entry))
                continue;
            html_write_names_line(entry);
        }
        checked_fputs("</PRE>\nBack to <A HREF=\"#INDEX\">index</A>\n", s);
    }
    html_write_page_foot(s);
}

void html_write_index_frame(TypeEntry **array)
{
    // This file is loaded by name from the frameset that write_cont produces, so the suffix has to
    // stay the same in both places.
    std::string name = html_prefix + "index.htm";
    FILE *s = open_frame_file(name);
    if (!s)
        return;
    sort_by_name(array);
    html_write_doc_comment(s, name.c_str());
    checked_fprintf(s, "<HTML>\n<HEAD>\n<TITLE>%s (TM) HTML index</TITLE>\n", "ZEB");
    if (!css_list_sheet.empty())
        checked_fprintf(s, "<LINK rel=stylesheet type=\"text/css\" href=\"%s\">\n",
                        html_escape(css_list_sheet).c_str());
    checked_fputs("</HEAD>\n", s);
    // The base target sends each index link to the frame named "display", so the index itself
    // stays in place when an entry is chosen.
    checked_fputs("<BODY BGCOLOR=\"#ffffff\">\n<BASE TARGET=\"display\">\n", s);
    checked_fputs("<TABLE WIDTH=\"100%\"><TR><TH BGCOLOR=\"paleturquoise\"><B>Alphabetical index</B>"
                  "</TH></TR></TABLE>\n<PRE>\n",
                  s);
    std::string page = html_escape(html_calltree_page);
    // Sections only set the order here and get no heading: letters first, then the names that do
    // not start with one.
    for (int i = 0; i < kSectionCount; ++i) {
        char section = section_at(i);
        for (uint32_t k = 0; array && k < type_entry_count; ++k) {
            poll_gui_events();
            TypeEntry *entry = array[k];
            if (!in_section(entry->name, section) || !on_names_page(entry))
                continue;
            checked_fprintf(s, "<A HREF=\"%s#n%u\">%s</A>\n", page.c_str(), xref_of(entry),
                            stree_html_type_name(entry).c_str());
        }
    }
    checked_fputs("</PRE>\n</BODY>\n</HTML>\n", s);
    close_written_file(s);
}

// ---------------------------------------------------------------------------
// Files page

void html_write_file_entry(TypeEntry **array, FileRecord *file)
{
    // Expects an open PRE element from write_section_head. Types appear in the order of the array,
    // which is by name because html_write_files_page sorts it first.
    FILE *s = html_files_stream;
    if (!s || !file)
        return;
    const char *dir = file->dir ? file->dir : "";
    const char *name = file->name ? file->name : "";
    // A line number of 0 is passed for the file as a whole; the types below pass the shifted line
    // of their definition.
    checked_fprintf(s, "<A NAME=\"f%u\"></A><H3>%s%s    <I>[%sview source</A>]</I></H3>\n", file->number,
                    html_escape(dir).c_str(), html_escape(name).c_str(), html_vsrc_link(dir, name, 0).c_str());
    for (uint32_t k = 0; array && k < type_entry_count; ++k) {
        poll_gui_events();
        TypeEntry *entry = array[k];
        if (!listed_in_file(entry, file))
            continue;
        const TypeDefinition *d = entry->definition;
        write_type_links(s, entry);
        stree_write_kind_marker(d, OUT_HTML, s);
        checked_fprintf(s, " &lt;%s%u</A>&gt;", html_vsrc_link(dir, name, source_line_target(d->line)).c_str(),
                        d->line);
        checked_fputs("\n", s);
    }
    checked_fputs("\n", s);
}

void html_write_files_page(TypeEntry **array)
{
    FILE *s = html_files_stream;
    if (!s)
        return;
    sort_by_name(array);
    html_write_page_head(s, "ZEB (TM) HTML files", html_files_page.c_str());
    html_write_vsrc_script(s);
    html_write_index_bar(s, "File");
    checked_fputs("<HR>\n", s);
    html_write_goto_links(s);
    for (int i = 0; i < kSectionCount; ++i) {
        char section = section_at(i);
        write_section_head(s, section);
        // Files are not sorted: inside a section they keep the order of the file_table chain.
        // Since each listed file scans the whole type array again, the work grows with files times
        // types.
        for (FileRecord *file = file_table; file; file = file->next) {
            poll_gui_events();
            if (!in_section(file->name, section) || html_file_anchor_number(file) == 0)
                continue;
            html_write_file_entry(array, file);
        }
        checked_fputs("</PRE>\nBack to <A HREF=\"#INDEX\">index</A>\n", s);
    }
    html_write_page_foot(s);
}

// ---------------------------------------------------------------------------
// Class metrics page

void html_write_class_metrics_page(TypeEntry **array)
{
    FILE *s = html_metrics_stream;
    if (!s)
        return;
    html_write_page_head(s, "ZEB (TM) HTML class metrics", html_metrics_page.c_str());
    html_write_vsrc_script(s);
    checked_fputs("<H2>Class Metrics</H2>\n<HR>\n", s);
    html_write_goto_links(s);
    checked_fputs("<HR>\n", s);
    checked_fputs("<H3>Class Specific Metrics</H3>\n", s);
    checked_fputs("<TABLE>\n", s);
    // The order of these titles has to match the order of the cells written for each class below:
    // the name first, then 23 values. Adding or moving a metric means changing both.
    static const char *const columns[] = {
        "CLASS NAME", "MFA", "MAA", "DAM", "OAM", "DOI", "NOC", "NOA", "DAC", "NOM", "NOPrivM", "NOProtM",
        "CIS", "NOOperM", "NOI", "NOP", "NPM", "NOD", "NAD", "NRA", "NPrivA", "NProtA", "NPA", "CEC"};
    std::string header = "<TR>";
    for (const char *c : columns)
        header += std::string("<TH BGCOLOR=\"paleturquoise\">") + c + "</TH>";
    header += "</TR>\n";
    checked_fputs(header.c_str(), s);
    std::string page = html_escape(html_calltree_page);
    for (uint32_t k = 0; array && k < type_entry_count; ++k) {
        poll_gui_events();
        TypeEntry *entry = array[k];
        const TypeDefinition *d = entry->definition;
        // Both tests are needed: the kind must be a class and the name must start with the tag
        // "class ", so a definition of that kind listed under another tag gets no row. The null
        // test on the name protects strncmp.
        if (!d || !(d->kind & TYPE_CLASS) || !entry->name || strncmp(entry->name, "class ", 6) != 0)
            continue;
        const ClassMetrics &m = d->class_metrics;
        checked_fprintf(s, "<TR><TD BGCOLOR=\"paleturquoise\" ALIGN=LEFT><A HREF=\"%s#n%u\">%s</A></TD>",
                        page.c_str(), d->xref_number, stree_html_type_name(entry).c_str());
        // Ratios and averages are not rounded to integers: values sent through this helper show
        // three decimals, so 0.5 appears as 0.500, while the other helper prints whole numbers.
        auto real = [s](double v) {
            checked_fprintf(s, "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%.3f</TD>", v);
        };
        auto count = [s](uint32_t v) {
            checked_fprintf(s, "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%lu</TD>", static_cast<unsigned long>(v));
        };
        real(m.MFA);
        real(m.MAA);
        real(m.DAM);
        real(m.OAM);
        count(m.DOI);
        count(m.NOC);
        count(m.NOA);
        count(m.DAC);
        count(m.NOM);
        count(m.NPrivM);
        count(m.NProtM);
        count(m.CIS);
        count(m.NOOperM);
        count(m.NOI);
        count(m.NOP);
        real(m.NPM);
        count(m.NOD);
        count(m.NAD);
        count(m.NRA);
        count(m.NPrivA);
        count(m.NProtA);
        count(m.NPA);
        count(m.CEC);
        checked_fputs("</TR>\n", s);
    }
    checked_fputs("</TABLE>\n", s);
    html_write_page_foot(s);
}

// ---------------------------------------------------------------------------
// Frameset
//
// The three frame files ask nothing of another frame: a page opened from disk
// has an origin of its own, and a browser lets no script of another page read
// its variables or set its location. The state (1: index shown, 2: index
// hidden) and the page shown (its source number) travel in the query of the
// frame file's own address ("zebmain.htm?state=2&source=3"), which its script
// reads; the buttons load their page into the frame named "display" and the
// other state into the top window by frame name, as a link's TARGET does.

namespace {

// The source number is the index into the script's pages array and the value carried in the query,
// so it identifies a page independently of the button's position. The page member points to the
// global name, which has to be set before the buttons are used.
struct NavButton {
    const char *name;
    const char *value;
    int source;
    const std::string *page;
};

std::vector<NavButton> nav_buttons()
{
    std::vector<NavButton> buttons = {
        {"CALL", "Calltree", 1, &html_calltree_page},
        {"XREF", "Cross Reference", 2, &html_xref_page},
        {"NAME", "Names", 3, &html_names_page},
        {"FILE", "Files", 4, &html_files_page},
    };
    if (class_tree_on())
        buttons.push_back({"CLASS", "Class Tree", 6, &html_class_page});
    if (cplusplus_on())
        buttons.push_back({"METRICS", "Class Metrics", 7, &html_metrics_page});
    // Statistics comes last on the bar but keeps number 5, so the numbers stay the same whether or
    // not the optional pages 6 and 7 exist.
    buttons.push_back({"STAT", "Statistics", 5, &html_stat_page});
    return buttons;
}

// A page name as a relative URL: every character that could end a JavaScript
// string, an HTML attribute or the path part of the URL is percent-encoded,
// so the text stands as it is in a script, in an attribute written by it and
// as the address given to window.open.
std::string page_url(const std::string &page)
{
    static const char *const kept = "-._~!$()*+,;=:@/";
    std::string url;
    for (char c : page) {
        unsigned char u = static_cast<unsigned char>(c);
        // strchr also finds the terminating null of its string, so a null character has to be
        // excluded by hand. Quotes, '&', '#', '?' and '%' are not in the kept set and get encoded.
        if (isalnum(u) || (u < 0x80 && strchr(kept, c) && c != '\0')) {
            url += c;
        } else {
            // Room for the percent sign, two hex digits and the terminator: a blank becomes "%20"
            // and an apostrophe "%27".
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", u);
            url += hex;
        }
    }
    return url;
}

void write_title_head(FILE *s)
{
    checked_fprintf(s, "<HTML>\n<HEAD>\n<TITLE>%s</TITLE>\n</HEAD>\n", html_escape_amp(frame_product_title()));
}

// The script lines every frame file begins with: the pages by source number
// and the state and source read from the file's own query.
void write_page_choice(FILE *s)
{
    checked_fputs("var state = 1\nvar source = 1\nvar pages = new Array()\n", s);
    for (const NavButton &b : nav_buttons())
        checked_fprintf(s, "pages[%d] = \"%s\"\n", b.source, page_url(*b.page).c_str());
    // Only 1 and 2 are accepted; anything else leaves the default state 1. Subtracting 0 turns the
    // matched text into a number.
    checked_fputs("var found = /[?&]state=([12])/.exec(location.search)\n", s);
    checked_fputs("if (found) state = found[1] - 0\n", s);
    checked_fputs("found = /[?&]source=([1-7])/.exec(location.search)\n", s);
    // A number in range is still refused when its page was not produced: source=6 without the
    // class tree finds no entry in pages, and the calltree stays selected. The pattern admits 1 to
    // 7, so a button with a higher number needs a wider one.
    checked_fputs("if (found && pages[found[1] - 0]) source = found[1] - 0\n", s);
}

// One frame of the start page, written by document.write: the frame source is
// a script expression.
void write_bar_frame(FILE *s, const std::string &prefix, int state)
{
    // Supplies the last arguments of a document.write call that the caller has begun, and closes
    // that call. The ampersand is written as an entity because it stands in an attribute; the
    // browser turns it back before it requests the address.
    checked_fprintf(s,
                    "                 '<FRAME SRC=\"%snavig.htm?state=%d&amp;source=' + source + '\" NAME=\"navig\" "
                    "SCROLLING=\"NO\" MARGINHEIGHT=\"0\" MARGINWIDTH=\"0\">',\n",
                    prefix.c_str(), state);
    // The backslash keeps the sequence "</" out of the script text, where an HTML parser may take
    // it for the end of the script; JavaScript drops the backslash.
    checked_fputs("                 '<\\/FRAMESET>')\n", s);
}

void write_main(const std::string &name)
{
    FILE *s = open_frame_file(name);
    if (!s)
        return;
    std::string prefix = page_url(html_prefix);
    html_write_doc_comment(s, name.c_str());
    write_title_head(s);
    checked_fputs("<SCRIPT>\n<!--\n", s);
    write_page_choice(s);
    // Each branch is a single document.write statement, so the script needs no braces. State 1
    // loads the content frameset, which holds index and page; state 2 loads the page directly.
    // Either way a frame named "display" exists for the buttons.
    checked_fputs("if (state == 1)\n", s);
    checked_fputs("  document.write('<FRAMESET ROWS=\"*,28\">',\n", s);
    checked_fprintf(s, "                 '<FRAME SRC=\"%scont.htm?source=' + source + '\" NAME=\"content\">',\n",
                    prefix.c_str());
    write_bar_frame(s, prefix, 1);
    checked_fputs("else\n", s);
    checked_fputs("  document.write('<FRAMESET ROWS=\"*,28\">',\n", s);
    checked_fputs("                 '<FRAME SRC=\"' + pages[source] + '\" NAME=\"display\">',\n", s);
    write_bar_frame(s, prefix, 2);
    checked_fputs("// -->\n</SCRIPT>\n<NOSCRIPT>\n", s);
    checked_fputs("<H2>You need a browser which supports <I>JavaScript</I> to view this HTML document!</H2>\n", s);
    checked_fputs("<H3>If you are using such a browser and you see this message then check if "
                  "<I>JavaScript</I> is enabled!</H3>\n",
                  s);
    std::string plain = html_escape(html_prefix);
    checked_fprintf(s, "<H3>You can load the %s output with <A HREF=\"%s.htm\">%s.htm</A>.</H3>\n</NOSCRIPT>\n</HTML>\n",
                    "ZEB", plain.c_str(), plain.c_str());
    close_written_file(s);
}

void write_navig(const std::string &name)
{
    FILE *s = open_frame_file(name);
    if (!s)
        return;
    html_write_doc_comment(s, name.c_str());
    write_title_head(s);
    checked_fputs("<FORM>\n<CENTER>\n<SCRIPT>\n<!--\n", s);
    write_page_choice(s);
    // Remembering the number lets index_state pass the current choice on: after the Names button,
    // hiding the index reloads the start page with state=2 and source=3, and the names page is
    // shown again.
    checked_fputs("function load_page(number)\n{\n  source = number\n  window.open(pages[number], \"display\")\n}\n", s);
    checked_fprintf(s,
                    "function index_state(number)\n{\n"
                    "  window.open(\"%smain.htm?state=\" + number + \"&source=\" + source, \"_top\")\n}\n",
                    page_url(html_prefix).c_str());
    checked_fputs("document.write('<BODY BGCOLOR=\"#ffffff\">')\n", s);
    for (const NavButton &b : nav_buttons()) {
        // This call leaves the INPUT tag open, and the next one adds the handler and the closing
        // bracket; the two have to stay together.
        checked_fprintf(s, "document.write('<INPUT TYPE=\"BUTTON\" NAME=\"%s\" VALUE=\"%s\"')\n", b.name, b.value);
        checked_fprintf(s, "document.write(' onClick=\"load_page(%d)\">')\n", b.source);
    }
    // The bar offers only the opposite state: Hide when the index is shown, Show when it is
    // hidden. The state comes from the query that write_bar_frame puts in the frame's address.
    checked_fputs("if (state == 1)\n{\n", s);
    checked_fputs("  document.write('<INPUT TYPE=\"BUTTON\" NAME=\"HIDE\" VALUE=\"Hide Index\"')\n", s);
    checked_fputs("  document.write(' onClick=\"index_state(2)\">')\n", s);
    checked_fputs("}\nelse\n{\n", s);
    checked_fputs("  document.write('<INPUT TYPE=\"BUTTON\" NAME=\"SHOW\" VALUE=\"Show Index\"')\n", s);
    checked_fputs("  document.write(' onClick=\"index_state(1)\">')\n", s);
    checked_fputs("}\ndocument.write('<\\/BODY>')\n", s);
    checked_fputs("// -->\n</SCRIPT>\n</CENTER>\n</FORM>\n</HTML>\n", s);
    close_written_file(s);
}

void write_cont(const std::string &name)
{
    FILE *s = open_frame_file(name);
    if (!s)
        return;
    html_write_doc_comment(s, name.c_str());
    checked_fputs("<HTML>\n<SCRIPT>\n<!--\n", s);
    write_page_choice(s);
    // Only the index frame's address is fixed when the file is written; the page address is looked
    // up in pages by the browser. The doubled percent signs become single ones in the output.
    checked_fprintf(s,
                    "document.write('<FRAMESET COLS=\"20%%,80%%\"><FRAME SRC=\"%sindex.htm\" NAME=\"index\">"
                    "<FRAME SRC=\"' + pages[source] + '\" NAME=\"display\"><\\/FRAMESET>')\n",
                    page_url(html_prefix).c_str());
    checked_fputs("// -->\n</SCRIPT>\n</HTML>\n", s);
    close_written_file(s);
}

} // namespace

// The three files refer to each other by these suffixes: the start page loads the other two, and
// the button bar reloads the start page. Renaming one means changing the scripts as well.
void html_write_frameset()
{
    write_main(html_prefix + "main.htm");
    write_navig(html_prefix + "navig.htm");
    write_cont(html_prefix + "cont.htm");
}

// ---------------------------------------------------------------------------
// RTF

void rtf_write_contents_links()
{
    FILE *s = rtf_stream;
    if (!s)
        return;
    // In Windows Help RTF, double-underlined text is a jump and the hidden text right after it
    // names the target topic, so no character may come between the two groups.
    checked_fputs("{\\b\\f1\\fs20 {\\uldb Calltree table}{\\v RTFcalltree}\n\\par}", s);
    checked_fputs("{\\b\\f1\\fs20 {\\uldb File table}{\\v RTFfileindex}\n\\par}", s);
    checked_fputs("{\\b\\f1\\fs20 {\\uldb Cross reference table}{\\v RTFxrefindex}\n\\par}", s);
    if (class_tree_on())
        checked_fputs("{\\b\\f1\\fs20 {\\uldb Class inheritance tree}{\\v RTFclasstree}\n\\par}", s);
    checked_fputs("{\\b\\f1\\fs20 {\\uldb Statistics}{\\v RTFstatistics}\n\\par}", s);
}

void rtf_write_file_topic(TypeEntry **array, FileRecord *file)
{
    FILE *s = rtf_stream;
    if (!s || !file)
        return;
    const char *name = file->name ? file->name : "";
    std::string rname = rtf_escape(name);
    std::string rdir = rtf_escape_unc_path(file->dir ? file->dir : "");
    // The '#' footnote gives the topic its identifier and the 'K' footnote its search keyword.
    // Adding rtf_file_topic_base sets file topics apart from types, whose calltree jumps use the
    // bare cross reference number.
    checked_fprintf(s, "#{\\footnote %lu}K{\\footnote %s}{\\b %s%s}{\n\\par}",
                    static_cast<unsigned long>(rtf_file_topic_base + file->number), rname.c_str(), rdir.c_str(),
                    rname.c_str());
    for (uint32_t k = 0; array && k < type_entry_count; ++k) {
        poll_gui_events();
        TypeEntry *entry = array[k];
        if (!listed_in_file(entry, file))
            continue;
        uint32_t n = xref_of(entry);
        // Two jumps per type: number 12 leads to topic 12 for the calltree and to
        // rtf_xref_topic_base + 12 for the cross reference.
        checked_fprintf(s, "{\\uldb %s}{\\v %u}{  (}{\\uldb %u}{\\v %lu}{) }", rtf_escape(entry->name).c_str(), n, n,
                        static_cast<unsigned long>(rtf_xref_topic_base + n));
        stree_write_kind_marker(entry->definition, OUT_RTF, nullptr);
        checked_fputs("{\n\\par}", s);
    }
    checked_fputs("{\n\\par}", s);
}

void rtf_write_file_index(TypeEntry **array)
{
    if (!rtf_stream)
        return;
    sort_by_name(array);
    rtf_begin_file_topic();
    for (int i = 0; i < kSectionCount; ++i) {
        char section = section_at(i);
        for (FileRecord *file = file_table; file; file = file->next) {
            poll_gui_events();
            if (!in_section(file->name, section) || is_pseudo_file(file))
                continue;
            // The counterpart of the choice html_file_anchor_number makes, with rtf_linked in
            // place of html_linked: a file without items still gets a topic when something links
            // to it.
            if (file->item_count == 0 && !file->rtf_linked)
                continue;
            rtf_write_file_topic(array, file);
        }
    }
    rtf_end_topic();
}

void rtf_write_tag_keyword(const char *name)
{
    if (!rtf_stream || !name)
        return;
    // Each prefix includes its blank, so only a whole tag word matches. "struct point" gives the
    // keyword "point"; a name without one of these tags gets no keyword here.
    static const char *const prefixes[] = {"class ", "struct ", "interface ", "union ", "enum "};
    for (const char *p : prefixes) {
        size_t n = strlen(p);
        if (strncmp(name, p, n) == 0) {
            checked_fprintf(rtf_stream, "K{\\footnote %s}", name + n);
            return;
        }
    }
}

// ---------------------------------------------------------------------------

void html_pages_reset_state()
{
    html_calltree_page.clear();
    html_names_page.clear();
    html_files_page.clear();
    html_xref_page.clear();
    html_stat_page.clear();
    html_class_page.clear();
    html_metrics_page.clear();
    html_names_stream = nullptr;
    html_files_stream = nullptr;
    html_xref_stream = nullptr;
    html_stat_stream = nullptr;
    html_class_stream = nullptr;
    html_metrics_stream = nullptr;
}

void html_pages_free_state()
{
    // The run is over (or was stopped): what is left open is closed unchecked.
    for (FILE **s : page_streams)
        if (*s) {
            // The pointer is cleared right after the close, which also covers the calltree stream
            // and makes a second call harmless to streams already closed.
            fclose(*s);
            *s = nullptr;
        }
    html_pages_reset_state();
}
