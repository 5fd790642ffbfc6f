// List reports of the main text list (summary, call statistics, cross
// reference, call reference list, nesting list, file cross links, file type
// tables), the HTML and RTF cross reference and the TAGS file.
#include "stree/lists.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/tree.h"
#include "core/utils.h"
#include "stree/engine.h"
#include "stree/hierarchy.h"
#include "stree/html_pages.h"
#include "stree/model.h"
#include "stree/reports.h"

// Writes text reports from one array of type entries, and the cross reference in HTML and RTF and
// a TAGS file too. Several entries can be spellings of one shared definition. Reports that
// describe a definition once clear the counted marks first and set the mark at its first row, so a
// later spelling is skipped or reduced to a reference. Writers that need an order sort the shared
// array themselves, and tables of array indexes must be built after that sort. Member grouping is
// kept on the definitions between outputs, unlike the counted marks.
static constexpr const char *RELATIONS_SHOWN_AT = "  ...relations shown at (%u)";
static constexpr const char *RECURSIVE_DECLARATION = "  ...recursive declaration";
// A group_count of 0 means not grouped yet, so the field has three states: 0, this mark, and a
// real count from 1 up.
static constexpr uint32_t GROUP_FOLLOWER = 0xFFFFFFFFu;   // group_count of a grouped later member

// The number belongs to the definition, so either all spellings of a type are numbered or none is.
// Zero stands for no number.
static bool numbered(const TypeEntry *e)
{
    return e->definition->xref_number != 0;
}

// A second spelling that the C++ name unification merged into a tagged
// entry: hidden from the lists like from the hierarchies.
static bool linked(const TypeEntry *e)
{
    return e->status & STATUS_LINKED;
}

// An entry that a list names in a row of its own.
static bool listed(const TypeEntry *e)
{
    return numbered(e) && !linked(e);
}

// Compares the text, not the entry. With no placeholder name set, no entry is a placeholder.
static bool is_placeholder(const TypeEntry *e)
{
    return placeholder_name && strcmp(e->name, placeholder_name) == 0;
}

// Gives an empty string for a missing record or directory, so that the result can go straight to a
// %s or a std::string, neither of which may get a null pointer.
static const char *file_dir(const FileRecord *f)
{
    return f && f->dir ? f->dir : "";
}

static const char *file_name(const FileRecord *f)
{
    return f && f->name ? f->name : "";
}

// A definition without a file record gets 0, which still yields a complete link or index number.
static uint32_t file_number(const FileRecord *f)
{
    return f ? f->number : 0;
}

// The directory of a place: only when the file's name is shared.
static const char *shown_dir(const FileRecord *f)
{
    return f && (f->flags & FILE_NAME_SHARED) ? file_dir(f) : "";
}

static void boxed_title(const char *text)
{
    list_write_boxed_title(list_stream, text, -1, 1, 2);
}

// Compares definitions, not entries, so another spelling of a listed type counts as present. Start
// at the head with forward set, or at the tail without it. Nodes with a null value are passed
// over, and an empty list lacks every definition.
bool dlist_lacks_definition(const TypeEntry *entry, const DListNode *node, bool forward)
{
    for (; node; node = forward ? node->next : node->previous)
        if (node->value && node->value->definition == entry->definition)
            return false;
    return true;
}

// ---- summary ----

void stree_write_list_summary(TypeEntry **array)
{
    // This total comes from the file records, not from the entries, so it also covers definitions
    // that no list names.
    uint32_t definitions = 0;
    for (FileRecord *f = file_table; f; f = f->next)
        definitions += f->item_count + f->multi_defs;

    uint32_t multiple = 0, places = 0, max_nesting = 0;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (listed(e) && (e->status & STATUS_MULTIPLE)) {
            ++multiple;
            places += e->mcnt;
        }
        // The printed level is one less than the stored one: a stored 3 is shown as 2. The test
        // for zero is needed because the value is unsigned, and 0 - 1 would become 4294967295 and
        // win every comparison.
        if (e->definition->members && e->definition->nesting_level)
            max_nesting = std::max(max_nesting, e->definition->nesting_level - 1);
    }
    if (xref_counter == 0 && definitions == 0)
        return;

    list_write_border(list_stream, true, 0, 1);
    auto framed = [](const std::string &text) { list_write_framed_text(list_stream, text.c_str(), 15, true); };
    const char *total = "TOTAL NUMBER OF DATA TYPES REFERENCED : ";
    // The second figure appears when fewer or more types are shown than were counted: 120 counted
    // and 95 shown gives " 120 (95)".
    if (xref_shown_count != xref_counter)
        framed(str_format("%s%4u (%u)", total, xref_counter, xref_shown_count));
    else
        framed(str_format("%s%4u", total, xref_counter));
    framed(str_format("NUMBER OF DATA TYPE DEFINITIONS       : %4u", definitions));
    if (multiple)
        framed(str_format("NUMBER OF MULTIPLE DEFINED DATA TYPES : %4u (at %u places)", multiple, places));
    framed(str_format("DIRECTED CALL GRAPH WITH %u NODES AND %lu CONNECTIONS", call_graph_nodes,
                      static_cast<unsigned long>(call_graph_connections)));
    if (max_nesting)
        framed(str_format("MAXIMUM STRUCTURE NESTING LEVEL       : %4u", max_nesting));
    list_write_border(list_stream, false, 0, 2);

    if (!multiple)
        return;
    boxed_title("MULTIPLE DEFINED DATA TYPES");
    msg_printf("writing multiple defined data types\n");
    // A second pass, because the summary box above needs the totals before any single type is
    // printed. The definition's own place comes first, then the further ones chained in e->places.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!listed(e) || !(e->status & STATUS_MULTIPLE))
            continue;
        TypeDefinition *d = e->definition;
        checked_fprintf(list_stream, "%s  (%u)", e->name, d->xref_number);
        stree_write_kind_marker(d, OUT_TEXT, nullptr);
        checked_fprintf(list_stream, " <%u * defined>", e->mcnt);
        checked_fprintf(list_stream, "\n    <%s%s, %u>", shown_dir(d->file), file_name(d->file), d->line);
        for (DefinitionPlace *p = e->places; p; p = p->next)
            checked_fprintf(list_stream, "\n    <%s%s, %u>", shown_dir(p->file), file_name(p->file), p->line);
        checked_fprintf(list_stream, "\n\n");
    }
}

