// Object-oriented metrics and inheritance reports: depth walks, class
// metrics, "ZEBOOM.TXT", the C++ inheritance graph and the class
// relationship list.
#include "stree/oom.h"

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/frames.h"
#include "core/messages.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/tree.h"
#include "stree/hierarchy.h"
#include "stree/html_pages.h"
#include "stree/model.h"
#include "stree/reports.h"
#include "stree/settings.h"
#include "stree/textlists.h"

// Computes inheritance depths and object-oriented metrics from the type entries, then writes them
// as a metrics table, an inheritance graph and a list of superclasses and subclasses. The passes
// communicate through fields of each TypeDefinition. Base depths must exist before the class
// metrics, because DOI is taken from them; the metrics must exist before the metrics file, and the
// inheritance depths before the class tree. The counted word is shared by every pass with a
// different meaning: path flag, walk stamp, graph number or "already listed" flag. The passes that
// use it therefore start with stree_clear_marks, and their results cannot be interleaved.
OomSystemMetrics oom_system_metrics = {};
uint32_t class_graph_counter = 0;

// Returns the two globals to their start values. The file-local walk stamp and connector flag need
// no reset here, since the metrics pass and each newly drawn graph root set their own before use.
void oom_reset_state()
{
    oom_system_metrics = OomSystemMetrics{};
    class_graph_counter = 0;
}

namespace {

bool has_class_keyword(const char *name)
{
    // The compared lengths 6, 7 and 10 include the trailing blank, so a name such as "classic"
    // does not match "class ". A null name gives false.
    return name && (strncmp(name, "class ", 6) == 0 || strncmp(name, "struct ", 7) == 0 ||
                    strncmp(name, "interface ", 10) == 0);
}

bool passes_name_tests(const TypeEntry *e)
{
    return !e->qualifier_name && !e->pointer_or_pseudo_name;
}

// An entry the class tree and the relationship list show.
bool shown_class(const TypeEntry *e)
{
    // The null test comes first, so callers can pass the entry of a base or derived node without
    // checking it.
    return e && !(e->status & STATUS_LINKED) && passes_name_tests(e) && has_class_keyword(e->name);
}

// A measured class: a class definition under a name beginning "class ".
bool measured(const TypeEntry *e)
{
    // The entry must have a definition. A struct or interface name fails here even when the kind
    // carries TYPE_CLASS, so this set is narrower than the one shown_class admits.
    return (e->definition->kind & TYPE_CLASS) && e->name && strncmp(e->name, "class ", 6) == 0;
}

// ---- depth walks ----

// The neighbours of a definition in one direction, a node skipped when the
// next one names the same entry.
std::vector<TypeDefinition *> neighbours(const TypeDefinition *d, bool derived)
{
    // Only adjacent repeats are dropped, and the last of the run is the one kept: entries X, X, Y
    // give X, Y, but X, Y, X stays as three. Nodes without an entry are left out.
    std::vector<TypeDefinition *> out;
    if (derived) {
        for (DerivedClassNode *n = d->derived; n; n = n->next)
            if (!(n->next && n->next->entry == n->entry) && n->entry)
                out.push_back(n->entry->definition);
    } else {
        for (BaseClassNode *n = d->bases; n; n = n->next)
            if (!(n->next && n->next->base == n->base) && n->base)
                out.push_back(n->base->definition);
    }
    return out;
}

// Hands out a reference so that one walk can both read and write either depth field. The same flag
// must be passed throughout a walk, or the two depths would mix.
uint32_t &depth_of(TypeDefinition *d, bool derived)
{
    return derived ? d->inheritance_depth : d->base_depth;
}

// Depth of one definition and of the definitions still at 0 behind it; the
// counted word marks the path. The walk keeps its own stack, so a long chain
// of classes cannot exhaust the program's.
void compute_depth(TypeDefinition *start, bool derived)
{
    // One suspended step of the walk: the definition, its neighbours, the index of the next
    // neighbour to visit and the greatest depth met so far among them.
    struct Frame {
        TypeDefinition *d;
        std::vector<TypeDefinition *> next;
        size_t i;
        uint32_t greatest;
    };
    std::vector<Frame> stack;
    auto push = [&](TypeDefinition *d) {
        poll_gui_events();
        // Marked before any neighbour is visited, so that a cycle leading back here is recognised
        // instead of being pushed again without end.
        d->counted = 1;
        stack.push_back(Frame{d, neighbours(d, derived), 0, 0});
    };
    push(start);
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.i < f.next.size()) {
            // The index advances before a possible push, so when this frame becomes the top again
            // it goes on with the following neighbour. The finished one has by then handed its
            // depth up.
            TypeDefinition *n = f.next[f.i++];
            uint32_t &value = depth_of(n, derived);
            // A marked neighbour is still on the stack, so the inheritance is cyclic. Its depth is
            // not known yet; 2 stands in for it here and is overwritten when that definition's own
            // frame ends.
            if (n->counted) {
                if (value == 0)
                    value = 2;
            } else if (value == 0) {
                // The push may move the vector's storage and leave f dangling, so the loop starts
                // again at once and fetches the top frame anew.
                push(n);
                continue;
            }
            if (value > f.greatest)
                f.greatest = value;
            continue;
        }
        // One more than the deepest neighbour; with none it is 1. For A derived by B derived by C,
        // the derived walk gives C 1, B 2 and A 3, while the base walk gives A 1, B 2 and C 3.
        uint32_t value = f.greatest + 1;
        depth_of(f.d, derived) = value;
        // Clearing the flag takes the definition off the path. A later encounter finds its depth
        // non-zero and uses that value without walking it again.
        f.d->counted = 0;
        stack.pop_back();
        if (!stack.empty() && value > stack.back().greatest)
            stack.back().greatest = value;
    }
}

