// Hierarchy writers: the calltree (members) and the called-by tree (users,
// "-R") of every root type, written in one pass to the main text list, the
// HTML calltree page and the RTF calltree topic.
#include "stree/hierarchy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/tree.h"
#include "stree/engine.h"
#include "stree/html_pages.h"
#include "stree/model.h"
#include "stree/reports.h"

// Holds the last number handed out, not the next one. stree_write_type_refs increments it before
// use, so the first definition gets 1, and 0 in xref_number means "not numbered yet".
uint32_t xref_counter = 0;
uint32_t xref_shown_count = 0;
// Head and tail are both null when the path is empty, and equal when it holds one entry. The
// functions below have to update them together.
DListNode *ancestor_path_head = nullptr;
DListNode *ancestor_path_tail = nullptr;

// Numbers whose "n" anchor stands on the HTML calltree page already; the page
// head brings "n0".
static std::unordered_set<uint32_t> html_anchors_written{0};

// This string is itself the format of its checked_fprintf calls and takes one unsigned number,
// unlike RECURSIVE_DECLARATION, which is written through "%s".
static constexpr const char *RELATIONS_SHOWN_AT = "  ...relations shown at (%u)";
static constexpr const char *RECURSIVE_DECLARATION = "  ...recursive declaration";

// dlist_free releases the nodes behind the one it is given and leaves that node alone, so the head
// needs its own free. Calling this on an empty path does nothing harmful.
void ancestor_path_clear()
{
    if (ancestor_path_head) {
        dlist_free(ancestor_path_head);
        free(ancestor_path_head);
    }
    ancestor_path_head = ancestor_path_tail = nullptr;
}

// Undoes the latest dlist_append of write_subtree. The tail moves back first, so that the old tail
// is then the only node behind it. When the path held one node there is no predecessor to pass to
// dlist_free, so the node is freed directly and the head is cleared too.
void ancestor_path_drop_tail()
{
    DListNode *tail = ancestor_path_tail;
    if (!tail)
        return;
    ancestor_path_tail = tail->previous;
    if (ancestor_path_tail) {
        // dlist_free releases every node behind the new tail: the old tail.
        dlist_free(ancestor_path_tail);
    } else {
        free(tail);
        ancestor_path_head = nullptr;
    }
}

void hierarchy_reset_state()
{
    xref_counter = 0;
    xref_shown_count = 0;
    // The set restarts with 0 in it, not empty, because the page head supplies "n0" and that
    // anchor must not be written a second time.
    html_anchors_written = {0};
    ancestor_path_clear();
}

void hierarchy_free_state()
{
    ancestor_path_clear();
}

static bool on_ancestor_path(TypeEntry *entry)
{
    return !dlist_lacks(entry, ancestor_path_tail, false);
}

// With this option on, numbers are printed and a type's relations are normally written once, with
// later places referring back by number. Numbers are assigned even when it is off, because the
// HTML anchors and RTF topics use them.
static bool option_x()
{
    return option_word_a & OPT_LEGACY_X;
}

// Under option_x, this lets a type that already has a number be written in full again, except
// where it stands on its own ancestor path.
static bool option_norel()
{
    return option_word_c & OPT_NOREL;
}

// ---- kind marker and names ----

char stree_kind_letter(const TypeDefinition *d)
{
    // The order of the tests decides when several bits are set: a definition with both the struct
    // and the class bit gives 'S'. The result 0 tells stree_write_kind_marker to write nothing.
    if (!d)
        return 0;
    if (d->kind & TYPE_STRUCT)
        return 'S';
    if (d->kind & TYPE_UNION)
        return 'U';
    if (d->kind & TYPE_ENUM)
        return 'E';
    if (d->kind & TYPE_CLASS)
        return 'C';
    if (d->kind & TYPE_INTERFACE)
        return 'I';
    if (d->kind & TYPE_BASIC)
        return 'B';
    return 0;
}

// A null html_stream selects the calltree page. The argument matters for HTML output only; text
// and RTF go to their global streams.
void stree_write_kind_marker(const TypeDefinition *definition, int output, FILE *html_stream)
{
    char letter = stree_kind_letter(definition);
    if (!letter)
        return;
    switch (output) {
    case OUT_TEXT:
        checked_fprintf(list_stream, " <%c>", letter);
        break;
    case OUT_HTML:
        checked_fprintf(html_stream ? html_stream : html_calltree_stream, " &lt;%c&gt;", letter);
        break;
    case OUT_RTF:
        checked_fprintf(rtf_stream, "{ <%c>}", letter);
        break;
    }
}