// ---- aliases and call statistics ----

// Alias lines of array[index], walking the later entries that share its
// definition through next_same (next index with the same definition, or
// type_entry_count): the same lines as the walk over the whole rest.
static void write_aliases_linked(uint32_t index, TypeEntry **array, unsigned indent,
                                 const std::vector<uint32_t> &next_same)
{
    // The caller must not have set d->counted for this definition: a set mark suppresses the alias
    // lines. The mark is set here after the walk, which is what makes the caller's loop skip the
    // later spellings.
    TypeDefinition *d = array[index]->definition;
    bool first = true;
    for (uint32_t j = next_same[index]; j < type_entry_count && !d->counted; j = next_same[j]) {
        poll_gui_events();
        if (linked(array[j]))
            continue;
        // Both prefixes are nine characters wide, so the names line up under the first alias.
        checked_fprintf(list_stream, "%*s%s%s\n", static_cast<int>(indent), "",
                        first ? "  alias: " : "         ", array[j]->name);
        first = false;
    }
    d->counted = 1;
}

// For each index of the array the next index whose entry shares its
// definition (type_entry_count when there is none).
static std::vector<uint32_t> next_same_definition(TypeEntry **array)
{
    // Walks backwards so that the map holds the nearest later index of each definition. For
    // definitions A, B, A: index 2 stores A, index 1 stores B, index 0 finds A at 2, and the
    // result is 2, 3, 3, where 3 is the end value. The indexes hold for the present order of the
    // array, and any new sort makes them wrong.
    std::vector<uint32_t> next(type_entry_count, type_entry_count);
    std::unordered_map<const TypeDefinition *, uint32_t> later;
    for (uint32_t i = type_entry_count; i-- > 0;) {
        auto [it, added] = later.try_emplace(array[i]->definition, i);
        if (!added) {
            next[i] = it->second;
            it->second = i;
        }
    }
    return next;
}

// Does the job without a prepared table by comparing every later entry, so calling it for each
// entry costs quadratic time. It prints nothing if the definition is already counted, and it sets
// that mark on return. The array must be in the order in which index was taken.
void stree_write_aliases(uint32_t index, TypeEntry **array, unsigned indent)
{
    TypeDefinition *d = array[index]->definition;
    bool first = true;
    for (uint32_t j = index + 1; j < type_entry_count; ++j) {
        poll_gui_events();
        if (d->counted)
            break;
        if (array[j]->definition != d || linked(array[j]))
            continue;
        checked_fprintf(list_stream, "%*s%s%s\n", static_cast<int>(indent), "",
                        first ? "  alias: " : "         ", array[j]->name);
        first = false;
    }
    d->counted = 1;
}

void stree_write_call_statistics(TypeEntry **array)
{
    // The option changes the wording alone: the sort, the rows and the printed used_by_count are
    // the same either way.
    const bool reverse = option_word_a & OPT_REVERSE;
    stree_sort_types(array, (option_word_a & OPT_CALL_COUNTS_SORTED) ? stree_compare_used_by
                                                                      : stree_compare_name_file_line);
    stree_clear_marks();
    // Must follow the sort above, since the table stores positions in the sorted array.
    const std::vector<uint32_t> next_same = next_same_definition(array);
    bool first = true;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        TypeDefinition *d = e->definition;
        if (!listed(e) || d->counted)
            continue;
        // The title waits for the first row, so a run without listed types leaves no empty section
        // behind.
        if (first) {
            boxed_title(reverse ? "DATA TYPE CALLER STATISTICS (option -c[s])"
                                : "DATA TYPE CALL STATISTICS (option -c[s])");
            msg_printf("writing data type %s statistics (option -c[s])\n", reverse ? "caller" : "call");
            first = false;
        }
        checked_fprintf(list_stream, "%s  (%u)", e->name, d->xref_number);
        stree_write_kind_marker(d, OUT_TEXT, nullptr);
        checked_fprintf(list_stream, " <%u %s>\n", d->used_by_count, reverse ? "user" : "uses");
        // Also marks the definition as counted, so this call has to stay even where a type has no
        // aliases. Without it each further spelling would get a row of its own.
        write_aliases_linked(i, array, 0, next_same);
        checked_fprintf(list_stream, "\n");
    }
}

// ---- cross reference ----

static constexpr const char *SECTION_KEYS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0";
// The 26 letters and one last section for names that begin with anything else.
static constexpr int SECTION_COUNT = 27;

