// Hypertext forms of the function tree. Every link points at an anchor or
// topic that is written: a function's anchor "n<number>" at its expansion in
// the call tree, "x<number>" at its entry of the cross reference, a file's
// "f<number>" on the files page (number 0 of each kind is the page top).
#include "ftree/pages.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/files.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/settings.h"
#include "core/utils.h"
#include "ftree/engine.h"
#include "ftree/model.h"
#include "ftree/pending.h"
#include "ftree/reports.h"
#include "ftree/settings.h"

// Writes the HTML pages and the RTF topics that surround the call tree: name, file and cross
// reference lists, the index and the frame pages. ftree_html_set_page_names must come first, then
// ftree_html_open_pages; while the trees are written, the number parts mark each file they link
// to. ftree_write_pages_after_trees turns those marks into the set of files that get an anchor and
// then writes the lists. A function's xref_number and a file's number tie the pages together, so a
// link and its target must be built from the same number. The lists sort the caller's array in
// place and share marks in the records, so they run one after the other.
std::string html_calltree_page;
std::string html_files_page;
std::string html_stat_page;
FILE *html_stat_stream = nullptr;
std::string ftree_html_names_page;
std::string ftree_html_xref_page;
FILE *ftree_html_names_stream = nullptr;
FILE *ftree_html_files_stream = nullptr;
FILE *ftree_html_xref_stream = nullptr;

namespace {

// Files listed on the files page (their "f<number>" anchors exist).
std::set<const FileRecord *> files_on_page;

std::string lower_case(std::string text)
{
    // tolower is undefined for negative values, and a plain char above 127 can be negative, hence
    // the cast to unsigned char.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Letter sections: 'A' .. 'Z', then 0 for "others".
constexpr int kSectionCount = 27;

char section_at(int i)
{
    // 0 gives 'A', 25 gives 'Z' and 26 gives 0, the section for all other names.
    return i < 26 ? static_cast<char>('A' + i) : 0;
}

// Each name belongs to exactly one section, so the passes over all sections write it once. "main"
// and "Main" both go to 'M'; "_init", "~Foo" and an empty or null name go to section 0. The ranges
// are spelled out so that letters outside A to Z count as others whatever the locale.
bool in_section(const char *name, char section)
{
    unsigned char c = static_cast<unsigned char>(name ? name[0] : 0);
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (section == 0)
        return !letter;
    return letter && std::toupper(c) == section;
}

void write_section_head(FILE *stream, char section)
{
    // Leaves a PRE block open, which write_section_foot closes, so the two must be called in
    // pairs. The first text is a printf format and needs "100%%"; the second is written as it
    // stands and needs a single percent sign.
    if (section)
        checked_fprintf(stream,
                        "<HR>\n<TABLE WIDTH=\"100%%\"><TR><TH BGCOLOR=\"paleturquoise\"><A NAME=\"%c\"></A>"
                        "<B><FONT SIZE=5>%c</FONT></B></TH></TR></TABLE>\n<PRE>\n",
                        section, section);
    else
        checked_fputs("<HR>\n<TABLE WIDTH=\"100%\"><TR><TH BGCOLOR=\"paleturquoise\"><A NAME=\"others\"></A>"
                      "<B><FONT SIZE=5>others</FONT></B></TH></TR></TABLE>\n<PRE>\n",
                      stream);
}

void write_section_foot(FILE *stream)
{
    checked_fputs("</PRE>\nBack to <A HREF=\"#INDEX\">index</A>\n", stream);
}

// Pseudo files have no source to show and get no block on the files page. Links to them use number
// 0, the top of the page.
bool is_pseudo_file(const FileRecord *file)
{
    return file->dir && std::strcmp(file->dir, FILE_PSEUDO_DIR) == 0;
}

const char *file_name(const FileRecord *file)
{
    return file && file->name ? file->name : "";
}

uint32_t source_line_target(uint32_t line)
{
    return line > 3 ? line - 3 : line;
}

// "<A HREF=... onClick=...>line</A>&gt;": the source link of a place.
void write_source_link(FILE *stream, const FileRecord *file, uint32_t line)
{
    // The closing "&gt;" pairs with a "&lt;" that the caller has to write before. The visible
    // number is the real line, while the target is the shifted one.
    checked_fprintf(stream, "%s%u</A>&gt;",
                    html_vsrc_link(file ? file->dir : "", file_name(file), source_line_target(line)).c_str(), line);
}

// The directory shown before a file name: only when the name is shared.
const char *shown_directory(const FileRecord *file)
{
    if (file && (file->flags & FILE_NAME_SHARED) && file->dir && !is_pseudo_file(file))
        return file->dir;
    return "";
}

FILE *open_page(const std::string &name)
{
    return html_open_output_reported(name, "\nerror opening output file %s: %s\n");
}

void close_page(FILE *&stream)
{
    output_close_reported(stream);
}

bool defined_or_prototyped_in(const FunctionEntry *e, const FileRecord *file)
{
    const FunctionRecord *r = e->record;
    // Placeholders are left out although their record may name the file. The file is compared by
    // address, so there must be one record per file.
    return r->file == file && (r->status & (FUNC_DEFINED | FUNC_PROTOTYPE | FUNC_MACRO)) && !ftree_is_placeholder(e);
}

// A file gets a block on the files page and in the RTF file index when it
// holds functions, a tree line links to it, or a listed function is in it.
void mark_listed_files(FunctionEntry **items, uint32_t count)
{
    // The mark field is shared between the reports, so old marks are cleared first. The callers
    // clear them again once they have read them.
    file_clear_marks();
    for (uint32_t i = 0; i < count; i++) {
        FunctionEntry *e = items[i];
        FunctionRecord *r = e->record;
        // A numbered function can be linked with its file from the name list, so its file needs a
        // block even if the function is not defined there.
        if (r->file && !ftree_is_placeholder(e) &&
            (r->xref_number || (r->status & (FUNC_DEFINED | FUNC_PROTOTYPE))))
            r->file->mark = 1;
    }
}

// Relies on mark_listed_files having run. The HTML and RTF links are recorded in separate fields,
// because a file linked in one output need not be linked in the other.
bool file_listed(const FileRecord *file, bool html)
{
    if (is_pseudo_file(file))
        return false;
    return file->item_count != 0 || file->mark != 0 || (html ? file->html_linked : file->rtf_linked);
}

}  // namespace

// ---------------------------------------------------------------------------
// Page names and streams

void ftree_html_set_page_names()
{
    // The prefix itself is changed, not just the names built from it. The index and frame pages
    // are named from html_prefix later and would otherwise differ in case. "ZOK" gives "zok.htm",
    // "zoknames.htm" and so on.
    html_prefix = lower_case(html_prefix);
    html_calltree_page = html_prefix + ".htm";
    ftree_html_names_page = html_prefix + "names.htm";
    html_files_page = html_prefix + "files.htm";
    ftree_html_xref_page = html_prefix + "xref.htm";
    html_stat_page = html_prefix + "stat.htm";
}

const std::string &ftree_html_main_page()
{
    return html_calltree_page;
}

// Opens all five pages or reports failure: when one cannot be opened, those opened before it are
// closed again. The names must have been set by ftree_html_set_page_names.
bool ftree_html_open_pages()
{
    struct Page {
        const std::string *name;
        FILE **stream;
    } pages[] = {
        {&html_calltree_page, &html_calltree_stream}, {&ftree_html_names_page, &ftree_html_names_stream},
        {&html_files_page, &ftree_html_files_stream},   {&ftree_html_xref_page, &ftree_html_xref_stream},
        {&html_stat_page, &html_stat_stream},
    };
    for (Page &page : pages) {
        *page.stream = html_open_output_reported(*page.name, "\nerror opening HTML output file %s: %s\n");
        if (!*page.stream) {
            ftree_html_close_pages();
            return false;
        }
    }
    // Anchors of an earlier run must not count. Until the set is filled again,
    // html_file_anchor_number answers 0 and links lead to the top of the files page.
    files_on_page.clear();
    return true;
}

void ftree_html_close_pages()
{
    close_page(html_calltree_stream);
    close_page(ftree_html_names_stream);
    close_page(ftree_html_files_stream);
    close_page(ftree_html_xref_stream);
    close_page(html_stat_stream);
}

// Returns 0 for a null file as well as for one without a block, so a caller can put the result
// straight into a link.
uint32_t html_file_anchor_number(const FileRecord *file)
{
    return file && files_on_page.count(file) ? file->number : 0;
}

void html_write_goto_links(FILE *stream)
{
    if (!stream)
        return;
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">calltree</A><BR>\n", html_escape(html_calltree_page).c_str());
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">name index</A><BR>\n",
                    html_escape(ftree_html_names_page).c_str());
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">file index</A><BR>\n", html_escape(html_files_page).c_str());
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">cross reference index</A><BR>\n",
                    html_escape(ftree_html_xref_page).c_str());
    checked_fprintf(stream, "Go to <A HREF=\"%s#INDEX\">statistics</A>\n", html_escape(html_stat_page).c_str());
}