// Fills one depth field for every entry's definition. Definitions with no neighbours in the walk's
// direction are settled at 1 at once, and the others start at 0, which means "not computed" to the
// rest of the walk.
void depth_walk(TypeEntry **array, bool derived)
{
    stree_clear_marks();
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        TypeDefinition *d = array[i]->definition;
        depth_of(d, derived) = (derived ? d->derived == nullptr : d->bases == nullptr) ? 1 : 0;
    }
    // Roots first: no bases for the derived walk, no derived classes for the
    // base walk.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        TypeDefinition *d = array[i]->definition;
        bool root = derived ? d->bases == nullptr : d->derived == nullptr;
        if (root && depth_of(d, derived) == 0)
            compute_depth(d, derived);
    }
    // Picks up what no root reaches, such as classes that derive from each other in a ring and so
    // have both bases and derived classes.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        TypeDefinition *d = array[i]->definition;
        if (depth_of(d, derived) == 0)
            compute_depth(d, derived);
    }
}

// A zero whole gives 0.0, so a class without attributes or methods yields a printable number
// rather than a division by zero.
double ratio(double part, double whole)
{
    return whole != 0 ? part / whole : 0.0;
}

// Anything whose name is not that of a method counts as an attribute; a missing name is tested as
// an empty one.
bool is_attribute(const TypeMember *m)
{
    return !stree_is_method_name(m->name ? m->name : "");
}

bool contains(const char *text, const char *word)
{
    return text && strstr(text, word);
}

// An operator function: the word "operator" followed by an operator, with or
// without a blank between ("operator ==()", "operator==()").
bool is_operator_name(const char *name)
{
    auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (const char *p = name ? std::strstr(name, "operator") : nullptr; p;
         p = std::strstr(p + 1, "operator")) {
        // Part of a longer identifier, as in "my_operator", so the search goes on behind this
        // match.
        if (p != name && ident(p[-1]))
            continue;
        const char *q = p + 8;
        while (*q == ' ')
            ++q;
        // Text directly after the word must not continue an identifier: "operators()" is refused,
        // while "operator==()" and "operator new()" are accepted, the latter because a blank lies
        // between. An opening parenthesis here would mean a plain function called "operator",
        // apart from the call operator tested next.
        if (*q && *q != '(' && !(q == p + 8 && ident(*q)))
            return true;
        if (*q == '(' && q[1] == ')' && q[2] == '(')   // "operator()()"
            return true;
    }
    return false;
}

// Distinct definitions of one walk: a definition counts the first time its
// counted word meets the walk's stamp.
uint32_t walk_stamp = 0;

// Answers true once per definition and stamp, which counts distinct definitions without clearing
// all marks between walks. next_walk must have been called first, since cleared marks are 0 and
// would equal an unused stamp of 0.
bool first_in_walk(TypeDefinition *d)
{
    if (d->counted == walk_stamp)
        return false;
    d->counted = walk_stamp;
    return true;
}