std::string stree_html_type_name(const TypeEntry *entry)
{
    return html_escape(entry->name ? entry->name : "");
}

static std::string rtf_type_name(const TypeEntry *entry)
{
    return rtf_escape(entry->name ? entry->name : "");
}

// Returns null both for an unknown output code and for an output that is not open, so callers can
// use the result as an "is this output active" test.
static FILE *stream_of(int output)
{
    switch (output) {
    case OUT_TEXT: return list_stream;
    case OUT_HTML: return html_calltree_stream;
    case OUT_RTF: return rtf_stream;
    }
    return nullptr;
}

// ---- places ----

// A place "<dir name, line>" in one output; the directory is shown only when
// the file's name is shared with another file.
static void write_place(FileRecord *file, uint32_t line, int output)
{
    if (!file)
        return;
    const char *dir = file->dir ? file->dir : "";
    const char *name = file->name ? file->name : "";
    // For a file in "src/" named "a.c", a unique name shows as <a.c, 60> and a shared one as
    // <src/a.c, 60>. The HTML source link below still gets the real directory in both cases.
    const char *shown_dir = (file->flags & FILE_NAME_SHARED) ? dir : "";
    switch (output) {
    case OUT_TEXT:
        checked_fprintf(list_stream, " <%s%s, %u>", shown_dir, name, line);
        break;
    case OUT_HTML: {
        FILE *s = html_calltree_stream;
        if (!s)
            return;
        checked_fprintf(s, " &lt;<A HREF=\"%s#f%u\">%s%s</A>, ", html_files_page.c_str(), file->number,
                        html_escape(shown_dir).c_str(), html_escape(name).c_str());
        checked_fprintf(s, "%s%u</A>&gt;", html_vsrc_link(dir, name, line > 3 ? line - 3 : line).c_str(), line);
        // Set only after the link has really been written; the early return for a closed stream
        // leaves the flag alone.
        file->html_linked = 1;
        break;
    }
    case OUT_RTF:
        if (!rtf_stream)
            return;
        checked_fprintf(rtf_stream, "{ <}{\\uldb %s", rtf_escape_unc_path(shown_dir));
        checked_fprintf(rtf_stream, "%s}{\\v %lu}{, %u>}", rtf_escape(name).c_str(),
                        static_cast<unsigned long>(rtf_file_topic_base) + file->number, line);
        file->rtf_linked = 1;
        break;
    }
}

void stree_write_entry_position(TypeEntry *entry, int output)
{
    const TypeDefinition *d = entry->definition;
    // The entry's own place is written only when it differs from the definition's, since
    // stree_write_type_refs writes the definition's place right after it and the same place would
    // appear twice.
    if (entry->file != d->file || entry->line != d->line)
        write_place(entry->file, entry->line, output);
    // Set even when nothing was written: the flag means the place has been dealt with, not that it
    // was printed.
    entry->status |= STATUS_PLACE_SHOWN;
}

static void write_entry_position_all(TypeEntry *entry)
{
    // The flag is tested once, before the loop, because stree_write_entry_position sets it during
    // the first output. A test inside the loop would leave HTML and RTF without the place.
    if (entry->status & STATUS_PLACE_SHOWN)
        return;
    for (int output : {OUT_TEXT, OUT_HTML, OUT_RTF})
        if (stream_of(output))
            stree_write_entry_position(entry, output);
}

