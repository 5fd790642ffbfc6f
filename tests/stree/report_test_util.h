// Helpers of the report tests: a type model built directly through the
// model's functions, a run of the report driver over it with the main list
// (and optionally the HTML and RTF outputs) open, and the checker of the
// cross-reference numbers.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "core/pageframe.h"
#include "stree/settings.h"
#include "core/source.h"
#include "stree/engine.h"
#include "stree/html_pages.h"
#include "stree/model.h"
#include "stree/reports.h"
#include "support/test_support.h"

// One run's worth of model, built by hand. The constructor resets the whole
// engine state, the destructor releases it.
class ModelBuilder {
public:
    ModelBuilder() { stree_reset_state(); }
    ~ModelBuilder()
    {
        src_current_path.clear();
        stree_free_state();
    }

    // Makes the file current: the types made next are stamped with it.
    FileRecord *in_file(const std::string &path)
    {
        src_current_path = path;
        FileRecord *f = file_find_or_add(path.c_str());
        f->flags |= FILE_SCANNED;
        return f;
    }

    // A type defined with a body at the line of the current file.
    TypeEntry *define(const char *name, uint32_t line, uint32_t kind = TYPE_UNRESOLVED)
    {
        TypeEntry *e = stree_intern_type(name, kind);
        e->definition->kind |= TYPE_HAS_BODY;
        e->definition->file = e->file = file_find_or_add(src_current_path.c_str());
        e->definition->line = e->line = line;
        e->file->item_count++;
        return e;
    }

    TypeMember *member(TypeEntry *owner, const char *type_text, const char *name, uint32_t line,
                       uint32_t access = 0)
    {
        TypeMember *m = stree_add_member(type_text, name, owner, access, 0);
        m->line = line;
        return m;
    }

    TypeEntry *alias(const char *name, TypeEntry *target, uint32_t line)
    {
        TypeEntry *e = stree_intern_type_alias(name, target);
        e->typedef_name = 1;
        e->file = file_find_or_add(src_current_path.c_str());
        e->line = line;
        return e;
    }

    // Numbers the file table as the engine does before the reports.
    void finish_files() { file_sort_and_number(0); }
};

// Applies option words ("-R", "-Zs", ...) as the option parser does.
inline void apply_options(const std::vector<std::string> &words)
{
    for (const std::string &w : words)
        engine_handle_option(w.c_str() + 1);
}

// Runs the report driver with the main list written to list.lst in the
// current directory; returns the list.
inline std::string run_reports_to_list()
{
    list_stream = fopen("list.lst", "w");
    stree_write_reports();
    fclose(list_stream);
    list_stream = nullptr;
    return read_file("list.lst");
}

// Checks the cross-reference numbers of a hierarchy text: every number is
// introduced once, in the order 1, 2, 3 ... at the place where its type is
// written in full, and every "relations shown at (n)" and "recursive
// declaration of (n)" names a number introduced before. Returns the problems.
// With repeats allowed ("-NOREL" expands every occurrence) a number may be
// expanded again after it was introduced.
inline std::vector<std::string> check_xref_numbers(const std::string &text, bool allow_repeats = false)
{
    std::vector<std::string> problems;
    // An expansion: a type name followed by "  (n) <K>" or "  (n) <" place.
    static const std::regex introduced(R"(([^ ]| [^ ])  \((\d+)\)( <[BSUCIE]>)?( <|$))");
    static const std::regex reference(R"((relations shown at|recursive declaration of) \((\d+)\))");
    std::set<unsigned> known;
    unsigned next = 1;
    std::istringstream in(text);
    std::string line;
    unsigned line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        for (std::sregex_iterator it(line.begin(), line.end(), reference), end; it != end; ++it) {
            unsigned n = std::stoul((*it)[2]);
            if (!known.count(n))
                problems.push_back("line " + std::to_string(line_number) + ": reference to (" +
                                   std::to_string(n) + ") before it was introduced");
        }
        std::string rest = std::regex_replace(line, reference, "");
        for (std::sregex_iterator it(rest.begin(), rest.end(), introduced), end; it != end; ++it) {
            unsigned n = std::stoul((*it)[2]);
            if (known.count(n) && allow_repeats)
                continue;
            if (known.count(n))
                problems.push_back("line " + std::to_string(line_number) + ": (" + std::to_string(n) +
                                   ") expanded twice");
            else if (n != next)
                problems.push_back("line " + std::to_string(line_number) + ": (" + std::to_string(n) +
                                   ") out of order, expected (" + std::to_string(next) + ")");
            known.insert(n);
            next = n + 1;
        }
    }
    return problems;
}