void rtf_write_contents_links()
{
    FILE *s = rtf_stream;
    if (!s)
        return;
    // In help RTF the double underlined text is the visible link and the hidden text directly
    // behind it names the target topic. The two groups must stay next to each other.
    checked_fputs("{\\b\\f1\\fs20 {\\uldb Calltree table}{\\v RTFcalltree}\n\\par}", s);
    checked_fputs("{\\b\\f1\\fs20 {\\uldb File table}{\\v RTFfileindex}\n\\par}", s);
    checked_fputs("{\\b\\f1\\fs20 {\\uldb Cross reference table}{\\v RTFxrefindex}\n\\par}", s);
    checked_fputs("{\\b\\f1\\fs20 {\\uldb Statistics}{\\v RTFstatistics}\n\\par}", s);
}

// ---------------------------------------------------------------------------
// Function texts and number parts

namespace {

bool blank_after_type(const FunctionEntry *entry, const char *type)
{
    size_t len = std::strlen(type);
    const FunctionRecord *r = entry->record;
    // The blank separates the type from the name: "int" and "main" need one, "char *" and a
    // qualifier ending in ':' do not. The length test comes first, because an empty type has no
    // last character.
    return len > 0 && type[len - 1] != ':' && type[len - 1] != '*' && (r->status & ~FUNC_POINTER_RESULT) != 0 &&
           !ftree_is_constructor_name(entry->name);
}

bool with_parentheses(const FunctionEntry *entry, bool is_child)
{
    const FunctionRecord *r = entry->record;
    // The parentheses are left off for a top-level entry whose combined status is FUNC_MACRO_ALIAS
    // and nothing else. As a child, where it stands for a call, it keeps them.
    return is_child || (entry->status | r->status) != FUNC_MACRO_ALIAS || (r->status & (FUNC_CALLED | FUNC_PROTOTYPE));
}

uint32_t shown_status(const FunctionEntry *entry)
{
    // Entry and record each hold a part of the status, so both are needed for the letters.
    return entry->status | entry->record->status;
}

// The bits that produce a letter. A status without any of them yields an empty text instead of an
// empty pair of angle brackets.
const uint32_t kLetterBits =
    FUNC_DEFINED | FUNC_CALLED | FUNC_PROTOTYPE | FUNC_MACRO | FUNC_MACRO_ALIAS | FUNC_ASSEMBLER | FUNC_LIBRARY;

}  // namespace