void next_walk()
{
    // When the stamp wraps to 0, old marks could match new stamps, so all are cleared and counting
    // restarts at 1.
    if (++walk_stamp == 0) {
        stree_clear_marks();
        walk_stamp = 1;
    }
}

// Measures one class; gives its parameter sum.
uint32_t measure_class(TypeDefinition *d)
{
    OomSystemMetrics &sys = oom_system_metrics;
    ClassMetrics &m = d->class_metrics;
    m = ClassMetrics{};
    sys.DSC++;
    uint32_t base_nodes = 0;
    for (BaseClassNode *b = d->bases; b; b = b->next)
        base_nodes++;
    // Every class falls into exactly one of four groups: no bases but derived classes (NOH),
    // neither (NIC), one base node (NSI), or several (NMI).
    if (base_nodes == 0 && d->derived)
        sys.NOH++;
    else if (base_nodes == 0)
        sys.NIC++;
    else if (base_nodes == 1)
        sys.NSI++;
    else
        sys.NMI++;
    if (d->abstract)
        sys.NAC++;
    // Depths start at 1 for a class without bases, so one is taken off: the third class in a chain
    // has base_depth 3 and DOI 2. The test keeps a depth of 0 from wrapping round in unsigned
    // arithmetic.
    m.DOI = d->base_depth ? d->base_depth - 1 : 0;

    // A new stamp for each distinct count. Without it, definitions seen by the previous count
    // would be missed in this one.
    next_walk();
    for (DerivedClassNode *n = d->derived; n; n = n->next)
        if (n->entry && first_in_walk(n->entry->definition))
            m.NOC++;

    uint32_t base_attributes = 0, base_methods = 0, accessible_base_methods = 0;
    for (BaseClassNode *b = d->bases; b; b = b->next) {
        // Base nodes are counted even when they have no entry; such a node adds no members to the
        // inherited totals.
        m.NOA++;
        if (!b->base)
            continue;
        for (TypeMember *bm = b->base->definition->members; bm; bm = bm->next) {
            if (is_attribute(bm)) {
                base_attributes++;
            } else {
                base_methods++;
                if (bm->access & (ACCESS_PROTECTED | ACCESS_PUBLIC))
                    accessible_base_methods++;
            }
        }
    }

    next_walk();
    uint32_t parameters = 0;
    for (TypeMember *mem = d->members; mem; mem = mem->next) {
        TypeEntry *t = mem->member_type;
        TypeDefinition *td = t ? t->definition : nullptr;
        // The kind is tested before the stamp, so only class types are marked. Ten members of the
        // same class type add 1 to DAC, and the types of methods count as well as those of
        // attributes.
        if (td && (td->kind & TYPE_CLASS) && first_in_walk(td))
            m.DAC++;
        const char *type_name = t ? t->name : nullptr;
        if (is_attribute(mem)) {
            m.NOD++;
            if (td && (td->kind & (TYPE_STRUCT | TYPE_UNION | TYPE_CLASS | TYPE_INTERFACE)))
                m.NAD++;
            // The access bits are tested in a fixed order, so a member is put in one group at
            // most. One with none of the three bits still counts in NOD, and the groups need not
            // add up to it.
            if (mem->access & ACCESS_PRIVATE)
                m.NPrivA++;
            else if (mem->access & ACCESS_PROTECTED)
                m.NProtA++;
            else if (mem->access & ACCESS_PUBLIC)
                m.NPA++;
            const char *name = mem->name ? mem->name : "";
            // A pointer or reference may show up in the member's name, as in "*next", or in the
            // text of its type, so both are examined.
            if (name[0] == '*' || name[0] == '&' || contains(type_name, "*") || contains(type_name, "&"))
                m.NRA++;
        } else {
            m.NOM++;
            if (mem->access & ACCESS_PRIVATE) {
                m.NPrivM++;
            } else if (mem->access & ACCESS_PROTECTED) {
                m.NProtM++;
            } else if (mem->access & ACCESS_PUBLIC) {
                m.NPubM++;
                m.CIS++;
            }
            parameters += mem->param_count;
            if (is_operator_name(mem->name))
                m.NOOperM++;
        }
        // The specifiers are searched for in the type's name, where they appear as text with a
        // trailing blank. The test stands outside the branches and applies to methods and
        // attributes alike.
        if (contains(type_name, "inline "))
            m.NOI++;
        if (contains(type_name, "virtual "))
            m.NOP++;
    }

    next_walk();
    for (TypeUserNode *u = d->users; u; u = u->next)
        if (u->user && first_in_walk(u->user->definition))
            m.CEC++;

    // The ratios come last because they need the finished counts. With 3 private and 1 protected
    // attribute out of 5, DAM is 4 / 5 = 0.8.
    m.DAM = ratio(m.NProtA + m.NPrivA, m.NOD);
    m.MAA = ratio(base_attributes, m.NOD);
    m.OAM = ratio(m.NPubM, m.NOM);
    m.NPM = ratio(parameters, m.NOM);
    m.MFA = ratio(base_methods, accessible_base_methods);
    return parameters;
}

