// Call graph exports of the function tree (Rose petal class diagram and
// state machine, VCG, GML, DOT, daVinci) and the order in which the report
// driver writes every export.
#include "ftree/exports.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/stats.h"
#include "core/strlist.h"
#include "core/utils.h"
#include "ftree/model.h"
#include "ftree/reports.h"
#include "ftree/settings.h"

namespace {

// Record marks of the graph writers.
constexpr uint32_t NODE_NONE = 0;
// Marks live in the record's visited field, not in the entry, so entries that share one record
// yield a single node.
constexpr uint32_t NODE_WRITTEN = 1;
// Set by the VCG writer on a callee whose record is still unmarked. It does not stop the main pass
// from writing that node later; only NODE_WRITTEN does.
constexpr uint32_t NODE_NEEDED = 2;

// GML strings cannot hold a quote: it becomes "&quot;", as does the
// ampersand that would start an entity; a backslash is doubled.
std::string gml_escaped(const char *text)
{
    std::string out;
    // A null text is read as an empty string, so callers may pass optional fields unchecked.
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '"')
            out += "&quot;";
        else if (*p == '&')
            out += "&amp;";
        else if (*p == '\\')
            out += "\\\\";
        else
            out += *p;
    }
    return out;
}

// "type name()": a blank between them unless the type is empty or ends in '*'.
std::string node_label(const FunctionEntry *e)
{
    // A missing return type counts as an empty one, and the label is then just the name and
    // parentheses.
    const char *type = e->record->return_type ? e->record->return_type : "";
    size_t len = std::strlen(type);
    std::string label = type;
    // "int" and "main" give "int main()", while "char *" and "dup" give "char *dup()". The length
    // test comes first because an empty type has no last character to look at.
    if (len > 0 && type[len - 1] != '*')
        label += ' ';
    label += e->name;
    label += "()";
    return label;
}

// Yields an empty string, not null, when the record has no file or the file has no name, so the
// result can go straight to the escaping functions. The pointer still belongs to the file's
// record.
const char *file_name_of(const FunctionRecord *r)
{
    return r->file && r->file->name ? r->file->name : "";
}

// An entry takes part in the exports when it calls something, is called, or is marked as defined.
// A name with none of the three is left out.
bool is_member(const FunctionEntry *e)
{
    return e->record->calls || e->record->callers || (e->status & FUNC_DEFINED);
}

// The callees of an entry, each name once, in call order.
std::vector<FunctionEntry *> distinct_callees(const FunctionEntry *e, bool with_placeholder)
{
    std::vector<FunctionEntry *> out;
    StringList used = nullptr;
    for (CallNode *n = e->record->calls; n; n = n->next) {
        // Call nodes without a resolved callee or without a record are dropped here, so callers
        // may use the record of each returned entry without a check.
        if (!n->callee || !n->callee->record)
            continue;
        if (!with_placeholder && ftree_is_placeholder(n->callee))
            continue;
        // Duplicates are judged by name, not by record: two differently named entries that share a
        // record are both returned. The daVinci writer does its own filtering by record instead.
        if (strlist_contains(used, n->callee->name))
            continue;
        strlist_append_unique(n->callee->name, &used);
        out.push_back(n->callee);
    }
    // The name list only serves this one call and is released here; the returned vector points to
    // entries that the model still owns.
    strlist_free(&used);
    return out;
}

// Sorts by name and numbers the entries (entry ids) and records
// (definition ids) in that order.
void number_items(FunctionEntry **items, uint32_t count)
{
    // This reorders the caller's own array, so the order stays changed after the export has
    // finished.
    ftree_sort_items(items, count, ftree_compare_name);
    // All ids are cleared before any is given out, because the loop below takes a zero definition
    // id to mean "not numbered yet". Numbers left by an earlier export would otherwise be kept and
    // mixed with new ones.
    for (uint32_t i = 0; i < count; i++) {
        items[i]->entry_id = 0;
        items[i]->record->definition_id = 0;
    }
    uint32_t entry_id = 0, definition_id = 0;
    for (uint32_t i = 0; i < count; i++) {
        items[i]->entry_id = ++entry_id;
        // Entries that share a record share its definition id. If A, B and C are sorted in that
        // order and A and C have the same record, the entry ids are 1, 2, 3 and the definition ids
        // 1, 2, 1.
        if (items[i]->record->definition_id == 0)
            items[i]->record->definition_id = ++definition_id;
    }
}

