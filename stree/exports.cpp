// Graph and model exports: four Rational Rose petal files and one file each
// for VCG, GML, Graphviz DOT and daVinci, all built from the sorted type
// entries and the uses and inheritance relations of the type model.
#include "stree/exports.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/strlist.h"
#include "core/utils.h"
#include "stree/model.h"
#include "stree/reports.h"

namespace {

// GML strings cannot hold a quote: it becomes "&quot;"; a backslash is doubled.
std::string gml_escaped(const char *text)
{
    std::string out;
    // A null text counts as empty, so the result is then an empty string. As an example, a"b\c
    // comes out as a&quot;b\\c.
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '"')
            out += "&quot;";
        else if (*p == '\\')
            out += "\\\\";
        else
            out += *p;
    }
    return out;
}

// Gives an empty string when the definition has no file or the file has no name, so the label
// writers can print the result unchecked. The definition itself must not be null.
const char *definition_file_name(const TypeDefinition *d)
{
    return d->file && d->file->name ? d->file->name : "";
}

// Members without a name yield an empty string, which leaves just the type name and a blank on
// their label line.
const char *member_name(const TypeMember *m)
{
    return m->name ? m->name : "";
}

// Both the type link and its name may be null; either case yields an empty string.
const char *member_type_name(const TypeMember *m)
{
    return m->member_type && m->member_type->name ? m->member_type->name : "";
}

// Reads the definition without a null test. graph_export_numbering does the same for each array
// entry, so an entry without a definition must not reach these writers.
bool has_members_or_users(const TypeEntry *e)
{
    return e->definition->members || e->definition->users;
}

// Neither a qualifier word nor a pointer or pseudo name.
bool passes_name_words(const char *name)
{
    return !stree_is_qualifier_name(name) && !stree_is_pointer_or_pseudo_name(name);
}

// A graph node name: also not the placeholder of a damaged declaration.
bool qualifies(const char *name)
{
    // The null test has to come first, because the comparisons below read the name.
    if (!name)
        return false;
    // placeholder_name may itself be null; then no name is treated as the placeholder.
    if (placeholder_name && strcmp(name, placeholder_name) == 0)
        return false;
    return passes_name_words(name);
}

// The compared lengths include the blank after the keyword: "class Foo" passes, "classic" does
// not. Unions and enums fail too, which keeps them out of the inheritance files.
bool has_class_keyword(const char *name)
{
    return strncmp(name, "class ", 6) == 0 || strncmp(name, "struct ", 7) == 0 ||
           strncmp(name, "interface ", 10) == 0;
}

// Progress message, sorting and numbering, then the open; null (after the
// message) when the file cannot be opened.
FILE *open_numbered(TypeEntry **array, const char *name)
{
    // Numbering comes before the open, so the array is sorted and its ids are replaced even if the
    // file then cannot be opened.
    graph_export_numbering(array);
    return output_open_reported(name, "w", "error opening %s: %s\n");
}

// progress is a format string with one %s for the file name. The two inheritance writers print
// their message themselves, because prepare_inheritance has to run between the message and the
// numbering.
FILE *open_export(TypeEntry **array, const char *progress, const char *name)
{
    msg_printf(progress, name);
    return open_numbered(array, name);
}

// ---------------------------------------------------------------- petal files

void petal_first_line(FILE *stream)
{
    checked_fprintf(stream, "(object Petal version %s)\n", "35");
    checked_fputs("\n", stream);
}

// Ends inside the open diagram_item_list and without a line end. Each view therefore starts with
// its own newline, and the writer must close both the list and the diagram object.
void petal_diagram_head(FILE *stream)
{
    checked_fputs("        zoom            100\n", stream);
    checked_fputs("        max_height      28350\n", stream);
    checked_fputs("        max_width       21600\n", stream);
    checked_fputs("        origin_x        0\n", stream);
    checked_fputs("        origin_y        0\n", stream);
    checked_fputs("        items           (list diagram_item_list", stream);
}