// Letter section of a name: 0..25 for A..Z, 26 ("others") otherwise.
static int section_of(const char *name)
{
    // The cast keeps characters above 127 from becoming negative, which toupper does not accept.
    // For example "count" gives 2 and "_count" gives 26.
    unsigned char c = static_cast<unsigned char>(name[0]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return toupper(c) - 'A';
    return SECTION_COUNT - 1;
}

namespace {
// One output of the cross reference with its stream.
struct XrefWriter {
    int out;
    FILE *stream;

    void line_end()
    {
        if (out == OUT_RTF)
            checked_fprintf(stream, "{\n\\par}");
    }

    // A caller or member line: the type, its number, the count, the
    // recursion note.
    void relation_line(TypeEntry *t, uint32_t count, const char *recursion)
    {
        // The name and the number lead to different places. In HTML the name goes to the call tree
        // page and the number to the anchor "x<n>" on this page. In RTF the name goes to topic n
        // and the number to topic rtf_xref_topic_base + n, which keeps the two ranges of topics
        // apart.
        uint32_t n = t->definition->xref_number;
        switch (out) {
        case OUT_TEXT:
            checked_fprintf(stream, "      %s  (%u) <%u%s>\n", t->name, n, count, recursion);
            break;
        case OUT_HTML:
            checked_fprintf(stream, "      <A HREF=\"%s#n%u\">%s</A>", html_calltree_page.c_str(), n,
                            stree_html_type_name(t).c_str());
            checked_fprintf(stream, "  (<A HREF=\"#x%u\">%u</A>) &lt;%u%s&gt;\n", n, n, count, recursion);
            break;
        case OUT_RTF:
            checked_fprintf(stream, "{      }{\\uldb %s}{\\v %u}", rtf_escape(t->name).c_str(), n);
            checked_fprintf(stream, "{  (}{\\uldb %u}{\\v %lu}{) <%u%s>}{\n\\par}", n,
                            static_cast<unsigned long>(rtf_xref_topic_base) + n, count, recursion);
            break;
        }
    }

    // "      <text>" (no callers, no members).
    void note_line(const char *text)
    {
        switch (out) {
        case OUT_TEXT: checked_fprintf(stream, "      <%s>\n", text); break;
        case OUT_HTML: checked_fprintf(stream, "      &lt;%s&gt;\n", text); break;
        case OUT_RTF: checked_fprintf(stream, "{      <%s>}{\n\\par}", text); break;
        }
    }

    // Stands in for the whole block when another spelling has already printed it. The text form
    // names the number to look for, the other two link to the type by its number.
    void reference_line(TypeEntry *e)
    {
        uint32_t n = e->definition->xref_number;
        switch (out) {
        case OUT_TEXT:
            checked_fprintf(stream, "%s", e->name);
            checked_fprintf(stream, RELATIONS_SHOWN_AT, n);
            checked_fprintf(stream, "\n");
            break;
        case OUT_HTML:
            checked_fprintf(stream, "<A HREF=\"%s#n%u\">%s</A>\n", html_calltree_page.c_str(), n,
                            stree_html_type_name(e).c_str());
            break;
        case OUT_RTF:
            checked_fprintf(stream, "{\\uldb %s}{\\v %u}{\n\\par}", rtf_escape(e->name).c_str(), n);
            break;
        }
    }

    // Prints calls_from, which group_members fills, so that must have run for this definition
    // first.
    void type_line(TypeEntry *e)
    {
        TypeDefinition *d = e->definition;
        FileRecord *f = d->file;
        uint32_t n = d->xref_number;
        switch (out) {
        case OUT_TEXT:
            checked_fprintf(stream, "%s  (%u)", e->name, n);
            stree_write_kind_marker(d, OUT_TEXT, nullptr);
            checked_fprintf(stream, " <%s%s, %u> <%u calls to, %u calls from>\n", file_dir(f), file_name(f),
                            d->line, d->used_by_count, d->calls_from);
            break;
        case OUT_HTML:
            checked_fprintf(stream, "<A HREF=\"%s#n%u\">%s</A>  (%u)", html_calltree_page.c_str(), n,
                            stree_html_type_name(e).c_str(), n);
            stree_write_kind_marker(d, OUT_HTML, stream);
            checked_fprintf(stream, " &lt;<A HREF=\"%s#f%u\">%s%s</A>, ", html_files_page.c_str(), file_number(f),
                            html_escape(file_dir(f)).c_str(), html_escape(file_name(f)).c_str());
            checked_fprintf(stream, "%s%u</A>&gt;",
                            html_vsrc_link(file_dir(f), file_name(f), d->line > 3 ? d->line - 3 : d->line).c_str(),
                            d->line);
            checked_fprintf(stream, " &lt;%u calls to, %u calls from&gt;\n", d->used_by_count, d->calls_from);
            break;
        case OUT_RTF:
            // The "#" footnote gives this place its topic number, the same base plus n that
            // relation_line uses as a jump target. The two must be changed together.
            checked_fprintf(stream, "#{\\footnote %lu}{\\uldb %s}{\\v %u}{  (%u)}",
                            static_cast<unsigned long>(rtf_xref_topic_base) + n, rtf_escape(e->name).c_str(), n, n);
            stree_write_kind_marker(d, OUT_RTF, nullptr);
            checked_fprintf(stream, "{ <}{\\uldb %s", rtf_escape_unc_path(file_dir(f)));
            checked_fprintf(stream, "%s}{\\v %lu}{, %u> <%u calls to, %u calls from>}{\n\\par}",
                            rtf_escape(file_name(f)).c_str(),
                            static_cast<unsigned long>(rtf_file_topic_base) + file_number(f), d->line,
                            d->used_by_count, d->calls_from);
            break;
        }
    }
};
}   // namespace

// Groups the members of a definition by member type once per run: the first
// member of a type counts them all, the later ones are marked as followers.
static void group_members(TypeDefinition *d)
{
    // For members of types A, B, A the first A gets 2, B gets 1, the last A becomes a follower,
    // and calls_from grows by 3. Types are compared by entry, so two spellings of one definition
    // form separate groups.
    for (TypeMember *m = d->members; m; m = m->next) {
        // Skips followers, and also everything when the definition was grouped for an earlier
        // output. Without it a second output would add to calls_from again and double the figure.
        if (m->group_count != 0)
            continue;
        m->group_count = 1;
        for (TypeMember *later = m->next; later; later = later->next)
            if (later->member_type == m->member_type) {
                ++m->group_count;
                later->group_count = GROUP_FOLLOWER;
            }
        d->calls_from += m->group_count;
    }
}

// Prints the users above the type's own line and its member types below it. The first spelling to
// arrive gets this full block and sets the mark, later ones get a reference line. The marks must
// therefore be cleared before each output.
static void write_xref_block(XrefWriter &w, TypeEntry *e)
{
    TypeDefinition *d = e->definition;
    if (d->counted) {
        w.reference_line(e);
    } else {
        d->counted = 1;
        // The type's anchor stands at the first line of its block, so that
        // a jump to it shows the callers above the type's own line too.
        if (w.out == OUT_HTML)
            checked_fprintf(w.stream, "<A NAME=\"x%u\"></A>", d->xref_number);
        if (!d->users)
            w.note_line("no callers");
        // A user that shares this definition means that the type contains itself, perhaps under
        // another spelling, hence the comparison of definitions.
        for (TypeUserNode *u = d->users; u; u = u->next)
            w.relation_line(u->user, u->member_count, u->user->definition == d ? ", recursion" : "");
        // Has to come before type_line, which prints calls_from, and before the member loop, which
        // reads group_count.
        group_members(d);
        w.type_line(e);
        if (!d->members)
            w.note_line((d->kind & TYPE_ENUM) ? "-" : "no members");
        for (TypeMember *m = d->members; m; m = m->next)
            if (m->group_count != GROUP_FOLLOWER)
                w.relation_line(m->member_type, m->group_count,
                                m->member_type->definition == d ? ", recursion" : "");
    }
    if (w.out == OUT_RTF)
        checked_fprintf(w.stream, "{\n\\par}");
    else
        checked_fprintf(w.stream, "\n");
}

// Runs once per output. A null stream means that the output is not open, and the call then does
// nothing. The text list is one run in sorted order, while HTML and RTF go through the letter
// sections.
void stree_write_cross_reference(TypeEntry **array, int output)
{
    FILE *stream = output == OUT_TEXT ? list_stream : output == OUT_HTML ? html_xref_stream : rtf_stream;
    if (!stream)
        return;
    XrefWriter w{output, stream};
    // The order by use applies to the text list alone. The other outputs are split by first letter
    // and stay in name order within each section.
    stree_sort_types(array, (output == OUT_TEXT && (option_word_a & OPT_CALLERS_SORTED))
                                ? stree_compare_used_by
                                : stree_compare_name_file_line);
    // An earlier report or output has left its marks on the definitions, and with those every type
    // would shrink to a reference line.
    stree_clear_marks();

    if (output == OUT_HTML) {
        html_write_page_head(stream, "ZEB(TM) HTML cross reference", html_xref_page.c_str());
        html_write_vsrc_script(stream);
        html_write_index_bar(stream, "Cross reference");
        checked_fprintf(stream, "<HR>\n");
        html_write_goto_links(stream);
    } else if (output == OUT_RTF) {
        rtf_begin_xref_topic();
    }

    // The text form ends inside this branch, so the code below it deals with HTML and RTF only.
    if (output == OUT_TEXT) {
        bool first = true;
        for (uint32_t i = 0; i < type_entry_count; ++i) {
            poll_gui_events();
            TypeEntry *e = array[i];
            if (!listed(e))
                continue;
            if (first) {
                boxed_title("DATA TYPE CALLER-MEMBER LIST (option -Z[s])");
                msg_printf("writing data type caller-member list (option -Z[s])\n");
                first = false;
            }
            write_xref_block(w, e);
        }
        return;
    }

    // Goes through the whole array once per section, so entries keep their sorted order inside a
    // section. RTF gets no headings here, but the loop still shapes it: names that do not begin
    // with a letter come last.
    for (int section = 0; section < SECTION_COUNT; ++section) {
        if (output == OUT_HTML) {
            if (section < SECTION_COUNT - 1)
                checked_fprintf(stream,
                                "<HR>\n<TABLE WIDTH=\"100%%\"><TR><TH BGCOLOR=\"paleturquoise\"><A NAME=\"%c\"></A>"
                                "<B><FONT SIZE=5>%c</FONT></B></TH></TR></TABLE>\n<PRE>\n",
                                SECTION_KEYS[section], SECTION_KEYS[section]);
            else
                checked_fprintf(stream,
                                "<HR>\n<TABLE WIDTH=\"100%%\"><TR><TH BGCOLOR=\"paleturquoise\"><A NAME=\"others\">"
                                "</A><B><FONT SIZE=5>others</FONT></B></TH></TR></TABLE>\n<PRE>\n");
        }
        for (uint32_t i = 0; i < type_entry_count; ++i) {
            poll_gui_events();
            TypeEntry *e = array[i];
            if (listed(e) && section_of(e->name) == section)
                write_xref_block(w, e);
        }
        // Closes the PRE element opened by the section heading, which is also written for sections
        // without any type.
        if (output == OUT_HTML)
            checked_fprintf(stream, "</PRE>\nBack to <A HREF=\"#INDEX\">index</A>\n");
    }

    if (output == OUT_HTML)
        html_write_page_foot(stream);
    else
        rtf_end_topic();
}

// ---- call reference list ----

// Where each definition is used as a member type: file by file in table
// order, within a file by the using definitions in array order (each using
// definition once, whatever the number of its spellings), then by member.
namespace {
// One use of a type as a member: the file of the using definition and the line of the member
// itself.
struct UsePlace {
    FileRecord *file;
    uint32_t line;
};
}   // namespace

static std::unordered_map<const TypeDefinition *, std::vector<UsePlace>> collect_member_uses(TypeEntry **array)
{
    // Collected in two steps: the using definitions are first grouped by file in array order, then
    // the files are taken in table order. This gives each result list its order without a sort, so
    // the array must already be sorted.
    std::unordered_map<const FileRecord *, std::vector<const TypeDefinition *>> by_file;
    std::unordered_set<const TypeDefinition *> seen;
    for (uint32_t j = 0; j < type_entry_count; ++j) {
        TypeEntry *x = array[j];
        // A spare C++ spelling does not place its definition: the tagged
        // entry does, where the list itself names it.
        if (listed(x) && seen.insert(x->definition).second)
            by_file[x->definition->file].push_back(x->definition);
    }
    std::unordered_map<const TypeDefinition *, std::vector<UsePlace>> uses;
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        // Looks the file up without creating an empty group. Definitions whose file is not in the
        // table are never reached here and add no places.
        auto group = by_file.find(f);
        if (group == by_file.end())
            continue;
        // Records every member, so a type used by two members of one structure gets two line
        // numbers.
        for (const TypeDefinition *x : group->second)
            for (TypeMember *m = x->members; m; m = m->next)
                uses[m->member_type->definition].push_back(UsePlace{f, m->line});
    }
    return uses;
}