// Call this with OUT_TEXT before the other outputs: that call assigns the number which the HTML
// and RTF calls, the anchors and the footnotes then read. The number belongs to the definition, so
// two entries sharing a definition show the same one.
void stree_write_type_refs(TypeEntry *entry, int output)
{
    TypeDefinition *d = entry->definition;
    FILE *stream = stream_of(output);
    if (output == OUT_TEXT) {
        // Counts each text reference, including repeats and those that print nothing because
        // option_x is off. It can therefore exceed xref_counter, which grows once per definition.
        ++xref_shown_count;
        if (!d->xref_number)
            d->xref_number = ++xref_counter;
    }
    // This return has to stay below the numbering, because anchors and recursion checks in the
    // callers need the number without "-x" as well.
    if (!option_x())
        return;
    uint32_t n = d->xref_number;
    switch (output) {
    case OUT_TEXT:
        checked_fprintf(stream, "  (%u)", n);
        break;
    case OUT_HTML:
        checked_fprintf(stream, "  <I>(<A HREF=\"%s#x%u\">%u</A>)", html_xref_page.c_str(), n, n);
        break;
    case OUT_RTF:
        checked_fprintf(stream, "{  (}{\\uldb %u}{\\v %lu}{)}", n,
                        static_cast<unsigned long>(rtf_xref_topic_base) + n);
        break;
    }
    if (stream)
        stree_write_kind_marker(d, output, nullptr);
    if (option_word_a & OPT_LEGACY_R) {
        stree_write_entry_position(entry, output);
        write_place(d->file, d->line, output);
        if (entry->status & STATUS_MULTIPLE) {
            switch (output) {
            case OUT_TEXT: checked_fprintf(stream, " <%u * defined>", entry->mcnt); break;
            case OUT_HTML: checked_fprintf(stream, " &lt;%u * defined&gt;", entry->mcnt); break;
            case OUT_RTF:
                checked_fprintf(stream, "{");
                checked_fprintf(stream, " <%u * defined>", entry->mcnt);
                checked_fprintf(stream, "}");
                break;
            }
        }
    }
    // Closes the <I> opened with the number in the OUT_HTML case above; an early exit between the
    // two would leave the rest of the page in italics.
    if (output == OUT_HTML)
        checked_fprintf(stream, "</I>");
}

// ---- the three line forms of a written type ----

// The bold name of a type written in full at this place (lead: the text
// before it): the first place of a number carries the type's anchor, a later
// one links to it; a type without a number (its anchor "n0" is the top of the
// page) is just the name.
static void write_html_anchored_name(TypeEntry *t, const char *lead)
{
    FILE *s = html_calltree_stream;
    if (!s)
        return;
    uint32_t n = t->definition->xref_number;
    std::string name = stree_html_type_name(t);
    if (n == 0)
        checked_fprintf(s, "%s<B>%s</B>", lead, name.c_str());
    else if (html_anchors_written.insert(n).second)
        checked_fprintf(s, "%s<A NAME=\"n%u\"><B>%s</B></A>", lead, n, name.c_str());
    else
        checked_fprintf(s, "%s<A HREF=\"#n%u\"><B>%s</B></A>", lead, n, name.c_str());
}

// HTML anchor and RTF footnotes of a type written in full at this place.
static void write_html_anchor(TypeEntry *t)
{
    write_html_anchored_name(t, " ");
}

static void write_rtf_footnotes(TypeEntry *t)
{
    if (!rtf_stream)
        return;
    std::string name = rtf_type_name(t);
    // The "#" footnote gives the topic the identifier that write_rtf_link puts in its hidden \v
    // text, and the "K" footnote adds a search keyword. Both use the bare number, while the "(n)"
    // references add rtf_xref_topic_base and so lead elsewhere.
    checked_fprintf(rtf_stream, "#{\\footnote %u}K{\\footnote %s}", t->definition->xref_number, name.c_str());
    rtf_write_tag_keyword(name.c_str());
    checked_fprintf(rtf_stream, "{\\b %s}", name.c_str());
}

// HTML and RTF links to the place where the type is written in full.
static void write_html_link(TypeEntry *t)
{
    // The type must have its number by now. The tree writers guarantee it: a type on the ancestor
    // path was numbered before its subtree began, and the other link branches are reached only
    // with a nonzero number.
    if (html_calltree_stream)
        checked_fprintf(html_calltree_stream, " <A HREF=\"#n%u\">%s</A>", t->definition->xref_number,
                        stree_html_type_name(t).c_str());
}

static void write_rtf_link(TypeEntry *t)
{
    if (rtf_stream)
        checked_fprintf(rtf_stream, "{\\uldb %s}{\\v %u}", rtf_type_name(t).c_str(), t->definition->xref_number);
}

static const char *access_word(uint32_t access)
{
    // Private wins if both bits are set, and a value with neither bit counts as public.
    if (access & ACCESS_PRIVATE)
        return "private";
    if (access & ACCESS_PROTECTED)
        return "protected";
    return "public";
}