// Message, numbering, marks cleared (graph files), open; null after the
// error message when the file cannot be opened.
FILE *open_export(FunctionEntry **items, uint32_t count, const char *progress, const char *name, bool graph)
{
    // The progress text is used as a format and must hold exactly one %s, for the file name.
    msg_printf(progress, name);
    // Numbering happens before the file is opened, so the array is sorted and renumbered even when
    // opening fails.
    number_items(items, count);
    // The petal writers pass false because they go by entry and never look at the visited marks.
    if (graph)
        ftree_clear_visited();
    return output_open_reported(name, "w", "error opening %s: %s\n");
}

// ---------------------------------------------------------------- petal files

void petal_first_line(FILE *stream)
{
    checked_fprintf(stream, "(object Petal version %s)\n", "35");
    checked_fputs("\n", stream);
}

// Leaves the item list open and without a line end: each view written after it starts with its own
// line break, and the caller closes the parentheses at the end of the file.
void petal_diagram_head(FILE *stream)
{
    checked_fputs("        zoom            100\n"
                  "        max_height      28350\n"
                  "        max_width       21600\n"
                  "        origin_x        0\n"
                  "        origin_y        0\n"
                  "        items           (list diagram_item_list",
                  stream);
}

// ---------------------------------------------------------------- graph files

void gml_write_edge(FILE *stream, uint32_t source, uint32_t target)
{
    // Source and target are definition ids and have to match the id that ftree_write_gml_node
    // prints. The three brackets after the second point close Line, graphics and edge.
    checked_fprintf(stream, "edge [\nsource %u\ntarget %u\n", source, target);
    checked_fputs("graphics [\nx 100.000\ny 100.000\nw 0.00000\nh 0.00000\ntype \"line\"\nfill \"#000000\"\narrow \"last\"\n",
                  stream);
    checked_fputs("Line [\npoint [\nx 100.000\ny 100.0000\n]\npoint [\nx 100.000\ny 100.0000\n]\n]\n]\n]\n", stream);
}

// The "--" operator belongs to the undirected "graph" keyword that ftree_write_dot prints; DOT
// accepts "->" only in a "digraph", so the two have to change together. The "n" prefix must match
// the one in ftree_write_dot_node.
void dot_write_edge(FILE *stream, uint32_t source, uint32_t target)
{
    checked_fprintf(stream, "n%u -- n%u;\n", source, target);
}

// The placeholder is kept out of the VCG, GML and DOT files, both here as a node and in
// distinct_callees as an edge target, so no edge refers to it.
bool graph_member(const FunctionEntry *e)
{
    return is_member(e) && !ftree_is_placeholder(e);
}

// Node pass and edge pass of GML and DOT.
void write_nodes_and_edges(FILE *stream, FunctionEntry **items, uint32_t count,
                           void (*write_node)(FunctionEntry *, FILE *),
                           void (*write_edge)(FILE *, uint32_t, uint32_t))
{
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        // A written mark here means that another entry with the same record came earlier in the
        // name order; that entry's label stands for both.
        if (!graph_member(e) || e->record->visited == NODE_WRITTEN)
            continue;
        write_node(e, stream);
        e->record->visited = NODE_WRITTEN;
    }
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (e->record->visited != NODE_NEEDED)
            continue;
        write_node(e, stream);
        e->record->visited = NODE_WRITTEN;
    }
    // The edge pass reuses the same field with a new meaning, "edges of this record are done", so
    // the marks of the node pass must be gone first. Without this no edge would be written.
    ftree_clear_visited();
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        // The call list hangs on the record, so a second entry with the same record would repeat
        // the same edges.
        if (!graph_member(e) || e->record->visited)
            continue;
        e->record->visited = 1;
        for (FunctionEntry *c : distinct_callees(e, false))
            write_edge(stream, e->record->definition_id, c->record->definition_id);
    }
}

