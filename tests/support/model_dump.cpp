/*
 * Writes the type model as text in two forms, one for reading and one with tab-separated fields.
 * Both gather the entries from the hash table, sort them by name, and number the definitions in
 * the order the sorted entries first reach them, so that the text refers to definitions by number
 * and not by address. To dump the model of an engine run, a hook is set that calls the chosen dump
 * function from inside the run and keeps its text in a file-level string, which is returned once
 * the run is over.
 */
#include "support/model_dump.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "core/files.h"
#include "stree/model.h"
#include "stree/parser.h"
#include "support/test_support.h"

namespace {

std::string place(FileRecord *file, uint32_t line)
{
    std::string name = "?";
    if (file) {
        if (file->dir && strcmp(file->dir, user_defined_dir) == 0)
            name = std::string("<") + user_defined_dir + ">";
        else
            name = file->name && *file->name ? file->name : "\"\"";
    }
    return name + ":" + std::to_string(line);
}

// Names come out in table order, joined by bars, and each bit is cleared once named. What remains
// is added in hex, so a bit missing from the table still shows up in the dump. A struct with a
// body gives "STRUCT|HAS_BODY", and 0 gives "0".
std::string kind_text(uint32_t kind)
{
    static const struct {
        uint32_t bit;
        const char *name;
    } bits[] = {{TYPE_UNRESOLVED, "UNRESOLVED"}, {TYPE_BASIC, "BASIC"},
                {TYPE_ANONYMOUS, "ANONYMOUS"},   {TYPE_STRUCT, "STRUCT"},
                {TYPE_UNION, "UNION"},           {TYPE_ENUM, "ENUM"},
                {TYPE_CLASS, "CLASS"},           {TYPE_INTERFACE, "INTERFACE"},
                {TYPE_TYPEDEF, "TYPEDEF"},       {TYPE_HAS_BODY, "HAS_BODY"},
                {STATUS_MULTIPLE, "MULTIPLE"},   {STATUS_LINKED, "LINKED"},
                {STATUS_PLACE_SHOWN, "PLACE_SHOWN"}, {TYPE_TEMPLATE, "TEMPLATE"}};
    std::string text;
    for (const auto &b : bits)
        if (kind & b.bit) {
            if (!text.empty())
                text += '|';
            text += b.name;
            kind &= ~b.bit;
        }
    if (kind) {
        char buf[32];
        snprintf(buf, sizeof buf, "%s0x%x", text.empty() ? "" : "|", kind);
        text += buf;
    }
    return text.empty() ? "0" : text;
}

// The hook takes no arguments and returns nothing, so the dump function to call and the text it
// produced pass through these two variables.
std::string captured;
std::string (*capture_function)() = model_dump;

// Each call replaces the text of the one before, so the last parsed file decides what is returned.
void capture_dump()
{
    captured = capture_function();
}

} // namespace