// Access label of a member of a class or interface in HTML / RTF.
static void write_access_html(const char *word)
{
    // A null word means the owner is neither a class nor an interface, so its members carry no
    // access label.
    if (word && html_calltree_stream)
        checked_fprintf(html_calltree_stream, "  <I>&lt;%s&gt;</I>", word);
}

static void write_access_rtf(const char *word)
{
    if (word && rtf_stream)
        checked_fprintf(rtf_stream, "{  <%s>}", word);
}

// "  ...recursive declaration" in every output (with " of (n)" under "-x").
static void write_recursion(TypeEntry *t)
{
    uint32_t n = t->definition->xref_number;
    checked_fprintf(list_stream, "%s", RECURSIVE_DECLARATION);
    if (html_calltree_stream)
        checked_fprintf(html_calltree_stream, "<I>%s", RECURSIVE_DECLARATION);
    if (rtf_stream)
        checked_fprintf(rtf_stream, "{%s}", RECURSIVE_DECLARATION);
    if (option_x()) {
        checked_fprintf(list_stream, " of (%u)", n);
        if (html_calltree_stream)
            checked_fprintf(html_calltree_stream, " of (%u)", n);
        checked_fprintf(rtf_stream, "{ of (%u)}", n);
    }
    if (html_calltree_stream)
        checked_fprintf(html_calltree_stream, "</I>");
}

// Branch glyph of a node: the corner for the last node (which closes the
// level), else the junction.
static void write_branch(bool last)
{
    if (last) {
        checked_fprintf(list_stream, "%s", calltree_chars[4]);
        // The level closes after this node's own indent has been written but before its subtree,
        // so the lines below the last node are indented with the level already closed.
        tree_levels[tree_depth].open = 0;
    } else {
        checked_fprintf(list_stream, "%s", calltree_chars[8]);
    }
    if (html_calltree_stream)
        checked_fprintf(html_calltree_stream, "+");
    if (rtf_stream)
        checked_fprintf(rtf_stream, "{+}");
}

// Indent and branch glyph of a node in every output; returns the column of
// the node in the text output.
static int write_node_start(bool last)
{
    // The indent must come before write_branch, which may close the current level and would
    // otherwise change the indent of this same line.
    int col = write_tree_indent(true);
    if (html_calltree_stream)
        html_write_tree_indent(html_calltree_stream);
    if (rtf_stream)
        rtf_write_tree_indent();
    write_branch(last);
    return col;
}

// The subtree below node t, one level deeper, with t on the ancestor path
// while it is written. column: where the new level's line stands.
static void write_subtree(TypeEntry *t, int32_t column, bool last, void (*write_tree)(TypeEntry *))
{
    // The type goes on the path before its children are written, so that a child of the same type
    // is recognised as recursion. Push and pop are paired here, which leaves the path unchanged
    // for the next sibling.
    dlist_append(t, &ancestor_path_head, &ancestor_path_tail);
    ++tree_depth;
    tree_levels[tree_depth] = TreeLevel{column, 1};
    write_tree(t);
    ancestor_path_drop_tail();
    // When siblings follow, the separating indent is written with the child level closed but
    // tree_depth still pointing at it. Decrementing earlier would indent that line for the parent
    // level instead.
    tree_levels[tree_depth].open = 0;
    if (!last)
        write_tree_indent(false);
    --tree_depth;
}

static bool beyond_depth_limit()
{
    // With a limit of 3, a node at depth 2 passes (3 > 3 is false) and one at depth 3 is beyond.
    // The second test holds whatever limit the user sets: it keeps the index write_subtree uses
    // below TREE_LEVEL_CAP.
    return static_cast<uint32_t>(tree_depth) + 1 > nesting_depth_limit || tree_depth + 1 >= TREE_LEVEL_CAP;
}

static bool at_level_cap()
{
    return tree_depth + 1 >= TREE_LEVEL_CAP;
}

// ---- member tree ----