// Is the next daVinci node term the first of its file?
bool davinci_first_node = true;

}  // namespace

// True when the supplier is found among the client's callers, that is, when the supplier also
// calls the client. Entries are compared by address, not by name or record.
bool ftree_calls_back(const FunctionEntry *client, const FunctionEntry *supplier)
{
    for (const CallerNode *c = client->record->callers; c; c = c->next)
        if (c->caller == supplier)
            return true;
    return false;
}

// Writes the call graph twice: first as the logical model, where classes refer to each other by
// name, then as diagram views, which refer to each other by "@" number. Those numbers are entry
// ids, since each entry gets its own view even when it shares a record.
void ftree_write_petal_class(FunctionEntry **items, uint32_t count)
{
    FILE *stream = open_export(items, count, "writing callgraph file %s for Rational Rose CLASS diagram\n", "ZOK.PTL",
                               false);
    // open_export has already reported the error, so the writer just leaves without a file.
    if (!stream)
        return;
    petal_first_line(stream);
    checked_fputs("(object Class_Category \"Program\"\n", stream);
    checked_fputs("    exportControl       \"Public\"\n", stream);
    checked_fputs("    logical_models      (list unit_reference_list", stream);
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!is_member(e))
            continue;
        checked_fprintf(stream, "\n        (object Class \"%s\"", str_escape_quotes(e->name).c_str());
        if (e->record->calls) {
            checked_fputs("\n            used_nodes  (list uses_relationship_list", stream);
            // The placeholder is kept as a supplier here, unlike in the VCG, GML and DOT files.
            for (FunctionEntry *c : distinct_callees(e, true)) {
                checked_fputs("\n                (object Uses_Relationship\n", stream);
                checked_fprintf(stream, "                    supplier    \"%s\")", str_escape_quotes(c->name).c_str());
            }
            checked_fputs(")", stream);
        }
        checked_fputs(")", stream);
    }
    // Closes the logical_models list. Items start with a line break instead of ending with one, so
    // this parenthesis directly follows the last class.
    checked_fputs(")\n", stream);
    checked_fputs("    logical_presentations       (list unit_reference_list\n", stream);
    checked_fputs("        (object ClassDiagram \"Main\"\n", stream);
    checked_fputs("        title           \"Main\"\n", stream);
    petal_diagram_head(stream);
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!is_member(e))
            continue;
        std::string name = str_escape_quotes(e->name);
        checked_fprintf(stream, "\n            (object ClassView \"Class\" \"%s\" @%u\n", name.c_str(), e->entry_id);
        checked_fputs("                location        (200, 200)\n"
                      "                label           (object ItemLabel\n"
                      "                    location    (200, 200)\n"
                      "                    nlines      1\n"
                      "                    max_width   480\n"
                      "                    justify     0\n",
                      stream);
        checked_fprintf(stream, "                    label       \"%s\")\n", name.c_str());
        checked_fputs("                annotation      8)", stream);
    }
    // The relations come after all views and use the same is_member test, so the client number of
    // each relation is one that the loop above has already printed.
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!is_member(e))
            continue;
        for (FunctionEntry *c : distinct_callees(e, true)) {
            checked_fputs("\n            (object UsesView \"\"", stream);
            checked_fprintf(stream, "\n                client          @%u", e->entry_id);
            checked_fprintf(stream, "\n                supplier        @%u)", c->entry_id);
        }
    }
    // Closes, from the inside out, the item list, the class diagram, the logical_presentations
    // list and the class category.
    checked_fputs("))))\n", stream);
    close_written_file(stream);
}