// ---- output helpers ----

FILE *html_class() { return html_class_stream; }

// The format must take exactly one unsigned value, as "%u" does.
void text(const char *format, uint32_t n)
{
    checked_fprintf(list_stream, format, n);
}

// Tells whether descending one more level would pass the user's nesting limit or reach
// TREE_LEVEL_CAP. It must be asked before tree_depth is raised, since the new depth becomes an
// index into tree_levels.
bool beyond_depth_limit()
{
    return static_cast<uint32_t>(tree_depth) + 1 > nesting_depth_limit ||
           tree_depth + 1 >= TREE_LEVEL_CAP;
}

std::string rtf_type_name(const TypeEntry *e)
{
    return rtf_escape(e->name ? e->name : "");
}

// Connector flag of the class graph: set when a connector line was written
// after a subtree.
bool connector_written = false;

// The number, kind marker, anchor and topic of a class written in full; a
// repeat (first_place clear) writes only the pages' link to the first place.
void write_numbered(TypeEntry *c, bool first_place, const char *rtf_lead, const char *html_lead)
{
    TypeDefinition *d = c->definition;
    uint32_t number = d->counted;
    if (first_place) {
        text("  (%u)", number);
        stree_write_kind_marker(d, OUT_TEXT, nullptr);
    }
    if (FILE *s = html_class()) {
        checked_fprintf(s, "%s<A HREF=\"%s#n%u\">%s</A> ", html_lead,
                        html_escape(html_calltree_page).c_str(), d->xref_number,
                        stree_html_type_name(c).c_str());
        stree_write_kind_marker(d, OUT_HTML, s);
        if (first_place)
            checked_fprintf(s, " (<A NAME=\"c%u\">%u</A>)", number, number);
        else
            checked_fprintf(s, " (<A HREF=\"#c%u\">%u</A>)", number, number);
    }
    if (rtf_stream) {
        checked_fprintf(rtf_stream, "%s", rtf_lead);
        // The "#" footnote gives the help topic its identifier, the topic base plus the class
        // number. References to a class elsewhere in the graph must form the same sum to reach it.
        if (first_place)
            checked_fprintf(rtf_stream, "#{\\footnote %lu}",
                            static_cast<unsigned long>(rtf_class_topic_base) + number);
        checked_fprintf(rtf_stream, "{\\uldb %s}{\\v %u}{  (%u)}", rtf_type_name(c).c_str(),
                        d->xref_number, number);
        stree_write_kind_marker(d, OUT_RTF, nullptr);
    }
}

// dlist_lacks reports absence, so its answer is turned round: true means the entry is an ancestor
// of the place now being written.
bool on_path(TypeEntry *e)
{
    return !dlist_lacks(e, ancestor_path_tail, false);
}

}  // namespace

// ---- depth walks and metrics ----

void stree_compute_inheritance_depth(TypeEntry **array)
{
    depth_walk(array, true);
}

void stree_compute_base_depth(TypeEntry **array)
{
    depth_walk(array, false);
}