void stree_write_member_tree(TypeEntry *owner)
{
    poll_gui_events();
    TypeDefinition *d = owner->definition;
    size_t width = 0;
    // A first pass finds the longest member name, so that the second can align the type names. A
    // null name counts as empty in both passes, which have to agree.
    for (TypeMember *m = d->members; m; m = m->next)
        width = std::max(width, strlen(m->name ? m->name : ""));
    const bool class_owner = d->kind & (TYPE_CLASS | TYPE_INTERFACE);

    for (TypeMember *m = d->members; m; m = m->next) {
        TypeEntry *t = m->member_type;
        TypeDefinition *dt = t->definition;
        const char *member_name = m->name ? m->name : "";
        const bool last = !m->next;

        int col = write_node_start(last);

        // The leader fills each name up to the longest plus two: with width 8, a name of 3
        // characters gets 7 and one of 8 gets 2. The first pass guarantees width is not below the
        // length, so the unsigned subtraction cannot wrap.
        size_t pad = width - strlen(member_name) + 2;
        // The name and its leader in one write: this is the bulk of the list.
        std::string text = " ";
        text += member_name;
        text += ' ';
        for (size_t i = 0; i < pad; ++i)
            text += calltree_chars[0];
        text += ' ';
        text += t->name ? t->name : "(null)";
        checked_fputs(text.c_str(), list_stream);
        if (html_calltree_stream) {
            checked_fprintf(html_calltree_stream, " %s ", html_escape(member_name).c_str());
            for (size_t i = 0; i < pad; ++i)
                checked_fprintf(html_calltree_stream, "-");
        }
        if (rtf_stream) {
            checked_fprintf(rtf_stream, "{ %s }{", rtf_escape(member_name).c_str());
            for (size_t i = 0; i < pad; ++i)
                checked_fprintf(rtf_stream, "-");
            checked_fprintf(rtf_stream, " }");
        }

        const char *access = class_owner ? access_word(m->access) : nullptr;
        if (access)
            checked_fprintf(list_stream, "  <%s>", access);

        const bool on_path = on_ancestor_path(t);
        // A plain type gets its name and access but no number, place or subtree. Either there is
        // nothing to open and no body to refer to, or it has members but its subtree would need a
        // level at the cap. This is tested before recursion, so at the cap even a type on the path
        // is written plain.
        const bool plain = ((!dt->members || beyond_depth_limit()) &&
                            (!(dt->kind & TYPE_HAS_BODY) || (dt->kind & TYPE_BASIC))) ||
                           (dt->members && at_level_cap());
        // Without "-x", a type is opened at each place unless it is its own ancestor. With "-x",
        // it is opened only while it has no number, or again under option_norel when not on the
        // path. The last clause needs no path test, because types on the path are already
        // numbered.
        const bool expand = (!on_path && (!option_x() || (option_norel() && dt->xref_number))) ||
                            (option_x() && !dt->xref_number);
        if (plain) {
            write_html_anchor(t);
            write_access_html(access);
            write_rtf_footnotes(t);
            write_access_rtf(access);
        } else if (expand) {
            // The text call comes first because it assigns the number that the anchor, the
            // footnote and the other two calls use.
            stree_write_type_refs(t, OUT_TEXT);
            if (html_calltree_stream) {
                write_html_anchor(t);
                write_access_html(access);
                stree_write_type_refs(t, OUT_HTML);
            }
            if (rtf_stream) {
                write_rtf_footnotes(t);
                write_access_rtf(access);
                stree_write_type_refs(t, OUT_RTF);
            }
            // A type with a body but no members still gets its number and place, just no subtree.
            // The child column uses width instead of this name's length: name, leader and blanks
            // before the type name take width + 5 characters on each line, so subtrees of all
            // siblings start in the same column.
            if (dt->members)
                write_subtree(t, static_cast<int32_t>(col + 7 + width), last, stree_write_member_tree);
        } else if (on_path) {
            write_html_link(t);
            write_access_html(access);
            write_rtf_link(t);
            write_access_rtf(access);
            write_entry_position_all(t);
            write_recursion(t);
        } else {
            write_html_link(t);
            write_access_html(access);
            write_rtf_link(t);
            write_access_rtf(access);
            write_entry_position_all(t);
            // Reached only under "-x" for a type numbered earlier and not on the path. A second
            // member of type 12 ends in "...relations shown at (12)" instead of repeating its
            // members.
            checked_fprintf(list_stream, RELATIONS_SHOWN_AT, dt->xref_number);
        }
    }
}

// ---- user tree ("-R") ----