std::string ftree_html_status_text(const FunctionEntry *entry)
{
    uint32_t s = shown_status(entry);
    if (!(s & kLetterBits))
        return std::string();
    // Eight characters hold one letter for each of the seven bits in kLetterBits and the
    // terminating zero. A further letter would need a larger buffer.
    char letters[8];
    return std::string("&lt;") + ftree_status_letters(s, letters) + "&gt;";
}

static std::string rtf_status_text(const FunctionEntry *entry)
{
    return ftree_status_text(entry);
}

// With anchor set, the text is the target "n<number>" itself, in bold and without a link;
// otherwise the name links to that target on the given page. An anchor should be written once per
// number, at the function's expansion, or the links would be ambiguous.
void ftree_html_function_text(FunctionEntry *entry, bool is_child, bool anchor, FILE *stream, const std::string &page)
{
    if (!stream)
        return;
    FunctionRecord *r = entry->record;
    const char *type = r->return_type ? r->return_type : "";
    if (anchor)
        checked_fprintf(stream, "<A NAME=\"n%u\"><B>", r->xref_number);
    checked_fputs(html_escape(type).c_str(), stream);
    if (blank_after_type(entry, type))
        checked_fputs(" ", stream);
    if (!anchor)
        checked_fprintf(stream, "<A HREF=\"%s#n%u\">", html_escape(page).c_str(), r->xref_number);
    checked_fputs(html_escape(entry->name).c_str(), stream);
    if (!anchor)
        checked_fputs("</A>", stream);
    if (with_parentheses(entry, is_child))
        checked_fputs("()", stream);
    // Completes a function that returns a function pointer. The type text holds the opening part,
    // so "void (*", "get", "()" and ")()" give "void (*get())()".
    if (r->status & FUNC_POINTER_RESULT)
        checked_fputs(")()", stream);
    if (anchor)
        checked_fputs("</B></A>", stream);
}

void ftree_rtf_function_text(FunctionEntry *entry, bool is_child, bool topic)
{
    FILE *s = rtf_stream;
    if (!s)
        return;
    FunctionRecord *r = entry->record;
    const char *type = r->return_type ? r->return_type : "";
    std::string name = rtf_escape(entry->name);
    // The '#' footnote gives the topic its target number and the 'K' footnote its search keyword.
    // The bold group opened here stays open until the name has been written, while in the link
    // form the type has a group of its own that ends before the underlined name.
    if (topic)
        checked_fprintf(s, "#{\\footnote %u}K{\\footnote %s}{\\b ", r->xref_number, name.c_str());
    else
        checked_fputs("{", s);
    checked_fputs(rtf_escape(type).c_str(), s);
    if (blank_after_type(entry, type))
        checked_fputs(" ", s);
    if (!topic)
        checked_fputs("}{\\uldb ", s);
    checked_fprintf(s, "%s}", name.c_str());
    // The hidden number is the plain xref_number, the same one the topic form puts in its '#'
    // footnote. Cross reference and file topics add a base to their numbers, since help targets of
    // all kinds share one set of names.
    if (!topic)
        checked_fprintf(s, "{\\v %u}", r->xref_number);
    const char *bold = topic ? "\\b " : "";
    if (with_parentheses(entry, is_child))
        checked_fprintf(s, "{%s()}", bold);
    if (r->status & FUNC_POINTER_RESULT)
        checked_fprintf(s, "{%s)()}", bold);
}

void ftree_html_xref_number(FunctionEntry *entry, FILE *stream)
{
    if (!stream)
        return;
    FunctionRecord *r = entry->record;
    uint32_t n = r->xref_number;
    checked_fprintf(stream, "  <I>(<A HREF=\"%s#x%u\">%u</A>) %s", html_escape(ftree_html_xref_page).c_str(), n, n,
                    ftree_html_status_text(entry).c_str());
    // A place is shown for definitions and macros. A function that is just called or prototyped
    // gets "<?>", even if its record names a file.
    if (!(r->status & (FUNC_DEFINED | FUNC_MACRO)) || !r->file) {
        checked_fputs(" &lt;?&gt;", stream);
    } else {
        // This link is written before it is known which files will be listed. The mark makes
        // file_listed accept the file later, so the anchor number used here will exist. Pseudo
        // files are never listed, and therefore get 0.
        r->file->html_linked = 1;
        checked_fprintf(stream, " &lt;<A HREF=\"%s#f%u\">%s%s</A>, ", html_escape(html_files_page).c_str(),
                        is_pseudo_file(r->file) ? 0 : r->file->number, html_escape(shown_directory(r->file)).c_str(),
                        html_escape(file_name(r->file)).c_str());
        write_source_link(stream, r->file, r->line);
    }
    // The two counts have different owners: the number of definitions belongs to the entry, the
    // number of overloads to the record.
    if (entry->status & FUNC_MULTIPLE)
        checked_fprintf(stream, " &lt;%u * defined&gt;", entry->definition_count);
    if (r->status & FUNC_OVERLOADED)
        checked_fprintf(stream, " &lt;%u * overloaded&gt;", r->overload_count);
    checked_fputs("</I>", stream);
}