// Works in two passes over the entries: the first measures each class definition, the second adds
// up the results for the system averages. Several entries may share a definition, so its id word
// serves as a flag that lets each definition through once per pass. Whatever id held before is
// lost.
void stree_compute_class_metrics(TypeEntry **array)
{
    OomSystemMetrics &sys = oom_system_metrics;
    sys = OomSystemMetrics{};
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        ClassMetrics &m = array[i]->definition->class_metrics;
        m.MFA = m.MAA = m.DAM = m.OAM = m.NPM = 0;
        array[i]->definition->id = 0;
    }
    stree_clear_marks();
    // Marks and stamp are reset together; a mark left over from an earlier run could otherwise
    // equal one of the new stamps.
    walk_stamp = 0;
    uint64_t parameter_sum = 0;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        TypeEntry *e = array[i];
        if (!measured(e) || e->definition->id)
            continue;
        poll_gui_events();
        e->definition->id = 1;
        parameter_sum += measure_class(e->definition);
    }
    stree_clear_marks();

    // Sums over the measured classes, each definition once.
    double sum[22] = {};
    uint64_t nom_sum = 0;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        TypeDefinition *d = array[i]->definition;
        if (!measured(array[i]) || !d->id)
            continue;
        // Taking the flag down makes a second entry with the same definition fail the test above,
        // and leaves id at 0 after the pass.
        d->id = 0;
        const ClassMetrics &m = d->class_metrics;
        auto n = [](uint32_t v) { return static_cast<double>(v); };
        // The order of this list fixes the meaning of each sum index. A metric added or moved here
        // needs the same change in the assignments below and in both array sizes.
        const double values[22] = {n(m.DOI), n(m.NOC), n(m.NOA), m.MFA, m.MAA, m.DAM, m.OAM,
                                   n(m.DAC), n(m.NOM), n(m.NPrivM), n(m.NProtM), n(m.CIS),
                                   n(m.NOOperM), n(m.NOI), n(m.NOP), n(m.NOD), n(m.NAD),
                                   n(m.NRA), n(m.NPrivA), n(m.NProtA), n(m.NPA), n(m.CEC)};
        for (int k = 0; k < 22; ++k)
            sum[k] += values[k];
        nom_sum += m.NOM;
    }
    // Without a measured class the averages keep the zeros set at the start.
    if (sys.DSC > 0) {
        double n = sys.DSC;
        sys.ADI = sys.DOI = sum[0] / n;
        sys.AWI = sys.NOC = sum[1] / n;
        sys.ANA = sys.NOA = sum[2] / n;
        sys.MFA = sum[3] / n;
        sys.MAA = sum[4] / n;
        sys.DAM = sum[5] / n;
        sys.OAM = sum[6] / n;
        sys.DAC = sum[7] / n;
        sys.NOM = sum[8] / n;
        sys.NOPrivM = sum[9] / n;
        sys.NOProtM = sum[10] / n;
        sys.CIS = sum[11] / n;
        sys.NOOperM = sum[12] / n;
        sys.NOI = sum[13] / n;
        sys.NOP = sum[14] / n;
        sys.NOD = sum[15] / n;
        sys.NAD = sum[16] / n;
        sys.NRA = sum[17] / n;
        sys.NPrivA = sum[18] / n;
        sys.NProtA = sum[19] / n;
        sys.NPA = sum[20] / n;
        sys.CEC = sum[21] / n;
    }
    // Parameters per method over the whole system.
    sys.NPM = nom_sum ? static_cast<double>(parameter_sum) / static_cast<double>(nom_sum) : 0.0;
}

// ---- metrics file ----

