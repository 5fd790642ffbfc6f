/*
 * Turns the function table into text: the entries of all buckets are gathered, sorted, and printed
 * one block each, an unindented name line followed by indented details. A second function cuts the
 * blocks of one name back out of that text, and relies on the indentation alone to see where a
 * block ends. So a new detail line must begin with a space, and a name line must not.
 */
#include "support/ftree_dump.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "ftree/model.h"
#include "core/nametab.h"

namespace {

// Without full, a file in a real folder gives its bare name, "a.c"; one with no folder, or with
// FILE_PSEUDO_DIR, is marked by a bar, "|a.c". With full, folder and name are joined as they
// stand, with no separator added. A null file gives "-".
std::string file_text(const FileRecord *file, bool full)
{
    if (!file)
        return "-";
    std::string name = file->name ? file->name : "";
    if (full || !file->dir || std::string(file->dir) == FILE_PSEUDO_DIR)
        return std::string(file->dir ? file->dir : "") + (full ? "" : "|") + name;
    return name;
}

std::string flags_text(uint32_t status)
{
    char letters[8];
    return str_format("0x%04x <%s>", status, ftree_status_letters(status, letters));
}

}  // namespace

std::string ftree_dump_model(bool full)
{
    std::vector<FunctionEntry *> entries;
    for (unsigned b = 0; b < FUNCTION_BUCKETS; b++)
        for (FunctionEntry *e = function_table[b]; e; e = e->next)
            entries.push_back(e);
    auto place_of = [full](const FunctionEntry *e) {
        return e->record ? file_text(e->record->file, full) : std::string();
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const FunctionEntry *a, const FunctionEntry *b) {
        int c = std::string(a->name).compare(b->name);
        if (c != 0)
            return c < 0;
        std::string pa = place_of(a), pb = place_of(b);
        if (pa != pb)
            return pa < pb;
        return (a->record ? a->record->line : 0) < (b->record ? b->record->line : 0);
    });
    std::map<const FunctionRecord *, const FunctionEntry *> first_holder;
    std::string out;
    for (const FunctionEntry *e : entries) {
        out += str_format("%s  entry %s\n", e->name, flags_text(e->status).c_str());
        const FunctionRecord *r = e->record;
        if (!r)
            continue;
        // Several entries can hold one record. Its details go under the first of them in sorted
        // order, and a later one just names that holder: if "a" and "b" share a record, "b" gets
        // "record of a".
        auto held = first_holder.find(r);
        if (held != first_holder.end()) {
            out += str_format("  record of %s\n", held->second->name);
            continue;
        }
        first_holder[r] = e;
        out += str_format("  type '%s'  status %s  at %s:%u (%u)  offset %u  shared %u\n", r->return_type,
                          flags_text(r->status).c_str(), file_text(r->file, full).c_str(), r->line,
                          r->physical_line, r->offset, r->share_count);
        if (r->bytes || r->lines)
            out += str_format("  metrics bytes %u comments %u lines %u braces %u controls %u\n", r->bytes,
                              r->comment_bytes, r->lines, r->brace_levels, r->control_statements);
        if (r->calls) {
            out += "  calls";
            for (const CallNode *c = r->calls; c; c = c->next)
                out += str_format(" %s@%u", c->callee ? c->callee->name : "?", c->line);
            out += "\n";
        }
        if (r->callers) {
            out += "  callers";
            for (const CallerNode *c = r->callers; c; c = c->next)
                out += str_format(" %s", c->caller->name);
            out += "\n";
        }
        for (const DefinitionPlace *p = e->places; p; p = p->next)
            out += str_format("  place %s:%u '%s'\n", file_text(p->file, full).c_str(), p->line,
                              p->type_text ? p->type_text->text : "");
        if (e->definition_count || r->overload_count)
            out += str_format("  definitions %u overloads %u\n", e->definition_count, r->overload_count);
    }
    return out;
}

std::string ftree_dump_entry(const std::string &dump, const std::string &name)
{
    std::string out;
    bool inside = false;
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\n', start);
        std::string line = dump.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? dump.size() : end + 1;
        // The two spaces and "entry" are part of the match, so "run" does not pick up "run_all".
        // All entries with the name are kept, and an unknown name gives an empty string.
        if (!line.empty() && line[0] != ' ')
            inside = line.rfind(name + "  entry", 0) == 0;
        if (inside)
            out += line + "\n";
    }
    return out;
}