void stree_write_call_reference_list(TypeEntry **array)
{
    stree_sort_types(array, stree_compare_name_file_line);
    stree_clear_marks();
    std::unordered_map<const TypeDefinition *, std::vector<UsePlace>> uses;
    bool first = true;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        TypeDefinition *d = e->definition;
        if (!listed(e))
            continue;
        if (first) {
            boxed_title("DATA TYPE CALL REFERENCE LIST (option -z)");
            msg_printf("writing data type call reference list (option -z)\n");
            first = false;
            // Built when the first row is certain, so a run without listed types saves the work.
            // The sort above has been done by then, and the order of the places depends on it.
            uses = collect_member_uses(array);
        }
        // Here a second spelling keeps a row of its own, but that row just points to the number
        // under which the places were printed.
        if (d->counted) {
            checked_fprintf(list_stream, "%s", e->name);
            checked_fprintf(list_stream, RELATIONS_SHOWN_AT, d->xref_number);
        } else {
            d->counted = 1;
            checked_fprintf(list_stream, "%s  (%u) [%u]: %u", e->name, d->xref_number, file_number(d->file),
                            d->line);
            auto places = uses.find(d);
            if (places != uses.end()) {
                // No place has a null file, so the first one always starts a file heading.
                const FileRecord *current = nullptr;
                int line_count = 0;
                for (const UsePlace &p : places->second) {
                    if (p.file != current) {
                        current = p.file;
                        line_count = checked_fprintf(list_stream, "\n      [%u]:", p.file->number);
                    } else if (line_count > 77) {
                        line_count = checked_fprintf(list_stream, "\n          ");
                    }
                    line_count += checked_fprintf(list_stream, " %u", p.line);
                }
            }
        }
        checked_fprintf(list_stream, "\n\n");
    }
    // Resolves the bracketed file numbers used in the rows above. It is written even when no type
    // was listed.
    checked_fprintf(list_stream, "FILE INDEX LIST\n");
    for (FileRecord *f = file_table; f; f = f->next)
        checked_fprintf(list_stream, "%4u %s%s\n", f->number, file_dir(f), file_name(f));
    checked_fprintf(list_stream, "\n");
}