// Leaves the ItemLabel object open so that the caller can add the fields that differ between view
// kinds; petal_label_end must follow to close it.
void petal_label_start(FILE *stream)
{
    checked_fputs("                location        (200, 200)\n", stream);
    checked_fputs("                label           (object ItemLabel\n", stream);
    checked_fputs("                    location    (200, 200)\n", stream);
}

// Writes the label text and the parenthesis that closes the ItemLabel, but not the one of the
// surrounding view.
void petal_label_end(FILE *stream, const TypeEntry *e)
{
    checked_fprintf(stream, "                    label       \"%s\")\n", str_escape_quotes(e->name).c_str());
}

// The number after @ is the entry id that the view of the same entry was written with, not the
// definition id.
void petal_client(FILE *stream, uint32_t id)
{
    checked_fprintf(stream, "\n                client          @%u", id);
}

// The closing parenthesis ends the whole view object, so this must be the last field. A view with
// a field after the supplier has to write that line itself.
void petal_supplier(FILE *stream, uint32_t id)
{
    checked_fprintf(stream, "\n                supplier        @%u)", id);
}

// The related entries of a node, once per distinct name.
typedef std::vector<TypeEntry *> Related;

// Keeps the order of first appearance: members of types A, B, A give A, B. The test is by name, so
// of two entries with equal names only the first is returned. An entry that has itself as a member
// type is returned as well.
Related distinct_member_types(const TypeEntry *e)
{
    Related out;
    StringList seen = nullptr;
    for (TypeMember *m = e->definition->members; m; m = m->next) {
        // Entries without a name are dropped here, since both the duplicate test and the output
        // need one.
        if (!m->member_type || !m->member_type->name)
            continue;
        if (strlist_contains(seen, m->member_type->name))
            continue;
        strlist_append_unique(m->member_type->name, &seen);
        out.push_back(m->member_type);
    }
    // Only the helper list is released; the returned pointers still belong to the model.
    strlist_free(&seen);
    return out;
}

// Repeats the status and name tests of is_class_node, so a relation does not lead to an entry
// which that test rejects for its spelling or its link status.
bool listed_base(const TypeEntry *b)
{
    return b && b->name && !(b->status & STATUS_LINKED) && passes_name_words(b->name) &&
           has_class_keyword(b->name);
}

Related distinct_bases(const TypeEntry *e)
{
    Related out;
    StringList seen = nullptr;
    for (BaseClassNode *n = e->definition->bases; n; n = n->next) {
        // listed_base must be evaluated first: it rejects null entries and null names before the
        // name is looked up in the list.
        if (!listed_base(n->base) || strlist_contains(seen, n->base->name))
            continue;
        strlist_append_unique(n->base->name, &seen);
        out.push_back(n->base);
    }
    strlist_free(&seen);
    return out;
}

// Reads the derived lists, which prepare_inheritance fills; without that call the result would
// depend on whatever the lists held before.
Related distinct_derived(const TypeEntry *e)
{
    Related out;
    StringList seen = nullptr;
    for (DerivedClassNode *n = e->definition->derived; n; n = n->next) {
        // Only the derived classes that are states themselves: a transition
        // to any other spelling would point at no state of the file.
        if (!listed_base(n->entry) || strlist_contains(seen, n->entry->name))
            continue;
        strlist_append_unique(n->entry->name, &seen);
        out.push_back(n->entry);
    }
    strlist_free(&seen);
    return out;
}

// Gives the uses condition the signature that petal_class_views and petal_state_machine take as
// their node test.
bool is_uses_node(const TypeEntry *e)
{
    return has_members_or_users(e);
}

// A class with neither bases nor derived classes is left out, so the inheritance files show only
// types that take part in a relation.
bool is_class_node(const TypeEntry *e)
{
    const TypeDefinition *d = e->definition;
    return (d->derived || d->bases) && !(e->status & STATUS_LINKED) && e->name &&
           passes_name_words(e->name) && has_class_keyword(e->name);
}