void ftree_rtf_xref_number(FunctionEntry *entry)
{
    FILE *s = rtf_stream;
    if (!s)
        return;
    FunctionRecord *r = entry->record;
    uint32_t n = r->xref_number;
    checked_fprintf(s, "{  (}{\\uldb %u}{\\v %lu}{) %s}", n, static_cast<unsigned long>(ftree_xref_base) + n,
                    rtf_status_text(entry).c_str());
    if (!(r->status & (FUNC_DEFINED | FUNC_MACRO)) || !r->file) {
        checked_fputs("{ <?>}", s);
    } else {
        // The RTF counterpart of html_linked: it makes ftree_rtf_write_file_index write the topic
        // this link points to.
        r->file->rtf_linked = 1;
        checked_fprintf(s, "{ <}{\\uldb %s%s}{\\v %lu}{, %u>}", rtf_escape_unc_path(shown_directory(r->file)),
                        rtf_escape(file_name(r->file)).c_str(),
                        static_cast<unsigned long>(ftree_file_base) + (is_pseudo_file(r->file) ? 0 : r->file->number), r->line);
    }
    if (entry->status & FUNC_MULTIPLE)
        checked_fprintf(s, "{ <%u * defined>}", entry->definition_count);
    if (r->status & FUNC_OVERLOADED)
        checked_fprintf(s, "{ <%u * overloaded>}", r->overload_count);
}

// ---------------------------------------------------------------------------
// Cross reference as a page (HTML) and a topic (RTF)

namespace {

// One caller or member line: the function text linking to the tree, its
// number linking to its cross-reference entry, the count.
void write_relation_line(int target, FunctionEntry *other, uint32_t count, bool recursion)
{
    // target is 2 for HTML; another value means RTF. The name leads to the call tree and the
    // number to an entry of this same list, so the HTML link needs no page name. The function
    // counts as a child here, so its name keeps the parentheses.
    uint32_t n = other->record->xref_number;
    const char *rec = recursion ? ", recursion" : "";
    if (target == 2) {
        FILE *s = ftree_html_xref_stream;
        checked_fputs("      ", s);
        ftree_html_function_text(other, true, false, s, html_calltree_page);
        checked_fprintf(s, "  (<A HREF=\"#x%u\">%u</A>) &lt;%u%s&gt;\n", n, n, count, rec);
    } else {
        FILE *s = rtf_stream;
        checked_fputs("{      }", s);
        ftree_rtf_function_text(other, true, false);
        checked_fprintf(s, "{  (}{\\uldb %u}{\\v %lu}{) <%u%s>}{\n\\par}", n,
                        static_cast<unsigned long>(ftree_xref_base) + n, count, rec);
    }
}

void write_note_line(int target, const char *text)
{
    if (target == 2)
        checked_fprintf(ftree_html_xref_stream, "      &lt;%s&gt;\n", text);
    else
        checked_fprintf(rtf_stream, "{      <%s>}{\n\\par}", text);
}

void write_xref_entry(int target, FunctionEntry *e)
{
    FunctionRecord *r = e->record;
    uint32_t n = r->xref_number;
    FILE *s = target == 2 ? ftree_html_xref_stream : rtf_stream;
    // Several entries can share one record. The first one gets the full block with its anchor and
    // later ones a single line, which keeps the anchor from being written twice.
    if (r->visited) {
        if (target == 2) {
            ftree_html_function_text(e, false, false, s, html_calltree_page);
            checked_fputs("\n", s);
        } else {
            ftree_rtf_function_text(e, false, false);
            checked_fputs("{\n\\par}", s);
        }
    } else {
        r->visited = 1;
        // A block has the callers first, then the function itself with its anchor and totals, then
        // its members. A side with no nodes gets a note, so an empty half is not mistaken for lost
        // data.
        if (!r->callers)
            write_note_line(target, "no callers");
        for (CallerNode *c = r->callers; c; c = c->next)
            if (c->caller && c->caller->record)
                write_relation_line(target, c->caller, c->calls_from_caller, c->caller->record == r);
        // Must run before the totals are printed and before the members are walked, because it
        // prepares xref_calls_count and the duplicate_mark values used below.
        ftree_count_member_calls(r);
        const FileRecord *f = r->file;
        if (target == 2) {
            ftree_html_function_text(e, false, false, s, html_calltree_page);
            // The anchor is closed before the links that follow it.
            checked_fprintf(s, "<A NAME=\"x%u\"></A>  (%u) %s &lt;<A HREF=\"%s#f%u\">%s%s</A>, ", n, n,
                            ftree_html_status_text(e).c_str(), html_escape(html_files_page).c_str(),
                            html_file_anchor_number(f), html_escape(shown_directory(f)).c_str(),
                            html_escape(file_name(f)).c_str());
            write_source_link(s, f, r->line);
            checked_fprintf(s, " &lt;%u calls to, %u calls from&gt;\n", r->calls_to_count, r->xref_calls_count);
        } else {
            ftree_rtf_function_text(e, false, false);
            checked_fprintf(s, "#{\\footnote %lu}{   (%u) %s <}{\\uldb %s%s}{\\v %lu}{, %u> <%u calls to, %u calls from>}"
                               "{\n\\par}",
                            static_cast<unsigned long>(ftree_xref_base) + n, n, rtf_status_text(e).c_str(),
                            rtf_escape_unc_path(shown_directory(f)), rtf_escape(file_name(f)).c_str(),
                            static_cast<unsigned long>(ftree_file_base) + (f ? f->number : 0), r->line,
                            r->calls_to_count, r->xref_calls_count);
        }
        if (!r->calls)
            write_note_line(target, "no members");
        for (CallNode *c = r->calls; c; c = c->next) {
            // After counting, duplicate_mark is either the number of calls or -1 for a node that
            // is already included in another one. If f is called three times, one line with 3
            // appears instead of three lines.
            if (c->duplicate_mark == static_cast<uint32_t>(-1) || !c->callee || !c->callee->record)
                continue;
            write_relation_line(target, c->callee, c->duplicate_mark, c->callee->record == r);
        }
    }
    checked_fputs(target == 2 ? "\n" : "{\n\\par}", s);
}

}  // namespace