// ---- nesting list ----

static bool nesting_on_path(const TypeEntry *t)
{
    // Searches from the innermost ancestor outwards and matches by definition, so recursion
    // through another spelling is found too.
    return !dlist_lacks_definition(t, ancestor_path_tail, false);
}

// Draws the members of one type and calls itself for each one not yet shown. It follows just the
// deepest members, so the tree shows the chains that make up the nesting level and not the whole
// structure. Before the call the caller must have put entry on the ancestor path, set its counted
// mark, and set tree_depth and that level's record.
void stree_write_nesting_tree(TypeEntry *entry)
{
    TypeDefinition *d = entry->definition;
    std::vector<TypeEntry *> member_types;
    // Neighbouring members of the same type shrink to one: A, A, B, A becomes A, B, A. The
    // remaining repeat is dropped below, where definitions are compared.
    for (TypeMember *m = d->members; m; m = m->next)
        if (!(m->next && m->next->member_type == m->member_type))
            member_types.push_back(m->member_type);

    // Ancestors are left out because their level is that of an enclosing type, and it could hide
    // the deepest real member.
    uint32_t deepest = 0;
    for (TypeEntry *t : member_types)
        if (!nesting_on_path(t))
            deepest = std::max(deepest, t->definition->nesting_level);

    std::vector<TypeEntry *> children;
    for (TypeEntry *t : member_types) {
        uint32_t level = t->definition->nesting_level;
        bool on_path = nesting_on_path(t);
        // With members of levels 1, 3 and 3 the two of level 3 are kept. An ancestor is kept when
        // its level is at least 3, so that the recursion shows up in the tree.
        if (!((!on_path && level == deepest) || (on_path && level >= deepest)))
            continue;
        bool held = std::any_of(children.begin(), children.end(),
                                [t](TypeEntry *c) { return c->definition == t->definition; });
        if (!held)
            children.push_back(t);
    }

    for (size_t k = 0; k < children.size(); ++k) {
        TypeEntry *t = children[k];
        TypeDefinition *dt = t->definition;
        const bool first = k == 0;
        const bool last = k + 1 == children.size();
        int col = write_tree_indent(true);
        // The last child closes its level before its subtree is written, so the level is already
        // marked closed when the deeper rows are indented.
        if (last) {
            checked_fprintf(list_stream, "%s", calltree_chars[4]);
            tree_levels[tree_depth].open = 0;
        } else {
            checked_fprintf(list_stream, "%s", calltree_chars[8]);
        }
        checked_fprintf(list_stream, " %s", t->name);

        // An already counted type is never entered again, which is what ends the recursion. The
        // row tells three cases apart: an ancestor, a type whose members were shown earlier, and a
        // type without members, which needs no note.
        if (dt->counted) {
            bool plain_leaf = false;
            if (nesting_on_path(t)) {
                checked_fprintf(list_stream, "%s of (%u)", RECURSIVE_DECLARATION, dt->xref_number);
            } else if (dt->members) {
                checked_fprintf(list_stream, RELATIONS_SHOWN_AT, dt->xref_number);
            } else {
                plain_leaf = true;
            }
            if (first) {
                if (plain_leaf)
                    checked_fprintf(list_stream, " ");
                // tree_depth has not been raised for this row yet, hence the + 1. The other branch
                // raises it first and prints it unchanged.
                checked_fprintf(list_stream, " (NL %u)", static_cast<unsigned>(tree_depth + 1));
            }
            continue;
        }

        // From here the depth, the counted mark and the ancestor path describe the child. The
        // depth and the path must be undone below before the next child, or later rows would be
        // indented wrongly and be taken for recursion.
        ++tree_depth;
        dt->counted = 1;
        checked_fprintf(list_stream, "  (%u)", dt->xref_number);
        stree_write_kind_marker(dt, OUT_TEXT, nullptr);
        if (first || dt->members)
            checked_fprintf(list_stream, " (NL %u)", static_cast<unsigned>(tree_depth));
        dlist_append(t, &ancestor_path_head, &ancestor_path_tail);
        tree_levels[tree_depth] = TreeLevel{col + 3, 1};
        // The record just above is written before this test, so tree_depth can reach
        // TREE_LEVEL_CAP there and tree_levels must have an element at that index.
        if (tree_depth < TREE_LEVEL_CAP)   // deeper trees are cut
            stree_write_nesting_tree(t);
        tree_levels[tree_depth].open = 0;
        // Puts a spacing row between two neighbours when both have members of their own.
        if (!last && dt->members && children[k + 1]->definition->members)
            write_tree_indent(false);
        --tree_depth;
        ancestor_path_drop_tail();
    }
}