// The inheritance files see fresh derived lists and depths.
void prepare_inheritance(TypeEntry **array)
{
    // The derived lists are the input of is_class_node and distinct_derived, so this has to happen
    // before the first entry is tested.
    stree_fill_derived_lists(array, type_entry_count);
    stree_compute_inheritance_depth(array);
    stree_clear_marks();
}

// Class views of a class diagram (uses or inheritance).
void petal_class_views(FILE *stream, TypeEntry **array, bool (*node)(const TypeEntry *),
                       const char *max_width)
{
    // The node test must be the one used for the Class objects and the relation views; with
    // another test, relation views could name an @ number that no class view carries.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!node(e))
            continue;
        checked_fprintf(stream, "\n            (object ClassView \"Class\" \"%s\" @%u\n",
                        str_escape_quotes(e->name).c_str(), e->id);
        petal_label_start(stream);
        checked_fputs("                    nlines      1\n", stream);
        // Passed as text and printed unchanged: "480" for the uses diagram, "240" for the
        // inheritance diagram.
        checked_fprintf(stream, "                    max_width   %s\n", max_width);
        checked_fputs("                    justify     0\n", stream);
        petal_label_end(stream, e);
        checked_fputs("                annotation      8)", stream);
    }
}

// A whole state machine file: the states with their transitions to the
// related entries, the state views, then one transition view per relation.
void petal_state_machine(FILE *stream, TypeEntry **array, bool (*node)(const TypeEntry *),
                         Related (*related)(const TypeEntry *),
                         bool (*back)(TypeEntry *, TypeEntry *))
{
    // The model part refers to states by name and the diagram part by entry id, so both passes
    // need the same node test and the ids must already be assigned. related runs twice per node
    // and has to give the same list both times, or transitions and their views would differ.
    petal_first_line(stream);
    checked_fputs("(object Class \"CallGraph\"\n", stream);
    checked_fputs("    statemachine        (object State_Machine\n", stream);
    checked_fputs("        states          (list States", stream);
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!node(e))
            continue;
        checked_fprintf(stream, "\n            (object State \"%s\"", str_escape_quotes(e->name).c_str());
        Related targets = related(e);
        // A state without targets gets no transitions field at all instead of an empty list.
        if (!targets.empty()) {
            checked_fputs("\n                transitions     (list transition_list", stream);
            for (TypeEntry *t : targets) {
                checked_fputs("\n                    (object State_Transition\n", stream);
                checked_fprintf(stream, "                        supplier        \"%s\")",
                                str_escape_quotes(t->name).c_str());
            }
            checked_fputs(")", stream);
        }
        // The parenthesis ends the State object, whether or not transitions were written.
        checked_fputs("\n                type            \"Normal\")", stream);
    }
    // Closes the States list and the State_Machine; the outer Class object stays open for the
    // diagram that follows.
    checked_fputs("))\n", stream);
    checked_fputs("    statediagram        (object State_Diagram \"\"\n", stream);
    checked_fputs("        title           \"\"\n", stream);
    petal_diagram_head(stream);
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!node(e))
            continue;
        checked_fprintf(stream, "\n            (object StateView \"%s\" @%u\n", str_escape_quotes(e->name).c_str(), e->id);
        petal_label_start(stream);
        checked_fputs("                    anchor_loc  1\n", stream);
        checked_fputs("                    nlines      1\n", stream);
        checked_fputs("                    max_width   480\n", stream);
        checked_fputs("                    justify     0\n", stream);
        petal_label_end(stream, e);
        checked_fputs("                size            240)", stream);
    }
    // A pass of its own, so that all state views stand in the item list before the first
    // transition view.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!node(e))
            continue;
        for (TypeEntry *t : related(e)) {
            // Compares entries, not names. A type that refers to itself needs the self-transition
            // view, which has a location of its own and no x_offset.
            if (t == e) {
                checked_fputs("\n            (object SelfTransView \"\"", stream);
                checked_fputs("\n                location        (200, 20)", stream);
                petal_client(stream, e->id);
                petal_supplier(stream, e->id);
            } else {
                checked_fputs("\n            (object TransView \"\"", stream);
                petal_client(stream, e->id);
                // Written out instead of calling petal_supplier, whose parenthesis would close the
                // view before x_offset.
                checked_fprintf(stream, "\n                supplier        @%u", t->id);
                // TRUE when the relation also runs the other way. In the uses file, if A has a
                // member of type B and B one of type A, both are users of each other and both
                // views get TRUE.
                checked_fprintf(stream, "\n                x_offset        %s)", back(e, t) ? "TRUE" : "FALSE");
            }
        }
    }
    // Closes the item list, the State_Diagram and the Class object opened at the top.
    checked_fputs(")))\n", stream);
}