void stree_write_oom_file(TypeEntry **array)
{
    const char *name = "ZEBOOM.TXT";
    FILE *f = stree_open_output(name, "error opening %s: %s\n");
    if (!f)
        return;
    msg_progress("writing OO-Metrics file %s\n", name);
    bool header = false;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        if (!measured(e))
            continue;
        // The heading waits for the first measured class. With none, the file holds just the
        // system sections.
        if (!header) {
            checked_fprintf(f,
                            "%-50.50s  %7s, %7s, %7s, %7s, %7s, %7s, %7s, %7s, %7s, %7s, %7s, %7s, "
                            "%7s, %7s, %7s, %7s, %7s, %7s, %7s, %7s, %7s, %7s, %7s\n",
                            "CLASS NAME", "MFA", "MAA", "DAM", "OAM", "DOI", "NOC", "NOA", "DAC",
                            "NOM", "NOPrivM", "NOProtM", "CIS", "NOOperM", "NOI", "NOP", "NPM",
                            "NOD", "NAD", "NRA", "NPrivA", "NProtA", "NPA", "CEC");
            header = true;
        }
        const ClassMetrics &m = e->definition->class_metrics;
        auto u = [](uint32_t v) { return static_cast<unsigned long>(v); };
        // The values must follow the order of the heading, and each conversion must fit its
        // argument: the ratios and NPM are doubles, the counts are widened to unsigned long for
        // "%7lu". Names are cut or padded to 50 characters to keep the columns aligned.
        checked_fprintf(f,
                        "%-50.50s: %7.3f, %7.3f, %7.3f, %7.3f, %7lu, %7lu, %7lu, %7lu, %7lu, %7lu, "
                        "%7lu, %7lu, %7lu, %7lu, %7lu, %7.3f, %7lu, %7lu, %7lu, %7lu, %7lu, %7lu, %7lu\n",
                        e->name, m.MFA, m.MAA, m.DAM, m.OAM, u(m.DOI), u(m.NOC), u(m.NOA), u(m.DAC),
                        u(m.NOM), u(m.NPrivM), u(m.NProtM), u(m.CIS), u(m.NOOperM), u(m.NOI),
                        u(m.NOP), m.NPM, u(m.NOD), u(m.NAD), u(m.NRA), u(m.NPrivA), u(m.NProtA),
                        u(m.NPA), u(m.CEC));
    }
    const OomSystemMetrics &s = oom_system_metrics;
    auto u = [](uint32_t v) { return static_cast<unsigned long>(v); };
    checked_fprintf(f, "\nSystem Level Metrics\n");
    checked_fprintf(f, "DSC:     %7lu\n", u(s.DSC));
    checked_fprintf(f, "NOH:     %7lu\n", u(s.NOH));
    checked_fprintf(f, "NIC:     %7lu\n", u(s.NIC));
    checked_fprintf(f, "NSI:     %7lu\n", u(s.NSI));
    checked_fprintf(f, "NMI:     %7lu\n", u(s.NMI));
    checked_fprintf(f, "NAC:     %7lu\n", u(s.NAC));
    const std::pair<const char *, std::vector<std::pair<const char *, double>>> sections[] = {
        {"\nDerived System Level Metrics\n",
         {{"ADI:     ", s.ADI}, {"AWI:     ", s.AWI}, {"ANA:     ", s.ANA}, {"MFA:     ", s.MFA},
          {"MAA:     ", s.MAA}, {"DAM:     ", s.DAM}, {"OAM:     ", s.OAM}}},
        {"\nAverage Class External Metrics\n",
         {{"DOI:     ", s.DOI}, {"NOC:     ", s.NOC}, {"NOA:     ", s.NOA}, {"DAC:     ", s.DAC}}},
        {"\nAverage Class Internal Metrics\n",
         {{"NOM:     ", s.NOM}, {"NOPrivM: ", s.NOPrivM}, {"NOProtM: ", s.NOProtM},
          {"CIS:     ", s.CIS}, {"NOOperM: ", s.NOOperM}, {"NOI:     ", s.NOI},
          {"NOP:     ", s.NOP}, {"NPM:     ", s.NPM}, {"NOD:     ", s.NOD}, {"NAD:     ", s.NAD},
          {"NRA:     ", s.NRA}, {"NPrivA:  ", s.NPrivA}, {"NProtA:  ", s.NProtA},
          {"NPA:     ", s.NPA}, {"CEC:     ", s.CEC}}},
    };
    for (const auto &section : sections) {
        checked_fprintf(f, "%s", section.first);
        for (const auto &line : section.second)
            checked_fprintf(f, "%s%7.3f\n", line.first, line.second);
    }
    stree_close_output(f);
}

// ---- inheritance graph ----

bool stree_any_unlinked(const DerivedClassNode *node)
{
    for (; node; node = node->next)
        if (shown_class(node->entry))
            return true;
    return false;
}