// Picks the roots, then draws one tree for each root that no earlier tree has shown. The deepest
// types come first, so their trees take in the smaller types that lie on their chains.
void stree_write_nesting_list(TypeEntry **array)
{
    stree_clear_marks();
    stree_sort_types(array, stree_compare_nesting);

    uint32_t deepest = 0;
    for (uint32_t i = 0; i < type_entry_count; ++i)
        if (array[i]->definition->members)
            deepest = std::max(deepest, array[i]->definition->nesting_level);
    // Below a stored level of 2 the section is left out, heading included.
    if (deepest < 2)
        return;

    std::vector<TypeEntry *> roots;
    // Roots are unique by definition, so a type with several spellings starts one tree, under the
    // first spelling in the sorted order.
    auto held = [&roots](TypeEntry *e) {
        return std::any_of(roots.begin(), roots.end(),
                           [e](TypeEntry *r) { return r->definition == e->definition; });
    };
    for (uint32_t i = 0; i < type_entry_count; ++i)
        if (array[i]->definition->nesting_level == deepest && !linked(array[i]) && !held(array[i]))
            roots.push_back(array[i]);
    // Added after the deepest types so that these keep their place at the front. Types already
    // drawn inside a tree are dropped again by the counted test below.
    if (option_word_a & OPT_NESTING_ALL)
        for (uint32_t i = 0; i < type_entry_count; ++i)
            if (array[i]->definition->members && !linked(array[i]) && !held(array[i]))
                roots.push_back(array[i]);

    bool any = false;
    for (TypeEntry *e : roots) {
        poll_gui_events();
        TypeDefinition *d = e->definition;
        if (d->counted || is_placeholder(e))
            continue;
        if (!any) {
            boxed_title("DATA STRUCTURE NESTING (option -n[a], NL...nestinglevel)");
            msg_printf("writing data structure nesting (option -n[a])\n");
            any = true;
        } else {
            checked_fprintf(list_stream, "\n");
        }
        tree_depth = 0;
        tree_levels[0] = TreeLevel{1, 1};
        // Set before the tree is drawn, so that a member leading back to the root is reported as
        // recursive and not entered again.
        d->counted = 1;
        checked_fprintf(list_stream, "%s  (%u)", e->name, d->xref_number);
        stree_write_kind_marker(d, OUT_TEXT, nullptr);
        checked_fprintf(list_stream, " (NL %u)", static_cast<unsigned>(tree_depth));
        // The path is shared state. It must hold nothing but this root when the tree starts, since
        // leftovers would be taken for ancestors.
        ancestor_path_clear();
        dlist_append(e, &ancestor_path_head, &ancestor_path_tail);
        stree_write_nesting_tree(e);
        ancestor_path_clear();
        checked_fprintf(list_stream, "\n");
    }
    if (any)
        checked_fprintf(list_stream, "\n");
}