// ---------------------------------------------------------------- graph files

// Entries of the uses graphs: with members or users and a qualifying name.
bool is_graph_node(const TypeEntry *e)
{
    return has_members_or_users(e) && qualifies(e->name);
}

// Member types of a node with qualifying names, once per name.
Related graph_targets(const TypeEntry *e)
{
    Related out;
    // Filtering after the duplicate removal loses nothing, because both tests look only at the
    // name.
    for (TypeEntry *t : distinct_member_types(e))
        if (qualifies(t->name))
            out.push_back(t);
    return out;
}

// The node pass of GML and DOT: every graph node once per definition.
void write_graph_nodes(FILE *stream, TypeEntry **array, void (*write_node)(TypeEntry *, FILE *))
{
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        // Several entries can share one definition. The first qualifying one in sort order gives
        // the node its label, and the mark makes the later ones skip. The caller must have cleared
        // the marks beforehand.
        if (!is_graph_node(e) || e->definition->counted)
            continue;
        write_node(e, stream);
        e->definition->counted = 1;
    }
}

// The edge pass of GML and DOT: the marks are cleared first and mark the
// definitions whose edges are written.
void write_graph_edges(FILE *stream, TypeEntry **array, void (*write_edge)(FILE *, uint32_t, uint32_t))
{
    stree_clear_marks();
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!is_graph_node(e) || e->definition->counted)
            continue;
        // Only the source is marked. Targets stay unmarked, so their own edges are still written
        // when their turn comes.
        e->definition->counted = 1;
        for (TypeEntry *t : graph_targets(e))
            write_edge(stream, e->definition->id, t->definition->id);
    }
}

// Both numbers are definition ids, matching the ids that gml_write_node prints. The coordinates
// are the same for each edge and carry no layout.
void gml_write_edge(FILE *stream, uint32_t source, uint32_t target)
{
    checked_fprintf(stream, "edge [\nsource %u\ntarget %u\n", source, target);
    checked_fputs("graphics [\nx 100.000\ny 100.000\nw 0.00000\nh 0.00000\ntype \"line\"\nfill \"#000000\"\narrow \"last\"\n",
                  stream);
    // The last four brackets close the second point, Line, graphics and the edge itself.
    checked_fputs("Line [\npoint [\nx 100.000\ny 100.0000\n]\npoint [\nx 100.000\ny 100.0000\n]\n]\n]\n]\n", stream);
}

// The n prefix must match dot_write_node; otherwise DOT would silently create new, unlabelled
// nodes for the edges.
void dot_write_edge(FILE *stream, uint32_t source, uint32_t target)
{
    // The -- operator belongs to the undirected "graph" that stree_write_dot opens; DOT accepts ->
    // only in a "digraph".
    checked_fprintf(stream, "n%u -- n%u;\n", source, target);
}

// Is this the first node written to the daVinci file?
bool davinci_first_node = true;

} // namespace

// ---------------------------------------------------------------- helpers

void exports_reset_state()
{
    // Without this, a second daVinci file in the same process would start with a comma.
    davinci_first_node = true;
}