std::string model_dump()
{
    std::vector<TypeEntry *> entries;
    for (TypeEntry *head : type_table)
        for (TypeEntry *e = head; e; e = e->next)
            entries.push_back(e);
    // Entries with equal names keep their table order, because the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [](TypeEntry *a, TypeEntry *b) {
        return strcmp(a->name, b->name) < 0;
    });
    // Entries can share a definition, and emplace succeeds only for the first one to reach it. If
    // A and C share one and B has its own, A gets D1, B gets D2 and C gets D1 again. Number n is
    // at index n - 1 of the vector, which the second loop relies on.
    std::map<TypeDefinition *, int> numbers;
    std::vector<TypeDefinition *> definitions;
    for (TypeEntry *e : entries)
        if (numbers.emplace(e->definition, static_cast<int>(definitions.size()) + 1).second)
            definitions.push_back(e->definition);

    std::ostringstream out;
    out << "entries " << entries.size() << " (counted " << type_entry_count << "), definitions "
        << definitions.size() << ", multiple " << multiple_defined_count << "\n";
    for (TypeEntry *e : entries) {
        out << "'" << e->name << "' D" << numbers[e->definition] << " " << place(e->file, e->line);
        if (e->typedef_name)
            out << " typedef-name";
        if (e->status)
            out << " status=" << kind_text(e->status);
        if (e->mcnt)
            out << " mcnt=" << e->mcnt;
        for (DefinitionPlace *p = e->places; p; p = p->next)
            out << " also=" << place(p->file, p->line);
        out << "\n";
    }
    for (size_t i = 0; i < definitions.size(); ++i) {
        TypeDefinition *d = definitions[i];
        out << "D" << i + 1 << " " << kind_text(d->kind) << " " << place(d->file, d->line)
            << " share=" << d->share_count << " used=" << d->used;
        // A line count of 1 is taken as the normal case and left out, while 0 is printed.
        if (d->t_lines != 1)
            out << " lines=" << d->t_lines;
        if (d->abstract)
            out << " abstract=" << d->abstract;
        out << "\n";
        for (TypeMember *m = d->members; m; m = m->next) {
            out << "  member '" << m->name << "' : '" << (m->member_type ? m->member_type->name : "?")
                << "' line " << m->line;
            if (m->access)
                out << " access " << m->access;
            if (m->param_count)
                out << " params " << m->param_count;
            out << "\n";
        }
        for (TypeUserNode *u = d->users; u; u = u->next)
            out << "  user '" << u->user->name << "'\n";
        for (BaseClassNode *b = d->bases; b; b = b->next)
            out << "  base '" << b->access << "' '" << b->base->name << "'\n";
        for (DerivedClassNode *x = d->derived; x; x = x->next)
            out << "  derived '" << x->entry->name << "'\n";
    }
    return out.str();
}

std::string model_dump_records()
{
    std::vector<TypeEntry *> entries;
    for (TypeEntry *head : type_table)
        for (TypeEntry *e = head; e; e = e->next)
            entries.push_back(e);
    std::stable_sort(entries.begin(), entries.end(), [](TypeEntry *a, TypeEntry *b) {
        return strcmp(a->name, b->name) < 0;
    });
    std::map<TypeDefinition *, int> numbers;
    std::vector<TypeDefinition *> definitions;
    std::ostringstream out;
    for (TypeEntry *e : entries) {
        TypeDefinition *d = e->definition;
        // Entries whose definition lacks a body or a tag kind are passed over before numbering, so
        // these numbers have no gaps but can differ from those in model_dump for the same model.
        if (!(d->kind & TYPE_HAS_BODY) || !(d->kind & TYPE_TAG_KINDS))
            continue;
        auto [it, added] = numbers.emplace(d, static_cast<int>(definitions.size()) + 1);
        if (added)
            definitions.push_back(d);
        // An R line ends with the file name as a sixth field, empty when there is none. Entries
        // sharing a definition each get an R line with the same number, while the M, U and B lines
        // below are written once per definition.
        out << "R\t" << e->name << "\t" << it->second << "\t" << kind_text(d->kind) << "\t"
            << d->line << "\t" << (d->file && d->file->name ? d->file->name : "") << "\n";
    }
    for (size_t i = 0; i < definitions.size(); ++i) {
        for (TypeMember *m = definitions[i]->members; m; m = m->next)
            out << "M\t" << i + 1 << "\t" << m->name << "\t"
                << (m->member_type ? m->member_type->name : "") << "\t" << m->line << "\n";
        for (TypeUserNode *u = definitions[i]->users; u; u = u->next)
            out << "U\t" << i + 1 << "\t" << (u->user ? u->user->name : "") << "\n";
        for (BaseClassNode *b = definitions[i]->bases; b; b = b->next)
            out << "B\t" << i + 1 << "\t" << b->access << "\t"
                << (b->base ? b->base->name : "") << "\n";
    }
    return out.str();
}

std::string model_dump_after_run(const std::vector<std::string> &words, std::string *messages,
                                 std::string (*dump)())
{
    // Clearing first keeps the text of an earlier call from being returned when this run parses no
    // file. The hook is removed afterwards so that later engine runs do not dump, and the default
    // dump function is put back. The engine's result is not passed on.
    captured.clear();
    capture_function = dump;
    parser_file_done_hook = capture_dump;
    EngineRun run = run_engine(words);
    parser_file_done_hook = nullptr;
    capture_function = model_dump;
    if (messages)
        *messages = run.output;
    return captured;
}