void ftree_write_cross_reference_page(FunctionEntry **items, uint32_t count, int target)
{
    FILE *s = target == 2 ? ftree_html_xref_stream : rtf_stream;
    // A null stream means this form of output was not requested, so there is nothing to do.
    // Otherwise target 2 writes the HTML page and 4 the RTF topic, with the same loop for both.
    if (!s)
        return;
    ftree_sort_items(items, count, ftree_compare_name);
    // write_xref_entry treats visited as "already written". Marks left by the trees or by the
    // other output form would reduce entries to a single line.
    ftree_clear_visited();
    if (target == 2) {
        html_write_page_head(s, "ZOK(TM) HTML cross reference", ftree_html_xref_page.c_str());
        html_write_vsrc_script(s);
        html_write_index_bar(s, "Cross reference");
        checked_fputs("<HR>\n", s);
        html_write_goto_links(s);
    } else {
        rtf_begin_xref_topic();
    }
    // The whole array is walked once per section. As it is sorted by name, each section comes out
    // in order, and capital and small initials are gathered under one letter.
    for (int i = 0; i < kSectionCount; i++) {
        char section = section_at(i);
        if (target == 2)
            write_section_head(s, section);
        for (uint32_t k = 0; k < count; k++) {
            poll_gui_events();
            FunctionEntry *e = items[k];
            if (!in_section(e->name, section) || e->record->xref_number == 0)
                continue;
            write_xref_entry(target, e);
        }
        if (target == 2)
            write_section_foot(s);
    }
    if (target == 2)
        html_write_page_foot(s);
    else
        rtf_end_topic();
}

// ---------------------------------------------------------------------------
// Names, index and files pages

void ftree_html_write_names_page(FunctionEntry **items, uint32_t count)
{
    FILE *s = ftree_html_names_stream;
    if (!s)
        return;
    ftree_sort_items(items, count, ftree_compare_name);
    html_write_page_head(s, "ZOK (TM) HTML names", ftree_html_names_page.c_str());
    html_write_vsrc_script(s);
    html_write_index_bar(s, "Name");
    checked_fputs("<HR>\n", s);
    html_write_goto_links(s);
    for (int i = 0; i < kSectionCount; i++) {
        char section = section_at(i);
        write_section_head(s, section);
        for (uint32_t k = 0; k < count; k++) {
            poll_gui_events();
            FunctionEntry *e = items[k];
            FunctionRecord *r = e->record;
            // An entry needs a number, because both links in its line are built from it.
            // Placeholders are skipped here, while the cross reference page tests the number
            // alone.
            if (!in_section(e->name, section) || r->xref_number == 0 || ftree_is_placeholder(e))
                continue;
            uint32_t n = r->xref_number;
            ftree_html_function_text(e, false, false, s, html_calltree_page);
            checked_fprintf(s, "  (<A HREF=\"%s#x%u\">%u</A>) %s", html_escape(ftree_html_xref_page).c_str(), n, n,
                            ftree_html_status_text(e).c_str());
            // Any known file is shown here, also for a function that is just called. A file
            // without a block gives anchor number 0, so the link still leads somewhere.
            if (r->file) {
                checked_fprintf(s, " &lt;<A HREF=\"%s#f%u\">%s%s</A>, ", html_escape(html_files_page).c_str(),
                                html_file_anchor_number(r->file), html_escape(shown_directory(r->file)).c_str(),
                                html_escape(file_name(r->file)).c_str());
                write_source_link(s, r->file, r->line);
            } else {
                checked_fputs(" &lt;?&gt;", s);
            }
            checked_fputs("\n", s);
        }
        write_section_foot(s);
    }
    html_write_page_foot(s);
}