// Sorts the caller's array in place and replaces all ids. Entry ids run from 1 to
// type_entry_count, while definition ids count distinct definitions in order of first appearance.
// If the first and third of three entries share a definition, the entry ids are 1, 2, 3 and the
// definition ids 1, 2, 1.
void graph_export_numbering(TypeEntry **array)
{
    stree_sort_types(array, stree_compare_name_file_line);
    // Clearing needs a full pass of its own: 0 means "not numbered yet" below, and a number left
    // from an earlier export would make a definition keep its old id.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        array[i]->id = 0;
        array[i]->definition->id = 0;
    }
    uint32_t entry_id = 0, definition_id = 0;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        array[i]->id = ++entry_id;
        // A definition already numbered through an earlier entry keeps that number, which is what
        // lets entries share one graph node.
        if (array[i]->definition->id == 0)
            array[i]->definition->id = ++definition_id;
    }
}

// Compares pointers, so another entry with the same name does not count. petal_state_machine calls
// it to find uses that run both ways.
bool stree_has_user(TypeEntry *entry, TypeEntry *other)
{
    for (TypeUserNode *u = entry->definition->users; u; u = u->next)
        if (u->user == other)
            return true;
    return false;
}

// Looks only at direct bases. For the inheritance state machine it is the reverse test: the target
// is already derived from the entry, so a hit means that each is also a base of the other.
bool stree_has_base(TypeEntry *entry, TypeEntry *other)
{
    for (BaseClassNode *b = entry->definition->bases; b; b = b->next)
        if (b->base == other)
            return true;
    return false;
}

// The title is the definition id, which the edge lines in stree_write_vcg use as source and target
// name.
void vcg_write_node(TypeEntry *entry, FILE *stream)
{
    const TypeDefinition *d = entry->definition;
    checked_fprintf(stream, "node: { title: \"%u\" label: \"", d->id);
    checked_fputs(str_escape_quotes(entry->name).c_str(), stream);
    if (option_word_c & OPT_VCG_PLUS)
        checked_fprintf(stream, "\\n\\f01<%s,%u>\\f10", str_escape_quotes(definition_file_name(d)).c_str(), d->line);
    // Tested separately from the option above, so a label can carry the location, the members,
    // both or neither.
    if (option_word_c & OPT_VCG_STAR)
        for (TypeMember *m = d->members; m; m = m->next)
            checked_fprintf(stream, "\\n%s %s", str_escape_quotes(member_type_name(m)).c_str(),
                            str_escape_quotes(member_name(m)).c_str());
    checked_fputs("\" }\n", stream);
}

// Uses gml_escaped instead of str_escape_quotes, as GML has no backslash escape for a quote inside
// a string.
void gml_write_node(TypeEntry *entry, FILE *stream)
{
    const TypeDefinition *d = entry->definition;
    checked_fprintf(stream, "node [\nid %u\nlabel \"", d->id);
    checked_fputs(gml_escaped(entry->name).c_str(), stream);
    // The label is broken by a real newline in the file, where the other three formats write a
    // backslash and an n.
    if (option_word_c & OPT_GML_PLUS)
        checked_fprintf(stream, "\n<%s,%u>", gml_escaped(definition_file_name(d)).c_str(), d->line);
    if (option_word_c & OPT_GML_STAR)
        for (TypeMember *m = d->members; m; m = m->next)
            checked_fprintf(stream, "\\\n%s %s", gml_escaped(member_type_name(m)).c_str(),
                            gml_escaped(member_name(m)).c_str());
    checked_fputs("\"\ngraphics [\nx 100.0000\ny 100.000\nw 50.0000\nh 16.0000\ntype \"rectangle\"\n]\n]\n",
                  stream);
}

// The name n plus definition id is what dot_write_edge refers to; change both together.
void dot_write_node(TypeEntry *entry, FILE *stream)
{
    const TypeDefinition *d = entry->definition;
    checked_fprintf(stream, "n%u [label = \"", d->id);
    checked_fputs(str_escape_quotes(entry->name).c_str(), stream);
    if (option_word_c & OPT_DOT_PLUS)
        checked_fprintf(stream, "\\n<%s,%u>", str_escape_quotes(definition_file_name(d)).c_str(), d->line);
    if (option_word_c & OPT_DOT_STAR)
        for (TypeMember *m = d->members; m; m = m->next)
            checked_fprintf(stream, "\\n%s %s", str_escape_quotes(member_type_name(m)).c_str(),
                            str_escape_quotes(member_name(m)).c_str());
    checked_fputs("\"];\n", stream);
}