// ---- source file cross links ----

void stree_write_file_cross_links(TypeEntry **array)
{
    stree_sort_types(array, stree_compare_name_file_line);

    // For each file G, the files whose types (with a body) the types of G
    // have as members; for each file H, the files whose types use types
    // defined (with a body) in H. Built once, read for every file.
    std::unordered_map<const FileRecord *, std::unordered_set<const FileRecord *>> member_files, user_files;
    // Spellings of one definition are visited repeatedly here, which does no harm because the sets
    // keep each file once.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        const TypeDefinition *d = array[i]->definition;
        for (TypeMember *m = d->members; m; m = m->next) {
            const TypeDefinition *dm = m->member_type->definition;
            if (dm->kind & TYPE_HAS_BODY)
                member_files[d->file].insert(dm->file);
        }
        if (d->kind & TYPE_HAS_BODY)
            for (TypeUserNode *u = d->users; u; u = u->next)
                user_files[d->file].insert(u->user->definition->file);
    }
    // Uses find so that a question about a file without links adds nothing to the index.
    auto related = [](const auto &index, const FileRecord *from, const FileRecord *to) {
        auto it = index.find(from);
        return it != index.end() && it->second.count(to);
    };

    bool first = true;
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        if (f->item_count == 0)
            continue;
        if (first) {
            boxed_title("SOURCE FILE CROSS LINK LIST (option -y)");
            msg_printf("writing source file cross link list (option -y)\n");
            first = false;
        }

        // Files whose types have members of types defined (with a body) in f.
        bool any = false;
        // The block reads from top to bottom: files that use types of f, then f itself, then files
        // whose types f uses. The file itself is left out of both groups.
        for (FileRecord *g = file_table; g; g = g->next) {
            poll_gui_events();
            if (g != f && related(member_files, g, f)) {
                checked_fprintf(list_stream, "      %s%s\n", file_dir(g), file_name(g));
                any = true;
            }
        }
        if (!any)
            checked_fprintf(list_stream, "      <no files with referencing data types>\n");

        checked_fprintf(list_stream, "%s%s\n", file_dir(f), file_name(f));

        // Files defining (with a body) types that types of f use as members.
        any = false;
        for (FileRecord *h = file_table; h; h = h->next) {
            poll_gui_events();
            // user_files runs from the defining file to the using one, so h is the key here and f
            // is looked for among its users.
            if (h != f && related(user_files, h, f)) {
                checked_fprintf(list_stream, "      %s%s\n", file_dir(h), file_name(h));
                any = true;
            }
        }
        if (!any)
            checked_fprintf(list_stream, "      <no files with referenced data types>\n");
        checked_fprintf(list_stream, "\n");
    }
}

// ---- file data type tables ----

namespace {
// Collects sum and extremes. The minimum starts at the largest 32-bit value so that the first
// added number replaces it.
struct Range {
    uint32_t sum = 0;
    uint32_t min = 4294967295u;
    uint32_t max = 0;
    void add(uint32_t v)
    {
        sum += v;
        min = std::min(min, v);
        max = std::max(max, v);
    }
    // Average over n, and the extremes (0 ... 0 when nothing was added).
    std::string line(const char *label, uint32_t n) const
    {
        // n must be the number of add calls made. After adding 2, 6 and 4 with n = 3 the line ends
        // in "4.00  [2 ... 6]". With n = 0 the test avoids a division by zero and hides the start
        // value of the minimum.
        double avg = n ? static_cast<double>(sum) / n : 0.0;
        unsigned long lo = n ? min : 0, hi = max;
        return str_format("%s: %.2f  [%lu ... %lu]", label, avg, lo, hi);
    }
};
}   // namespace