void ftree_html_write_index_page(FunctionEntry **items, uint32_t count)
{
    // This page is not among the five opened at the start: it is opened, written and closed here.
    // The name must match the one the contents frame page loads.
    std::string name = html_prefix + "index.htm";
    FILE *s = open_page(name);
    if (!s)
        return;
    ftree_sort_items(items, count, ftree_compare_name);
    html_write_doc_comment(s, name.c_str());
    checked_fprintf(s, "<HTML>\n<HEAD>\n<TITLE>%s (TM) HTML index</TITLE>\n", product_abbreviation);
    if (!css_list_sheet.empty())
        checked_fprintf(s, "<LINK rel=stylesheet type=\"text/css\" href=\"%s\">\n", html_escape(css_list_sheet).c_str());
    // The BASE target sends every link on this page to the frame named "display", so the index
    // stays visible beside the page it opens.
    checked_fputs("</HEAD>\n<BODY BGCOLOR=\"#ffffff\">\n<BASE TARGET=\"display\">\n", s);
    checked_fputs("<TABLE WIDTH=\"100%\"><TR><TH BGCOLOR=\"paleturquoise\"><B>Alphabetical index</B></TH></TR>"
                  "</TABLE>\n<PRE>\n",
                  s);
    for (int i = 0; i < kSectionCount; i++) {
        char section = section_at(i);
        for (uint32_t k = 0; k < count; k++) {
            FunctionEntry *e = items[k];
            if (!in_section(e->name, section) || e->record->xref_number == 0 || ftree_is_placeholder(e))
                continue;
            checked_fprintf(s, "<A HREF=\"%s#n%u\">%s</A>\n", html_escape(html_calltree_page).c_str(),
                            e->record->xref_number, html_escape(e->name).c_str());
        }
    }
    checked_fputs("</PRE>\n</BODY>\n</HTML>\n", s);
    close_written_file(s);
}

void ftree_html_write_files_page(FunctionEntry **items, uint32_t count)
{
    FILE *s = ftree_html_files_stream;
    if (!s)
        return;
    ftree_sort_items(items, count, ftree_compare_name);
    html_write_page_head(s, "ZOK (TM) HTML files", html_files_page.c_str());
    html_write_vsrc_script(s);
    html_write_index_bar(s, "File");
    checked_fputs("<HR>\n", s);
    html_write_goto_links(s);
    for (int i = 0; i < kSectionCount; i++) {
        char section = section_at(i);
        write_section_head(s, section);
        for (FileRecord *file = file_table; file; file = file->next) {
            poll_gui_events();
            // Uses the same set as html_file_anchor_number, so exactly the files that were given a
            // number in links get a block here. Files outside the set are left out even when their
            // name fits the section.
            if (!in_section(file->name, section) || !files_on_page.count(file))
                continue;
            checked_fprintf(s, "<A NAME=\"f%u\"></A><H3>%s%s    <I>[%sview source</A>]</I></H3>\n", file->number,
                            html_escape(file->dir ? file->dir : "").c_str(), html_escape(file_name(file)).c_str(),
                            html_vsrc_link(file->dir, file_name(file), 0).c_str());
            // Every listed file walks the whole array, which keeps its functions in name order. A
            // file that is listed because of links alone gets its heading and no lines.
            for (uint32_t k = 0; k < count; k++) {
                FunctionEntry *e = items[k];
                if (!defined_or_prototyped_in(e, file))
                    continue;
                FunctionRecord *r = e->record;
                uint32_t n = r->xref_number;
                ftree_html_function_text(e, false, false, s, html_calltree_page);
                // The single "&lt;" here is closed by write_source_link. The file name is not
                // repeated, since the block's heading already shows it.
                checked_fprintf(s, "  (<A HREF=\"%s#x%u\">%u</A>) %s &lt;", html_escape(ftree_html_xref_page).c_str(),
                                n, n, ftree_html_status_text(e).c_str());
                write_source_link(s, file, r->line);
                checked_fputs("\n", s);
            }
            checked_fputs("\n", s);
        }
        write_section_foot(s);
    }
    html_write_page_foot(s);
}

void ftree_rtf_write_file_index(FunctionEntry **items, uint32_t count)
{
    FILE *s = rtf_stream;
    if (!s)
        return;
    ftree_sort_items(items, count, ftree_compare_name);
    // The marks are set again for this index, and the test uses rtf_linked, so the result can
    // differ from the set used for the HTML page.
    mark_listed_files(items, count);
    rtf_begin_file_topic();
    for (int i = 0; i < kSectionCount; i++) {
        char section = section_at(i);
        for (FileRecord *file = file_table; file; file = file->next) {
            poll_gui_events();
            if (!in_section(file->name, section) || !file_listed(file, false))
                continue;
            std::string name = rtf_escape(file_name(file));
            // The target number is ftree_file_base plus the file number, the same sum used by the
            // RTF links to files. Changing one side alone would break them.
            checked_fprintf(s, "#{\\footnote %lu}K{\\footnote %s}{\\b %s%s}{\n\\par}",
                            static_cast<unsigned long>(ftree_file_base) + file->number, name.c_str(),
                            rtf_escape_unc_path(file->dir ? file->dir : ""), name.c_str());
            for (uint32_t k = 0; k < count; k++) {
                FunctionEntry *e = items[k];
                if (!defined_or_prototyped_in(e, file))
                    continue;
                uint32_t n = e->record->xref_number;
                ftree_rtf_function_text(e, false, false);
                checked_fprintf(s, "{  (}{\\uldb %u}{\\v %lu}{) %s}{\n\\par}", n,
                                static_cast<unsigned long>(ftree_xref_base) + n, rtf_status_text(e).c_str());
            }
            checked_fputs("{\n\\par}", s);
        }
    }
    rtf_end_topic();
    file_clear_marks();
}