// In this format the edges are nested inside their source node, so one call writes the node and
// its outgoing edges, and there is no separate edge pass.
void davinci_write_node(TypeEntry *entry, FILE *stream)
{
    const TypeDefinition *d = entry->definition;
    // The comma goes before each node but the first, because the number of nodes is not known in
    // advance.
    if (!davinci_first_node)
        checked_fputs(",", stream);
    davinci_first_node = false;
    checked_fprintf(stream, "\n  l(\"node %u\", n(\"\", [a(\"COLOR\", \"#00ffff\"), a(\"OBJECT\", ", d->id);
    checked_fprintf(stream, "\"%s", str_escape_quotes(entry->name).c_str());
    if (option_word_c & OPT_DAVINCI_PLUS)
        checked_fprintf(stream, "\\n<%s,%u>", str_escape_quotes(definition_file_name(d)).c_str(), d->line);
    if (option_word_c & OPT_DAVINCI_STAR)
        for (TypeMember *m = d->members; m; m = m->next)
            checked_fprintf(stream, "\\n%s %s", str_escape_quotes(member_type_name(m)).c_str(),
                            str_escape_quotes(member_name(m)).c_str());
    checked_fputs("\")],\n    [", stream);
    bool first = true;
    for (TypeMember *m = d->members; m; m = m->next) {
        if (!m->member_type)
            continue;
        // Duplicates are found by definition id, not by name, so two type names that share a
        // definition give one edge. Member targets 4, 7, 4 produce edges to 4 and 7.
        uint32_t target = m->member_type->definition->id;
        bool earlier = false;
        // Scans only the members before the current one, so the first occurrence is the one that
        // writes the edge.
        for (TypeMember *p = d->members; p != m; p = p->next)
            if (p->member_type && p->member_type->definition->id == target)
                earlier = true;
        if (earlier)
            continue;
        if (!first)
            checked_fputs(",", stream);
        first = false;
        // r(...) is a reference to a node written elsewhere. The targets are not filtered by name
        // here, which is why stree_write_davinci needs its second pass.
        checked_fprintf(stream, "\n      l(\"edge %u->%u\", e(\"\", [], r(\"node %u\")))", d->id, target, target);
    }
    checked_fputs("\n    ]\n  ))", stream);
}

// ---------------------------------------------------------------- petal writers

void stree_write_rose_uses_classes(TypeEntry **array)
{
    FILE *stream = open_export(array, "writing callgraph file %s for Rational Rose CLASS diagram\n", "ZEB.PTL");
    if (!stream)
        return;
    petal_first_line(stream);
    checked_fputs("(object Class_Category \"Program\"\n", stream);
    checked_fputs("    exportControl       \"Public\"\n", stream);
    checked_fputs("    logical_models      (list unit_reference_list", stream);
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!is_uses_node(e))
            continue;
        checked_fprintf(stream, "\n        (object Class \"%s\"", str_escape_quotes(e->name).c_str());
        // Tests the raw member list, so used_nodes may be empty when no member has a named type.
        if (e->definition->members) {
            checked_fputs("\n            used_nodes  (list uses_relationship_list", stream);
            for (TypeEntry *t : distinct_member_types(e)) {
                checked_fputs("\n                (object Uses_Relationship\n", stream);
                checked_fprintf(stream, "                    supplier    \"%s\")", str_escape_quotes(t->name).c_str());
            }
            checked_fputs(")", stream);
        }
        checked_fputs(")", stream);
    }
    // Closes the logical_models list; the Class_Category stays open for the diagram.
    checked_fputs(")\n", stream);
    checked_fputs("    logical_presentations       (list unit_reference_list\n", stream);
    checked_fputs("        (object ClassDiagram \"Main\"\n", stream);
    checked_fputs("        title           \"Main\"\n", stream);
    petal_diagram_head(stream);
    petal_class_views(stream, array, is_uses_node, "480");
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!is_uses_node(e))
            continue;
        // The same call as in the model part above, so each Uses_Relationship gets exactly one
        // UsesView.
        for (TypeEntry *t : distinct_member_types(e)) {
            checked_fputs("\n            (object UsesView \"\"", stream);
            petal_client(stream, e->id);
            petal_supplier(stream, t->id);
        }
    }
    // Closes the item list, the ClassDiagram, the presentation list and the Class_Category.
    checked_fputs("))))\n", stream);
    close_written_file(stream);
}