void stree_write_user_tree(TypeEntry *owner)
{
    poll_gui_events();
    TypeDefinition *d = owner->definition;
    for (TypeUserNode *u = d->users; u; u = u->next) {
        TypeEntry *t = u->user;
        TypeDefinition *dt = t->definition;
        const bool last = !u->next;

        int col = write_node_start(last);
        checked_fprintf(list_stream, " %s", t->name);

        const bool on_path = on_ancestor_path(t);
        if (!on_path && (!option_x() || !dt->xref_number || (option_norel() && dt->xref_number))) {
            stree_write_type_refs(t, OUT_TEXT);
            if (html_calltree_stream) {
                write_html_anchor(t);
                stree_write_type_refs(t, OUT_HTML);
            }
            if (rtf_stream) {
                write_rtf_footnotes(t);
                stree_write_type_refs(t, OUT_RTF);
            }
            // The depth check stands here because this tree has no plain case to catch deep nodes:
            // beyond the limit a type keeps its number and place but its users are left out.
            if (dt->users && !beyond_depth_limit())
                write_subtree(t, col + 4, last, stree_write_user_tree);
        } else if (on_path) {
            write_html_link(t);
            write_rtf_link(t);
            write_entry_position_all(t);
            write_recursion(t);
        } else if (dt->users && option_x()) {
            write_html_link(t);
            write_rtf_link(t);
            write_entry_position_all(t);
            checked_fprintf(list_stream, RELATIONS_SHOWN_AT, dt->xref_number);
        } else {
            write_html_link(t);
            write_rtf_link(t);
        }
    }
}

// ---- one root ----

void stree_write_hierarchy(TypeEntry *root)
{
    poll_gui_events();
    const bool reverse = option_word_a & OPT_REVERSE;
    // Title and page heads are written once, at the first root, and before the leaf test below, so
    // they appear even if that root is then skipped.
    if (!hierarchy_title_written) {
        list_write_boxed_title(list_stream,
                               reverse ? "DATA STRUCTURE CALLED-BY HIERARCHY (option -R)"
                                       : "DATA STRUCTURE CALLTREE HIERARCHY",
                               -1, 1, 2);
        checked_fprintf(list_stream, "[related options: -m -a -f -i -V -l -S -Q -D -d -F]\n\n");
        hierarchy_title_written = 1;
        msg_printf("writing data structure %s\n",
                   reverse ? "called-by hierarchy (option -R)" : "calltree hierarchy");
        if (html_calltree_stream)
            html_begin_calltree_page();
        if (rtf_stream) {
            rtf_write_doc_header();
            rtf_begin_calltree_topic();
        }
    }

    TypeDefinition *d = root->definition;
    // A root is a leaf when it has nothing to show: no members in the
    // calltree, no users in the called-by tree (so "-R" shows the users of a
    // basic type, which has no members).
    const bool leaf = reverse ? !d->users : !d->members;
    // A leaf is dropped without a line unless an option asks for it or its kind has a bit of the
    // mask. Roots with something to show never reach these tests.
    if (leaf && !(((option_word_a & OPT_ALL_TYPES) && d->used) || (option_word_a & OPT_SEARCH_TYPES) ||
                  (d->kind & 0xFA)))
        return;

    checked_fprintf(list_stream, "%s", root->name);
    // Under "-x", a root already opened inside an earlier tree is not repeated: if it got number 7
    // there, it shrinks to a link and "...relations shown at (7)".
    if (!option_x() || !d->xref_number || option_norel()) {
        stree_write_type_refs(root, OUT_TEXT);
        if (html_calltree_stream) {
            write_html_anchored_name(root, "");
            stree_write_type_refs(root, OUT_HTML);
        }
        if (rtf_stream) {
            write_rtf_footnotes(root);
            stree_write_type_refs(root, OUT_RTF);
        }
        if (!leaf && !(option_word_a & OPT_SHORT_FORM) && (!reverse || d->users)) {
            // The path starts with the root itself, so a member of the root's own type is reported
            // as recursive. Depth and level 0 must be set before the tree writers run, because
            // their first line already reads them.
            ancestor_path_clear();
            dlist_append(root, &ancestor_path_head, &ancestor_path_tail);
            tree_levels[0] = TreeLevel{1, 1};
            tree_depth = 0;
            if (reverse)
                stree_write_user_tree(root);
            else
                stree_write_member_tree(root);
            ancestor_path_clear();
        }
    } else {
        if (html_calltree_stream)
            checked_fprintf(html_calltree_stream, "<A HREF=\"#n%u\">%s</A>", d->xref_number,
                            stree_html_type_name(root).c_str());
        if (rtf_stream)
            checked_fprintf(rtf_stream, "{\\uldb %s}{\\v %u}", rtf_type_name(root).c_str(), d->xref_number);
        write_entry_position_all(root);
        checked_fprintf(list_stream, RELATIONS_SHOWN_AT, d->xref_number);
    }
    checked_fprintf(list_stream, "\n\n");
    if (html_calltree_stream)
        checked_fprintf(html_calltree_stream, "\n\n");
    if (rtf_stream)
        checked_fprintf(rtf_stream, "{\n\\par}{\n\\par}");
}