void stree_write_file_type_tables(TypeEntry **array)
{
    const bool legacy_s = option_word_a & OPT_LEGACY_S;
    stree_sort_types(array, (option_word_a & OPT_FILE_TYPE_TABLES_BY_LINE) ? stree_compare_line
                                                                            : stree_compare_name_file_line);
    stree_clear_marks();
    const std::vector<uint32_t> next_same = next_same_definition(array);

    uint32_t files = 0, types = 0;
    Range sizes, lines, types_per_file, elements, structured;
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        // Skips files in the user defined directory and files without definitions. They stay out
        // of the averages at the end as well.
        if ((user_defined_dir && f->dir && strcmp(f->dir, user_defined_dir) == 0) ||
            f->item_count + f->multi_defs == 0)
            continue;
        if (files == 0) {
            list_write_boxed_title(list_stream, "FILE DATA TYPE TABLES (option -C[s])", -1, 1, 1);
            msg_printf("writing file data type tables (option -C[s])\n");
        }
        std::string title = std::string(file_dir(f)) + file_name(f);
        list_write_boxed_title(list_stream, title.c_str(), -1, 1, 1);
        checked_fprintf(list_stream, "\nLINE   DATA TYPE%s\n", legacy_s ? "   [ELEMENTS,SUBELEMENTS]" : "");
        ++files;
        sizes.add(f->size);
        lines.add(f->lines);

        uint32_t file_types = 0, file_elements = 0, file_structured = 0;
        for (uint32_t i = 0; i < type_entry_count; ++i) {
            poll_gui_events();
            TypeEntry *e = array[i];
            TypeDefinition *d = e->definition;
            if (d->file != f || d->counted || linked(e))
                continue;
            // A local value that hides the function listed() inside this loop. A type without
            // members still gets a row if it is an enum, class or interface with a body, so an
            // empty class appears but a mere declaration of one does not.
            bool listed = d->members ||
                          ((d->kind & (TYPE_ENUM | TYPE_CLASS | TYPE_INTERFACE)) && (d->kind & TYPE_HAS_BODY));
            if (!listed)
                continue;
            checked_fprintf(list_stream, "%-5u: %s  (%u)", d->line, e->name, d->xref_number);
            stree_write_kind_marker(d, OUT_TEXT, nullptr);
            if (legacy_s)
                checked_fprintf(list_stream, " [%u,%u]", d->elements, d->structured_members);
            checked_fprintf(list_stream, "\n");
            // Besides printing the aliases this sets the counted mark, which keeps the other
            // spellings from getting rows and from entering the totals twice.
            write_aliases_linked(i, array, 7, next_same);
            ++file_types;
            ++types;
            file_elements += d->elements;
            file_structured += d->structured_members;
            elements.add(d->elements);
            structured.add(d->structured_members);
        }
        checked_fprintf(list_stream, "[%u DATA TYPES", file_types);
        // A file can have definitions and still no row, so the count is tested before it is used
        // as divisor. Three types with 12 elements in all give 4.00.
        if (legacy_s && file_types)
            checked_fprintf(list_stream, ", AVERAGE VALUES: %.2f, %.2f",
                            static_cast<double>(file_elements) / file_types,
                            static_cast<double>(file_structured) / file_types);
        checked_fprintf(list_stream, "]\n\n");
        // Called for each file with a table, also with 0, so that the number of values matches
        // files, the divisor used below.
        types_per_file.add(file_types);
    }
    if (!files)
        return;

    auto framed = [](const std::string &text) { list_write_framed_text(list_stream, text.c_str(), 3, true); };
    list_write_border(list_stream, true, 1, 1);
    framed(str_format("FILES REFERENCED                : %u", files));
    framed(str_format("DATA TYPES REFERENCED           : %u", types));
    framed(types_per_file.line("AVERAGE # OF TYPES/FILE         ", files));
    framed(sizes.line("AVERAGE # OF BYTES/FILE         ", files));
    framed(lines.line("AVERAGE # OF LINES/FILE         ", files));
    if (legacy_s) {
        framed(elements.line("AVERAGE # OF ELEMENTS/TYPE      ", types));
        framed(structured.line("AVERAGE # OF SUBSTRUCTURES/TYPE ", types));
    }
    list_write_border(list_stream, false, 0, 2);
}

// ---- TAGS ----

void stree_write_tags_file(TypeEntry **array)
{
    // Points into tags_name, which must stay unchanged until the file is closed with this name at
    // the end.
    const char *name = tags_name.c_str();
    FILE *tags = output_open_reported(name, "wb", "error opening %s: %s\n");
    if (!tags)
        return;
    msg_printf("writing TAGS file %s\n", name);
    stree_sort_types(array, stree_compare_name_file_line);
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        TypeDefinition *d = e->definition;
        if (d->file && user_defined_dir && d->file->dir && strcmp(d->file->dir, user_defined_dir) == 0)
            continue;
        if (is_placeholder(e) || linked(e) || !(d->kind & (TYPE_ENUM | TYPE_CLASS | TYPE_INTERFACE | TYPE_HAS_BODY)))
            continue;
        // The tag is the part after the last blank: "struct Node" gives "Node". A name without a
        // blank is used whole.
        const char *blank = strrchr(e->name, ' ');
        const char *tag = blank ? blank + 1 : e->name;
        // The path keeps its letter case: it is opened again by the editor.
        std::string path = std::string(file_dir(d->file)) + file_name(d->file);
        // A tab or line end would split the line: such a file is left out.
        if (path.find_first_of("\t\r\n") != std::string::npos)
            continue;
        checked_fprintf(tags, "%s\t%s\t%u\n", tag, path.c_str(), e->line);
    }
    output_close_reported(tags, name);
}