void stree_write_rose_uses_fsm(TypeEntry **array)
{
    FILE *stream = open_export(array, "writing callgraph file %s for Rational Rose FSM diagram\n", "ZEB_FSM.PTL");
    if (!stream)
        return;
    // Transitions run from the user to the used type, and stree_has_user detects the pairs that
    // use each other.
    petal_state_machine(stream, array, is_uses_node, distinct_member_types, stree_has_user);
    close_written_file(stream);
}

void stree_write_rose_class_diagram(TypeEntry **array)
{
    msg_printf("writing class callgraph file %s for Rational Rose CLASS diagram\n", "ZEBCLASS.PTL");
    // Must precede the loops below, whose is_class_node test reads the derived lists.
    prepare_inheritance(array);
    FILE *stream = open_numbered(array, "ZEBCLASS.PTL");
    if (!stream)
        return;
    petal_first_line(stream);
    checked_fputs("(object Class_Category \"class\"\n", stream);
    checked_fputs("    exportControl       \"public\"\n", stream);
    checked_fputs("    logical_models      (list unit_reference_list", stream);
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!is_class_node(e))
            continue;
        checked_fprintf(stream, "\n            (object Class \"%s\"", str_escape_quotes(e->name).c_str());
        // A root class has no listed bases; it is written without a superclasses field.
        Related bases = distinct_bases(e);
        if (!bases.empty()) {
            checked_fputs("\n                superclasses    (list inheritance_relationship_list", stream);
            for (TypeEntry *b : bases) {
                checked_fputs("\n                    (object Inheritance_Relationship\n", stream);
                checked_fprintf(stream, "                        supplier        \"%s\")", str_escape_quotes(b->name).c_str());
            }
            checked_fputs(")", stream);
        }
        checked_fputs(")", stream);
    }
    checked_fputs(")\n", stream);
    checked_fputs("    logical_presentations       (list unit_reference_list\n", stream);
    checked_fputs("        (object ClassDiagram \"Main\"\n", stream);
    checked_fputs("        title           \"\"\n", stream);
    petal_diagram_head(stream);
    petal_class_views(stream, array, is_class_node, "240");
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!is_class_node(e))
            continue;
        // The client is the derived class and the supplier its base, as in the superclasses lists
        // above.
        for (TypeEntry *b : distinct_bases(e)) {
            checked_fputs("\n            (object InheritView \"\"", stream);
            petal_client(stream, e->id);
            petal_supplier(stream, b->id);
        }
    }
    checked_fputs("))))\n", stream);
    close_written_file(stream);
}

void stree_write_rose_class_fsm(TypeEntry **array)
{
    msg_printf("writing class callgraph file %s for Rational Rose FSM diagram\n", "ZEBCLFSM.PTL");
    prepare_inheritance(array);
    FILE *stream = open_numbered(array, "ZEBCLFSM.PTL");
    if (!stream)
        return;
    // Transitions run from base to derived class, the opposite direction to the class diagram.
    petal_state_machine(stream, array, is_class_node, distinct_derived, stree_has_base);
    close_written_file(stream);
}

// ---------------------------------------------------------------- graph writers