// Has the same two halves as the class diagram: states with transitions by name, then views linked
// by entry id. Here a function is a state and a call is a transition from the caller to the
// callee.
void ftree_write_petal_fsm(FunctionEntry **items, uint32_t count)
{
    FILE *stream = open_export(items, count, "writing callgraph file %s for Rational Rose FSM diagram\n",
                               "ZOK_FSM.PTL", false);
    if (!stream)
        return;
    petal_first_line(stream);
    checked_fputs("(object Class \"CallGraph\"\n", stream);
    checked_fputs("    statemachine        (object State_Machine\n", stream);
    checked_fputs("        states          (list States", stream);
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!is_member(e))
            continue;
        checked_fprintf(stream, "\n            (object State \"%s\"", str_escape_quotes(e->name).c_str());
        if (e->record->calls) {
            checked_fputs("\n                transitions     (list transition_list", stream);
            for (FunctionEntry *c : distinct_callees(e, true)) {
                checked_fputs("\n                    (object State_Transition\n", stream);
                checked_fprintf(stream, "                        supplier        \"%s\")", str_escape_quotes(c->name).c_str());
            }
            checked_fputs(")", stream);
        }
        checked_fputs("\n                type            \"Normal\")", stream);
    }
    // Closes the state list and the state machine; the class object stays open because the diagram
    // belongs to it too.
    checked_fputs("))\n", stream);
    checked_fputs("    statediagram        (object State_Diagram \"\"\n", stream);
    checked_fputs("        title           \"\"\n", stream);
    petal_diagram_head(stream);
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!is_member(e))
            continue;
        std::string name = str_escape_quotes(e->name);
        checked_fprintf(stream, "\n            (object StateView \"%s\" @%u\n", name.c_str(), e->entry_id);
        checked_fputs("                location        (200, 200)\n"
                      "                label           (object ItemLabel\n"
                      "                    location    (200, 200)\n"
                      "                    anchor_loc  1\n"
                      "                    nlines      1\n"
                      "                    max_width   480\n"
                      "                    justify     0\n",
                      stream);
        checked_fprintf(stream, "                    label       \"%s\")\n", name.c_str());
        checked_fputs("                size            240)", stream);
    }
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!is_member(e))
            continue;
        for (FunctionEntry *c : distinct_callees(e, true)) {
            // A function that calls itself gets its own kind of view, with client and supplier
            // both set to its number. This relies on the callee being the very same entry, as the
            // test compares addresses.
            if (c == e) {
                checked_fputs("\n            (object SelfTransView \"\"", stream);
                checked_fputs("\n                location        (200, 20)", stream);
                checked_fprintf(stream, "\n                client          @%u", e->entry_id);
                checked_fprintf(stream, "\n                supplier        @%u)", e->entry_id);
            } else {
                checked_fputs("\n            (object TransView \"\"", stream);
                checked_fprintf(stream, "\n                client          @%u", e->entry_id);
                checked_fprintf(stream, "\n                supplier        @%u", c->entry_id);
                // When A calls B and B calls A, both views get TRUE, because each end is found
                // among the callers of the other. A one-way call gets FALSE.
                checked_fprintf(stream, "\n                x_offset        %s)",
                                ftree_calls_back(e, c) ? "TRUE" : "FALSE");
            }
        }
    }
    // Closes the item list, the state diagram and the class.
    checked_fputs(")))\n", stream);
    close_written_file(stream);
}

// The title is the definition id, which the edges written by ftree_write_vcg use as source and
// target names; number_items must have run before. The label's quote stays open until the last
// write, so that the optional file and line can be added inside it.
void ftree_write_vcg_node(FunctionEntry *entry, FILE *stream)
{
    const FunctionRecord *r = entry->record;
    checked_fprintf(stream, "node: { title: \"%u\" label: \"", r->definition_id);
    checked_fputs(str_escape_quotes(node_label(entry).c_str()).c_str(), stream);
    if (option_word_c & FOPT_VCG_PLUS)
        checked_fprintf(stream, "\\n\\f01<%s,%u>\\f10", str_escape_quotes(file_name_of(r)).c_str(), r->line);
    checked_fputs("\" }\n", stream);
}