// The hierarchy part of a main list: from the line behind the hierarchy's
// boxed title up to the next box.
inline std::string hierarchy_section(const std::string &list)
{
    static const std::string related = "[related options: -m -a -f -i -V -l -S -Q -D -d -F]\n\n";
    size_t start = list.find(related);
    if (start == std::string::npos)
        return "";
    std::string out;
    std::istringstream in(list.substr(start + related.size()));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("\u2554", 0) == 0 || line.rfind("+-", 0) == 0)
            break;
        out += line + "\n";
    }
    return out;
}

// Checks that every in-page link "#<family><n>" of an HTML page has its
// anchor NAME="<family><n>" in the same page (the page head gives the 0s),
// and that no anchor of the family is defined twice.
inline std::vector<std::string> check_html_anchors(const std::string &page, char family)
{
    std::vector<std::string> problems;
    std::set<std::string> anchors;
    std::regex name(std::string("NAME=\"") + family + "(\\d+)\"");
    for (std::sregex_iterator it(page.begin(), page.end(), name), end; it != end; ++it)
        if (!anchors.insert((*it)[1]).second)
            problems.push_back(std::string("anchor ") + family + std::string((*it)[1]) + " defined again");
    std::regex link(std::string("HREF=\"#") + family + "(\\d+)\"");
    for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it)
        if (!anchors.count((*it)[1]))
            problems.push_back(std::string("link #") + family + std::string((*it)[1]) + " has no anchor");
    return problems;
}

// The outputs of one driver run with the HTML pages and the RTF file open.
struct AllOutputs {
    std::string list, calltree, xref, rtf;
};

// Runs the report driver with the main list, every HTML page and the RTF
// file open, ends the pages and the document as the engine entry does, and
// returns the main list, the calltree page, the cross reference page and the
// RTF file.
inline AllOutputs run_reports_to_all()
{
    html_build_page_names();
    EXPECT_TRUE(html_open_page_streams());
    rtf_stream = fopen("zeb.rtf", "w");
    AllOutputs out;
    out.list = run_reports_to_list();
    html_end_calltree_page();
    html_close_page_streams();
    rtf_end_document("ZEB");
    fclose(rtf_stream);
    rtf_stream = nullptr;
    out.calltree = read_file(html_calltree_page);
    out.xref = read_file(html_xref_page);
    out.rtf = read_file("zeb.rtf");
    return out;
}

// With the model still alive (ASCII line set): every reference line
// "<type>  ...relations shown at (n)" or "...recursive declaration of (n)"
// names a type whose definition carries the number n.
inline std::vector<std::string> check_reference_targets(const std::string &text)
{
    std::vector<std::string> problems;
    static const std::regex reference(R"(  \.\.\.(relations shown at|recursive declaration of) \((\d+)\))");
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, reference))
            continue;
        unsigned n = std::stoul(m[2]);
        std::string head = line.substr(0, m.position(0));
        // Drop places and the access label behind the type name.
        while (!head.empty() && head.back() == '>') {
            size_t open = head.rfind(" <");
            if (open == std::string::npos)
                break;
            head.erase(open);
            while (!head.empty() && head.back() == ' ')
                head.pop_back();
        }
        size_t pad = head.rfind("- ");
        std::string name;
        if (pad != std::string::npos)
            name = head.substr(pad + 2);
        else
            name = head.substr(head.find_first_not_of(" |+"));
        TypeEntry *e = stree_find_type(name.c_str());
        if (!e)
            problems.push_back("no type '" + name + "' in: " + line);
        else if (e->definition->xref_number != n)
            problems.push_back("'" + name + "' has number " + std::to_string(e->definition->xref_number) +
                               " in: " + line);
    }
    return problems;
}