void stree_write_vcg(TypeEntry **array)
{
    FILE *stream = open_export(array, "writing VCG output file %s\n", vcg_name.c_str());
    if (!stream)
        return;
    // Three mark values are used below: 0 for a definition not yet seen, 1 for one already
    // written, 2 for an edge target still waiting for its node.
    stree_clear_marks();
    checked_fputs("graph: {\n", stream);
    checked_fprintf(stream, "title: \"%s Call Graph\"\n", "ZEB");
    checked_fputs("color: aquamarine\n"
                  "orientation: top_to_bottom\n"
                  "layoutalgorithm: minbackward\n"
                  "layout_downfactor: 100\n"
                  "layout_upfactor: 1\n"
                  "layout_nearfactor: 1\n"
                  "straight_phase: yes\n"
                  "priority_phase: yes\n"
                  "cmin: 10\n"
                  "pmin: 10\n"
                  "rmin: 10\n",
                  stream);
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        // Tests for 1 and not for nonzero: a definition marked 2 by an earlier edge still has to
        // be written with its own edges.
        if (!is_graph_node(e) || e->definition->counted == 1)
            continue;
        vcg_write_node(e, stream);
        e->definition->counted = 1;
        for (TypeEntry *t : graph_targets(e)) {
            checked_fprintf(stream, "edge: { sourcename: \"%u\" targetname: \"%u\" }\n", e->definition->id,
                            t->definition->id);
            // Only 0 changes to 2. If A and B use each other, writing A sets B to 2; B's turn then
            // writes B and sets it to 1, while its edge back leaves A at 1, so A is not written
            // twice.
            if (t->definition->counted == 0)
                t->definition->counted = 2;
        }
    }
    // Writes the edge targets that did not get a turn as graph nodes above. They get a node but no
    // edges of their own.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (e->definition->counted != 2)
            continue;
        vcg_write_node(e, stream);
        // Back to 1, so that another entry with the same definition does not write the node again.
        e->definition->counted = 1;
    }
    checked_fputs("}\n", stream);
    close_written_file(stream);
}

void stree_write_gml(TypeEntry **array)
{
    FILE *stream = open_export(array, "writing GML output file %s\n", gml_name.c_str());
    if (!stream)
        return;
    stree_clear_marks();
    checked_fputs("graph [\nid 0\ngraphics [\n]\ndirected 1\n", stream);
    write_graph_nodes(stream, array, gml_write_node);
    // This pass clears the marks again, since the node pass has left its definitions marked.
    write_graph_edges(stream, array, gml_write_edge);
    checked_fputs("]\n", stream);
    close_written_file(stream);
}

void stree_write_dot(TypeEntry **array)
{
    FILE *stream = open_export(array, "writing DOT output file %s\n", dot_name.c_str());
    if (!stream)
        return;
    stree_clear_marks();
    // The keyword "graph" makes it undirected, so the output does not show which type uses which.
    checked_fprintf(stream, "graph %s {\nnode [shape=box, fontname=\"Helvetica\", fontsize=10, height=0.125];\n",
                    "ZEB");
    write_graph_nodes(stream, array, dot_write_node);
    write_graph_edges(stream, array, dot_write_edge);
    checked_fputs("}\n", stream);
    close_written_file(stream);
}

void stree_write_davinci(TypeEntry **array)
{
    FILE *stream = open_export(array, "writing daVinci output file %s\n", davinci_name.c_str());
    if (!stream)
        return;
    stree_clear_marks();
    // Has to come before the first node, or the list would open with a comma.
    exports_reset_state();
    checked_fputs("[", stream);
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!is_graph_node(e) || e->definition->counted)
            continue;
        davinci_write_node(e, stream);
        e->definition->counted = 1;
    }
    // Adds the definitions that have users but were skipped above because of their names. daVinci
    // edges can refer to them, and this gives those references a node.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (e->definition->counted || !e->definition->users)
            continue;
        davinci_write_node(e, stream);
        e->definition->counted = 1;
    }
    checked_fputs("\n]\n", stream);
    close_written_file(stream);
}