// ---- nesting levels ----

// The level of one definition, and of the unmarked definitions below it that
// still have level 0. The walk keeps its own stack, so a long chain of
// nested types cannot exhaust the program's stack. The counted word marks the
// definitions on the current path.
static void compute_nesting_level(TypeEntry *entry)
{
    struct Frame {
        TypeDefinition *definition;
        TypeMember *member;   // next member to look at
        // Highest level among the members handled so far. It stays 0 until the first one is
        // finished.
        uint32_t deepest;
    };
    std::vector<Frame> path;
    auto enter = [&path](TypeDefinition *d) {
        poll_gui_events();
        d->counted = 1;
        path.push_back(Frame{d, d->members, 0});
    };
    enter(entry->definition);
    while (!path.empty()) {
        Frame &top = path.back();
        TypeMember *m = top.member;
        if (!m) {
            TypeDefinition *d = top.definition;
            // One more than the deepest member, or 1 without members. If A holds B and B holds an
            // int, the levels are int 1, B 2 and A 3.
            d->nesting_level = d->members ? top.deepest + 1 : 1;
            d->counted = 0;
            uint32_t level = d->nesting_level;
            path.pop_back();
            if (!path.empty())
                path.back().deepest = std::max(path.back().deepest, level);
            continue;
        }
        // The frame is advanced before its member is entered, so the walk resumes at the next
        // member once the nested definition is done.
        top.member = m->next;
        if (m->next && m->next->member_type == m->member_type)
            continue;   // a run of members of one type counts once
        TypeDefinition *dm = m->member_type->definition;
        // The member leads back to a definition on the current path, so it is not entered again
        // and the walk ends. An unknown level is taken as 2 for now and overwritten when that
        // definition finishes: a struct whose only member is of its own type takes 2 as deepest
        // and ends at 3.
        if (dm->counted) {
            if (dm->nesting_level == 0)
                dm->nesting_level = 2;
        } else if (dm->nesting_level == 0) {
            // enter may reallocate the vector and so invalidate top, which is why the loop must
            // continue at once without touching top again.
            enter(dm);   // its level joins top.deepest when it is done
            continue;
        }
        top.deepest = std::max(top.deepest, dm->nesting_level);
    }
}

void stree_compute_nesting_levels(TypeEntry **array)
{
    // The walk reads a nonzero counted word as "on the current path", so marks left over from
    // other work have to be gone before it starts.
    stree_clear_marks();
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        TypeDefinition *d = array[i]->definition;
        // Level 0 means "not computed yet". Definitions without members are settled here and are
        // never walked.
        d->nesting_level = d->members ? 0 : 1;
    }
    // Definitions nobody uses go first, so walks start at the top of each nesting chain. The
    // second loop picks up what they did not reach, such as A and B that contain each other. There
    // the array order matters: starting at A gives B 3 and A 4, starting at B gives the reverse.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        TypeDefinition *d = array[i]->definition;
        if (!d->users && d->nesting_level == 0)
            compute_nesting_level(array[i]);
    }
    for (uint32_t i = 0; i < type_entry_count; ++i)
        if (array[i]->definition->nesting_level == 0)
            compute_nesting_level(array[i]);
}

// ---- legend ----

void write_list_legend()
{
    static const char *const lines[] = {
        "EXAMPLE: struct _test  (9999) <BSUCIE> [<TEST.C, 90>] <TEST.C, 60>",
        "- struct _test: type specifier",
        "- (9999)      : data type cross reference number",
        "- <BSUCIE>    : data type: B=basic type, S=struct, U=union, C=class,",
        "                           I=interface, E=enum",
        "- <TEST.C, 90>: filename, line number of type definition",
        "- <TEST.C, 60>: filename, line number of basic type definition",
    };
    list_write_border(list_stream, true, 0, 1);
    for (const char *line : lines)
        list_write_framed_text(list_stream, line, 3, true);
    list_write_border(list_stream, false, 0, 2);
}