// Writes one row per shown derived class and calls itself for the classes below. It expects the
// entry on the ancestor path and tree_levels[tree_depth] set up for the rows it writes. A class is
// expanded at its first place only, which bounds the output under multiple inheritance and cycles.
void stree_write_class_graph_level(TypeEntry *entry)
{
    poll_gui_events();
    for (DerivedClassNode *node = entry->definition->derived; node; node = node->next) {
        TypeEntry *c = node->entry;
        if (!shown_class(c))
            continue;
        TypeDefinition *d = c->definition;
        int col = write_tree_indent(true);
        if (html_class())
            html_write_tree_indent(html_class());
        if (rtf_stream)
            rtf_write_tree_indent();
        // Looks ahead past hidden classes, so the last visible row gets the closing connector even
        // when unlisted nodes follow it. The level is marked closed after this row's own indent
        // was written, and before any deeper rows are.
        bool later = stree_any_unlinked(node->next);
        if (!later) {
            checked_fprintf(list_stream, "%s", calltree_chars[4]);
            tree_levels[tree_depth].open = 0;
        } else {
            checked_fprintf(list_stream, "%s", calltree_chars[8]);
        }
        if (html_class())
            checked_fprintf(html_class(), "+");
        if (rtf_stream)
            checked_fprintf(rtf_stream, "{+}");
        checked_fprintf(list_stream, " %s", c->name);
        connector_written = false;

        if (!d->counted && !on_path(c)) {
            // Numbered before descending, so numbers follow the order of the rows and any repeat
            // further down already finds a number to refer to.
            d->counted = ++class_graph_counter;
            write_numbered(c, true, "{ }", " ");
            if (d->derived && !beyond_depth_limit()) {
                dlist_append(c, &ancestor_path_head, &ancestor_path_tail);
                ++tree_depth;
                // The children's column lies three to the right of this row's. Path, depth and
                // level are set up together here and undone after the call, so the next sibling
                // finds them as they were.
                tree_levels[tree_depth] = TreeLevel{col + 3, 1};
                stree_write_class_graph_level(c);
                ancestor_path_drop_tail();
                tree_levels[tree_depth].open = 0;
                // Separates a finished subtree from the sibling that follows. If A has B and C,
                // and B has D, a connector row comes between D and C; after the last sibling there
                // is none.
                if (later && !connector_written) {
                    write_tree_indent(false);
                    connector_written = true;
                }
                --tree_depth;
            }
        } else if (on_path(c)) {
            uint32_t n = d->counted;
            checked_fprintf(list_stream, "  ...recursive declaration");
            text(" of (%u)", n);
            if (html_class())
                checked_fprintf(html_class(),
                                " %s  ...recursive declaration of (<A HREF=\"#c%u\">%u</A>)",
                                stree_html_type_name(c).c_str(), n, n);
            if (rtf_stream)
                checked_fprintf(rtf_stream, "{ %s  ...recursive declaration of (}{\\uldb %u}{\\v %lu}{)}",
                                rtf_type_name(c).c_str(), n,
                                static_cast<unsigned long>(rtf_class_topic_base) + n);
        } else if (d->derived) {
            text("  ...relations shown at (%u)", d->counted);
            if (html_class())
                checked_fprintf(html_class(), " %s", stree_html_type_name(c).c_str());
            if (rtf_stream)
                checked_fprintf(rtf_stream, "{ %s}", rtf_type_name(c).c_str());
        } else {
            // The text line ends with the name; the pages link to the first place.
            write_numbered(c, false, "{ }", " ");
        }
    }
}

// Draws the graph of one root, or a single reference line if an earlier graph already contained
// it. Marks and the number counter are not reset here, so numbering runs on from root to root;
// stree_write_class_tree prepares both.
void stree_write_class_graph(TypeEntry *root)
{
    poll_gui_events();
    if (!class_tree_title_written) {
        list_write_boxed_title(list_stream, "C++ INHERITANCE GRAPH (option -b)", -1, 1, 2);
        msg_printf("writing C++ inheritance graph (option -b)\n");
        class_tree_title_written = 1;
    }
    TypeDefinition *r = root->definition;
    if (!r->derived)
        return;
    checked_fprintf(list_stream, "%s", root->name);
    if (r->counted) {
        text("  ...relations shown at (%u)", r->counted);
        if (html_class())
            checked_fprintf(html_class(), "%s", stree_html_type_name(root).c_str());
        if (rtf_stream)
            checked_fprintf(rtf_stream, "{%s}", rtf_type_name(root).c_str());
    } else {
        r->counted = ++class_graph_counter;
        write_numbered(root, true, "", "");
        // The path and level state are set afresh for each root. The root itself goes on the path
        // so that a cycle leading back to it is reported as recursive.
        ancestor_path_clear();
        dlist_append(root, &ancestor_path_head, &ancestor_path_tail);
        tree_depth = 0;
        tree_levels[0] = TreeLevel{1, 1};
        connector_written = false;
        stree_write_class_graph_level(root);
        ancestor_path_clear();
    }
    checked_fprintf(list_stream, "\n\n");
    if (html_class())
        checked_fprintf(html_class(), "\n\n");
    if (rtf_stream)
        checked_fprintf(rtf_stream, "{\n\\par}{\n\\par}");
}