void ftree_write_gml_node(FunctionEntry *entry, FILE *stream)
{
    const FunctionRecord *r = entry->record;
    checked_fprintf(stream, "node [\nid %u\nlabel \"", r->definition_id);
    checked_fputs(gml_escaped(node_label(entry).c_str()).c_str(), stream);
    // Unlike the VCG, DOT and daVinci labels, this one gets a real line break inside the string,
    // not a written backslash and n.
    if (option_word_c & FOPT_GML_PLUS)
        checked_fprintf(stream, "\n<%s,%u>", gml_escaped(file_name_of(r)).c_str(), r->line);
    checked_fputs("\"\ngraphics [\nx 100.0000\ny 100.000\nw 50.0000\nh 16.0000\ntype \"rectangle\"\n]\n]\n", stream);
}

// With definition id 3 and the plus option off, the result is n3 [label = "int main()"]; and the
// edges then refer to n3.
void ftree_write_dot_node(FunctionEntry *entry, FILE *stream)
{
    const FunctionRecord *r = entry->record;
    checked_fprintf(stream, "n%u [label = \"", r->definition_id);
    checked_fputs(str_escape_quotes(node_label(entry).c_str()).c_str(), stream);
    if (option_word_c & FOPT_DOT_PLUS)
        checked_fprintf(stream, "\\n<%s,%u>", str_escape_quotes(file_name_of(r)).c_str(), r->line);
    checked_fputs("\"];\n", stream);
}

// A daVinci node carries its outgoing edges inside its own term, so there is no separate edge
// pass. An edge names its target through r("node N"), and the target may come later in the file.
void ftree_write_davinci_node(FunctionEntry *entry, FILE *stream)
{
    const FunctionRecord *r = entry->record;
    // The comma goes before each term except the first, which works without knowing which node is
    // last. The flag lives across calls, so ftree_write_davinci resets it for each file.
    if (!davinci_first_node)
        checked_fputs(",", stream);
    davinci_first_node = false;
    checked_fprintf(stream, "\n  l(\"node %u\", n(\"\", [a(\"COLOR\", \"#00ffff\"), a(\"OBJECT\", ", r->definition_id);
    checked_fprintf(stream, "\"%s", str_escape_quotes(node_label(entry).c_str()).c_str());
    if (option_word_c & FOPT_DAVINCI_PLUS)
        checked_fprintf(stream, "\\n<%s,%u>", str_escape_quotes(file_name_of(r)).c_str(), r->line);
    checked_fputs("\")],\n    [", stream);
    std::unordered_set<const FunctionRecord *> seen;
    bool first = true;
    for (CallNode *n = r->calls; n; n = n->next) {
        // Edge labels are built from definition ids, so duplicates are filtered by record: two
        // callees sharing a record would otherwise both produce, say, "edge 1->4". The null checks
        // must stay ahead of the insert, which reads the record. The placeholder is not filtered
        // out.
        if (!n->callee || !n->callee->record || !seen.insert(n->callee->record).second)
            continue;
        if (!first)
            checked_fputs(",", stream);
        first = false;
        uint32_t target = n->callee->record->definition_id;
        checked_fprintf(stream, "\n      l(\"edge %u->%u\", e(\"\", [], r(\"node %u\")))", r->definition_id, target,
                        target);
    }
    // Closes the edge list and then the n and l terms of the node.
    checked_fputs("\n    ]\n  ))", stream);
}

// Writes each node directly followed by its outgoing edges, so an edge can name a node that
// appears only later. The marks make sure that the targets found in the array get a node of their
// own.
void ftree_write_vcg(FunctionEntry **items, uint32_t count)
{
    FILE *stream = open_export(items, count, "writing VCG output file %s\n", vcg_name.c_str(), true);
    if (!stream)
        return;
    checked_fputs("graph: {\n", stream);
    checked_fprintf(stream, "title: \"%s Call Graph\"\n", "ZOK");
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
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!graph_member(e) || e->record->visited == NODE_WRITTEN)
            continue;
        ftree_write_vcg_node(e, stream);
        // Marked before the callees are looked at, so a function that calls itself is already
        // written and is not requested again.
        e->record->visited = NODE_WRITTEN;
        for (FunctionEntry *c : distinct_callees(e, false)) {
            checked_fprintf(stream, "edge: { sourcename: \"%u\" targetname: \"%u\" }\n", e->record->definition_id,
                            c->record->definition_id);
            // If A calls B and B comes later, B is marked as needed here, and the loop still
            // writes it with its edges when it gets there. A record that is already written keeps
            // its mark.
            if (c->record->visited == NODE_NONE)
                c->record->visited = NODE_NEEDED;
        }
    }
    // Picks up callees that the loop above skipped because they failed the member test. They get a
    // node but no edges.
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (e->record->visited != NODE_NEEDED)
            continue;
        ftree_write_vcg_node(e, stream);
        e->record->visited = NODE_WRITTEN;
    }
    checked_fputs("}\n", stream);
    close_written_file(stream);
}