// Must be called after the last tree line, because html_linked and rtf_linked are complete by then
// and decide which files are listed. Each output form is written if its stream is open.
void ftree_write_pages_after_trees(FunctionEntry **items, uint32_t count)
{
    // The files page's blocks are known before any page links to them.
    if (html_calltree_stream) {
        mark_listed_files(items, count);
        files_on_page.clear();
        for (FileRecord *file = file_table; file; file = file->next)
            if (file_listed(file, true))
                files_on_page.insert(file);
        file_clear_marks();
    }
    if (rtf_stream) {
        // The tree's own topic is still open at this point and has to end before the file index
        // starts a new one.
        rtf_end_topic();
        ftree_rtf_write_file_index(items, count);
        ftree_write_cross_reference_page(items, count, 4);
    }
    if (html_calltree_stream) {
        ftree_html_write_names_page(items, count);
        ftree_html_write_index_page(items, count);
        ftree_html_write_files_page(items, count);
        ftree_write_cross_reference_page(items, count, 2);
    }
}

// ---------------------------------------------------------------------------
// Frame pages

namespace {

void write_frame_head(FILE *s)
{
    checked_fprintf(s, "<HTML>\n<HEAD>\n<TITLE>%s</TITLE>\n</HEAD>\n", html_escape(program_title).c_str());
}

// The script part every frame page shares: the two variables, state (1:
// index shown, 2: hidden) and source (the page shown: 1 call tree, 2 cross
// reference, 3 names, 4 files, 5 statistics), read from the page's own
// address (no page reads another frame), and the table of the pages.
void write_frame_state(FILE *s)
{
    // For "?state=2&source=3" the leading '?' is cut off and two pairs remain, giving state 2 and
    // source 3. A missing, unknown or non-numeric value fails the comparisons and leaves the
    // default 1, so source always is a valid index into pages.
    checked_fputs("var state = 1\nvar source = 1\n"
                  "var query = location.search.substring(1).split(\"&\")\n"
                  "for (var i = 0; i < query.length; i++)\n{\n"
                  "  var pair = query[i].split(\"=\")\n"
                  "  var value = parseInt(pair[1])\n"
                  "  if (pair[0] == \"state\" && (value == 1 || value == 2))\n    state = value\n"
                  "  if (pair[0] == \"source\" && value >= 1 && value <= 5)\n    source = value\n}\n"
                  "var pages = new Array()\n",
                  s);
    // The order fixes the numbers: pages[1] is the call tree and pages[5] the statistics, with
    // index 0 unused. The buttons on the navigation page pass the same numbers and must keep this
    // order.
    const std::string *pages[] = {&html_calltree_page, &ftree_html_xref_page, &ftree_html_names_page,
                                  &html_files_page, &html_stat_page};
    for (int i = 0; i < 5; i++) {
        // The name stands in a JavaScript string inside a script block.
        std::string js;
        for (char c : *pages[i]) {
            if (c == '\\' || c == '"' || c == '\'')
                js += '\\';
            js += c;
        }
        checked_fprintf(s, "pages[%d] = \"%s\"\n", i + 1, js.c_str());
    }
}

// The result stands in a script string that is itself written out as HTML, so it is escaped for
// HTML first and for the script second. A backslash in the prefix is doubled.
std::string js_page(const std::string &name)
{
    std::string js;
    for (char c : html_escape(name)) {
        if (c == '\\' || c == '"' || c == '\'')
            js += '\\';
        js += c;
    }
    return js;
}

}  // namespace