// Writes the whole inheritance report and leaves the array sorted by name. The inheritance depths
// must have been computed, because they decide which root comes first and whether there is
// anything to draw.
void stree_write_class_tree(TypeEntry **array)
{
    stree_clear_marks();
    stree_sort_types(array, stree_compare_name_file_line);
    auto qualifies = [](TypeEntry *e) { return e->definition->derived && shown_class(e); };
    TypeEntry *deepest = nullptr;
    uint32_t greatest = 0;
    for (uint32_t i = 0; i < type_entry_count; ++i)
        if (qualifies(array[i]) && array[i]->definition->inheritance_depth > greatest) {
            greatest = array[i]->definition->inheritance_depth;
            deepest = array[i];
        }
    if (FILE *s = html_class()) {
        html_write_page_head(s, "ZEB (TM) HTML class inheritance tree", html_class_page.c_str());
        checked_fputs("<H2>Class Inheritance Tree</H2>\n<HR>\n", s);
        html_write_goto_links(s);
        checked_fputs("<HR>\n<PRE>\n", s);
    }
    rtf_begin_class_tree_topic();
    // A class with a usable derived class has a depth of at least 2, so a smaller maximum means no
    // graph. The page head and foot are written all the same.
    if (deepest && greatest > 1) {
        class_graph_counter = 0;
        stree_write_class_graph(deepest);
        if (type_entry_count > 1)
            for (uint32_t i = 0; i < type_entry_count; ++i) {
                // The deepest class has been drawn already. Classes found inside earlier graphs
                // are still passed on and come out as a reference line.
                if (array[i] != deepest && qualifies(array[i]))
                    stree_write_class_graph(array[i]);
                poll_gui_events();
            }
    }
    if (FILE *s = html_class()) {
        checked_fputs("</PRE>\n", s);
        html_write_page_foot(s);
    }
    rtf_end_topic();
}

// ---- relationship list ----

void stree_write_class_relationships(TypeEntry **array)
{
    stree_clear_marks();
    auto listed_kind = [](const TypeEntry *e) {
        const TypeDefinition *d = e->definition;
        return (d->kind & (TYPE_STRUCT | TYPE_CLASS | TYPE_INTERFACE)) && shown_class(e);
    };
    // The subclasses of every definition: (entry, access of its base node),
    // in sorted order of the subclasses.
    std::map<const TypeDefinition *, std::vector<std::pair<TypeEntry *, const char *>>> subclasses;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        TypeEntry *e = array[i];
        if (!listed_kind(e))
            continue;
        for (BaseClassNode *b = e->definition->bases; b; b = b->next)
            if (shown_class(b->base) && b->base->definition != e->definition)
                subclasses[b->base->definition].push_back({e, b->access});
    }
    bool title = false;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        TypeDefinition *d = e->definition;
        // Entries without a cross-reference number are skipped, since that number is what the list
        // prints and refers to.
        if (!listed_kind(e) || !d->xref_number)
            continue;
        if (!title) {
            list_write_boxed_title(list_stream, "C++ CLASS RELATIONSHIP LIST (option -b)", -1, 1, 2);
            msg_printf("writing C++ class relationship list (option -b)\n");
            title = true;
        }
        // Here counted is a plain flag: another entry has already shown this definition, so the
        // line refers to its number.
        if (d->counted) {
            checked_fprintf(list_stream, "%s", e->name);
            text("  ...relations shown at (%u)", d->xref_number);
            checked_fprintf(list_stream, "\n");
        } else {
            d->counted = 1;
            for (BaseClassNode *b = d->bases; b; b = b->next)
                if (shown_class(b->base))
                    checked_fprintf(list_stream, "      %s <%s>\n", b->base->name,
                                    b->access ? b->access : "");
            if (!d->bases)
                checked_fprintf(list_stream, "      <no superclass>\n");
            checked_fprintf(list_stream, "%s  (%u)\n", e->name, d->xref_number);
            // find is used rather than the index operator, which would insert an empty list for
            // every class without subclasses.
            auto found = subclasses.find(d);
            if (found == subclasses.end())
                checked_fprintf(list_stream, "      <no subclass>\n");
            else
                for (const auto &[sub, access] : found->second)
                    checked_fprintf(list_stream, "      %s <%s>\n", sub->name, access ? access : "");
        }
        checked_fprintf(list_stream, "\n");
    }
}