void ftree_write_gml(FunctionEntry **items, uint32_t count)
{
    FILE *stream = open_export(items, count, "writing GML output file %s\n", gml_name.c_str(), true);
    if (!stream)
        return;
    // The graph bracket opened here is closed after the nodes and edges; directed 1 makes the
    // source and target of an edge significant.
    checked_fputs("graph [\nid 0\ngraphics [\n]\ndirected 1\n", stream);
    write_nodes_and_edges(stream, items, count, ftree_write_gml_node, gml_write_edge);
    checked_fputs("]\n", stream);
    close_written_file(stream);
}

void ftree_write_dot(FunctionEntry **items, uint32_t count)
{
    FILE *stream = open_export(items, count, "writing DOT output file %s\n", dot_name.c_str(), true);
    if (!stream)
        return;
    checked_fprintf(stream, "graph %s {\nnode [shape=box, fontname=\"Helvetica\", fontsize=10, height=0.125];\n", "ZOK");
    write_nodes_and_edges(stream, items, count, ftree_write_dot_node, dot_write_edge);
    checked_fputs("}\n", stream);
    close_written_file(stream);
}

void ftree_write_davinci(FunctionEntry **items, uint32_t count)
{
    FILE *stream = open_export(items, count, "writing daVinci output file %s\n", davinci_name.c_str(), true);
    if (!stream)
        return;
    // Without this reset a second export in the same process would start its list with a comma.
    davinci_first_node = true;
    checked_fputs("[", stream);
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!graph_member(e) || e->record->visited)
            continue;
        ftree_write_davinci_node(e, stream);
        e->record->visited = NODE_WRITTEN;
    }
    // Callees that edges point to, such as the placeholder, are nodes too.
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        // After the first pass, the unwritten entries that have callers are the ones kept out as
        // placeholders. Entries without callers need no node, because no edge leads to them.
        if (e->record->visited || !e->record->callers)
            continue;
        ftree_write_davinci_node(e, stream);
        e->record->visited = NODE_WRITTEN;
    }
    checked_fputs("\n]\n", stream);
    close_written_file(stream);
}

// Runs the selected exports one after another on the same array. The writers return nothing, so a
// file that cannot be opened does not hold back the later ones. Each graph or petal export sorts
// and renumbers the items anew, so ids are only meaningful within the file being written.
void ftree_write_exports(FunctionEntry **items, uint32_t count)
{
    const uint32_t b = option_word_b, c = option_word_c;
    if (b & FOPT_TABLES)
        ftree_write_tables(items, count);
    // Either option is enough, and the list is written once even when both are set.
    if (c & (FOPT_FILES_BY_NAME | FOPT_FILES_BY_DIR))
        stats_write_file_list();
    // One option yields both petal files, the class diagram and the state machine.
    if (b & FOPT_RATIONAL) {
        ftree_write_petal_class(items, count);
        ftree_write_petal_fsm(items, count);
    }
    if (c & FOPT_VCG)
        ftree_write_vcg(items, count);
    if (c & FOPT_GML)
        ftree_write_gml(items, count);
    if (c & FOPT_DOT)
        ftree_write_dot(items, count);
    if (c & FOPT_DAVINCI)
        ftree_write_davinci(items, count);
    if (b & FOPT_TAGS)
        ftree_write_tags(items, count);
    if (b & FOPT_CTAGS)
        ftree_write_ctags(items, count);
    if (c & FOPT_LIMITS)
        ftree_write_limits(items, count);
}