// The frame pages work from disk, where every file is its own origin: no
// script reaches into another frame. The state travels in the address of
// the frame pages ("?state=2&source=3"); buttons load their page into a
// frame by its name.
void ftree_html_write_frameset()
{
    const std::string p = js_page(html_prefix);
    std::string name = html_prefix + "main.htm";
    if (FILE *s = open_page(name)) {
        html_write_doc_comment(s, name.c_str());
        write_frame_head(s);
        checked_fputs("<SCRIPT>\n<!--\n", s);
        write_frame_state(s);
        // With the index shown, the upper frame loads the contents page, which splits itself into
        // index and display. With it hidden, the chosen page is loaded directly.
        checked_fprintf(s, "var contents = state == 1 ? \"%scont.htm?source=\" + source : pages[source]\n", p.c_str());
        // The upper frame takes the name "display" when it holds the page itself, so the buttons
        // find a frame of that name in both states. "&amp;" is needed because the address stands
        // in an HTML attribute, and "<\/" keeps the end tag from being read as markup inside the
        // script.
        checked_fprintf(s,
                        "document.write('<FRAMESET ROWS=\"*,28\"><FRAME SRC=\"' + contents + '\" NAME=\"' + "
                        "(state == 1 ? 'content' : 'display') + '\">"
                        "<FRAME SRC=\"%snavig.htm?state=' + state + '&amp;source=' + source + '\" NAME=\"navig\" "
                        "SCROLLING=\"no\" MARGINWIDTH=\"0\" MARGINHEIGHT=\"0\"><\\/FRAMESET>')\n",
                        p.c_str());
        checked_fputs("// -->\n</SCRIPT>\n<NOSCRIPT>\n", s);
        checked_fputs("<H2>You need a browser which supports <I>JavaScript</I> to view this HTML document!</H2>\n", s);
        checked_fputs("<H3>If you are using such a browser and you see this message then check if <I>JavaScript</I> "
                      "is enabled!</H3>\n",
                      s);
        // Outside the script plain HTML escaping is enough. The link leads to the call tree page,
        // which can be read without scripts or frames.
        const std::string hp = html_escape(html_prefix);
        checked_fprintf(s, "<H3>You can load the %s output with <A HREF=\"%s.htm\">%s.htm</A>.</H3>\n</NOSCRIPT>\n</HTML>\n",
                        product_abbreviation, hp.c_str(), hp.c_str());
        close_written_file(s);
    }
    name = html_prefix + "navig.htm";
    if (FILE *s = open_page(name)) {
        html_write_doc_comment(s, name.c_str());
        write_frame_head(s);
        checked_fputs("<FORM>\n<CENTER>\n<SCRIPT>\n<!--\n", s);
        write_frame_state(s);
        // With the index shown the display frame stands beside it, else it
        // is the whole upper frame.
        checked_fputs("function load_page(number)\n{\n  source = number\n"
                      "  window.open(pages[number], \"display\")\n}\n",
                      s);
        // Reloads the whole frame set with the new state in its address. After "Names", "Hide
        // Index" opens the main page with "?state=2&source=3", and the names page fills the upper
        // frame. The '&' is plain here because the address is used by the script and not as HTML.
        checked_fprintf(s,
                        "function index_state(number)\n{\n"
                        "  window.open(\"%smain.htm?state=\" + number + \"&source=\" + source, \"_top\")\n}\n",
                        p.c_str());
        checked_fputs("document.write('<BODY BGCOLOR=\"#ffffff\">')\n", s);
        struct Button {
            const char *id;
            const char *label;
        } buttons[] = {{"CALL", "Calltree"}, {"XREF", "Cross Reference"}, {"NAME", "Names"}, {"FILE", "Files"},
                       {"STAT", "Statistics"}};
        // Button i passes i + 1, because the page numbers start at 1.
        for (int i = 0; i < 5; i++)
            checked_fprintf(s,
                            "document.write('<INPUT TYPE=\"BUTTON\" NAME=\"%s\" VALUE=\"%s\" "
                            "onClick=\"load_page(%d)\">')\n",
                            buttons[i].id, buttons[i].label, i + 1);
        // One button of the pair is written, according to the state this page was loaded with. It
        // needs no update, since a change of state loads the navigation page again.
        checked_fputs("if (state == 1)\n  document.write('<INPUT TYPE=\"BUTTON\" NAME=\"HIDE\" VALUE=\"Hide Index\" "
                      "onClick=\"index_state(2)\">')\n"
                      "else\n  document.write('<INPUT TYPE=\"BUTTON\" NAME=\"SHOW\" VALUE=\"Show Index\" "
                      "onClick=\"index_state(1)\">')\n"
                      "document.write('<\\/BODY>')\n",
                      s);
        checked_fputs("// -->\n</SCRIPT>\n</CENTER>\n</FORM>\n</HTML>\n", s);
        close_written_file(s);
    }
    name = html_prefix + "cont.htm";
    if (FILE *s = open_page(name)) {
        html_write_doc_comment(s, name.c_str());
        checked_fputs("<HTML>\n<SCRIPT>\n<!--\n", s);
        write_frame_state(s);
        // The index takes a fifth of the width. The "display" frame is created one level deeper
        // here than in the hidden state, and window.open still finds it by its name.
        checked_fprintf(s,
                        "document.write('<FRAMESET COLS=\"20%%,80%%\"><FRAME SRC=\"%sindex.htm\" NAME=\"index\">"
                        "<FRAME SRC=\"' + pages[source] + '\" NAME=\"display\"><\\/FRAMESET>')\n",
                        p.c_str());
        checked_fputs("// -->\n</SCRIPT>\n</HTML>\n", s);
        close_written_file(s);
    }
}

void ftree_pages_reset_state()
{
    // Forgets names and streams without closing anything, so it is meant for a start where no page
    // is open. Pages that are open are closed by ftree_html_close_pages or ftree_pages_free_state.
    html_calltree_page.clear();
    html_files_page.clear();
    html_stat_page.clear();
    ftree_html_names_page.clear();
    ftree_html_xref_page.clear();
    html_stat_stream = ftree_html_names_stream = ftree_html_files_stream = ftree_html_xref_stream = nullptr;
    files_on_page.clear();
}

void ftree_pages_free_state()
{
    // Closes what is still open, for instance after a run that ended early. Each pointer is set to
    // null, so a second call does not close a stream twice. The call tree stream is not in this
    // list; ftree_html_close_pages handles it.
    for (FILE **s : {&html_stat_stream, &ftree_html_names_stream, &ftree_html_files_stream, &ftree_html_xref_stream})
        if (*s) {
            std::fclose(*s);
            *s = nullptr;
        }
    files_on_page.clear();
}
