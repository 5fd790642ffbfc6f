/*
 * Parses file-dialog filter texts into label and pattern pairs, matches names against such
 * patterns, and renders the pairs for the toolkit's dialog. ParseFileFilter feeds
 * ToolkitNameFilters, which passes each pattern through CaseFreePattern; MatchesFilter does its
 * own case folding and needs no such rewriting. The rest supports the choosing itself: a select
 * command is looked up in a fixed table, a typed name is made absolute, and chosen paths are held
 * sorted and unique or appended to a field's lines.
 */
#include "shell/run/file_select.h"

#include <algorithm>
#include <cctype>

#include "shell/options/options.h"

std::vector<FilterEntry> ParseFileFilter(const std::string &filter)
{
    // The loop runs one past the last character so that the final part is stored too. "A|*.a||"
    // yields "A", "*.a", "" and "", and the empty third part ends the pairing below.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= filter.size(); ++i)
        if (i == filter.size() || filter[i] == '|') {
            parts.push_back(filter.substr(start, i - start));
            start = i + 1;
        }
    std::vector<FilterEntry> out;
    // Parts are taken two at a time; a last label with no pattern part behind it is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        FilterEntry e;
        e.label = parts[i];
        size_t p = 0;
        const std::string &pats = parts[i + 1];
        // Empty pieces, as left by "*.a;;*.b" or a trailing semicolon, are skipped. At the last
        // piece semi equals the size, so p passes it and the loop ends.
        while (p <= pats.size()) {
            size_t semi = pats.find(';', p);
            if (semi == std::string::npos)
                semi = pats.size();
            std::string one = pats.substr(p, semi - p);
            if (!one.empty())
                e.patterns.push_back(one);
            p = semi + 1;
        }
        out.push_back(e);
    }
    return out;
}

std::string CaseFreePattern(const std::string &pattern)
{
    // As a plain wildcard "*.*" would demand a dot and miss a name such as "Makefile".
    if (pattern == "*.*")
        return "*";
    std::string out;
    for (char c : pattern) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are copied unchanged, so a multi-byte UTF-8 character is not torn
        // apart by brackets.
        if (std::isalpha(u) && u < 0x80) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Walks pattern and name in step and recurses only at a star. For "*.c" against "a.c" the rest
// ".c" fails at "a.c" and then matches at ".c".
bool wild_match(const char *p, const char *s)
{
    for (; *p; ++p, ++s) {
        if (*p == '*') {
            while (p[1] == '*')
                ++p;
            if (!p[1])
                return true;
            // The empty end of the name need not be tried: what follows the star here starts with
            // a character that consumes one.
            for (; *s; ++s)
                if (wild_match(p + 1, s))
                    return true;
            return false;
        }
        if (!*s)
            return false;
        if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) !=
                             std::tolower(static_cast<unsigned char>(*s)))
            return false;
    }
    // The pattern is used up, so the name must be too; this is why "*.c" does not match "a.cpp".
    return !*s;
}

} // namespace

bool MatchesFilter(const std::string &name, const std::vector<std::string> &patterns)
{
    for (const std::string &p : patterns)
        if (p == "*.*" || wild_match(p.c_str(), name.c_str()))
            return true;
    return false;
}

// "INI-Files (*.ini)|*.ini||" becomes "INI-Files (*.ini) (*.[iI][nN][iI])": the label keeps its
// own parentheses and the working patterns follow in a second pair.
std::string ToolkitNameFilters(const std::string &filter)
{
    std::string out;
    for (const FilterEntry &e : ParseFileFilter(filter)) {
        if (!out.empty())
            out += ";;";
        out += e.label + " (";
        for (size_t i = 0; i < e.patterns.size(); ++i)
            out += (i ? " " : "") + CaseFreePattern(e.patterns[i]);
        out += ")";
    }
    return out;
}

// On refusal path is left as it was. The slash is added only where missing, so "/" and "b.c" give
// "/b.c"; "." and ".." are not resolved.
bool QualifyName(const std::string &shown_directory, std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    if (shown_directory.empty())
        return false;
    std::string joined = shown_directory;
    if (joined.back() != '/')
        joined += '/';
    path = joined + path;
    return true;
}

SelectedFiles::SelectedFiles(std::vector<std::string> initial)
{
    // Going through Add sorts the initial paths and drops duplicates, which the binary searches in
    // Add and Remove rely on.
    for (const std::string &p : initial)
        Add(p);
}

bool SelectedFiles::Add(const std::string &path)
{
    auto at = std::lower_bound(entries_.begin(), entries_.end(), path);
    if (at != entries_.end() && *at == path)
        return false;
    // lower_bound gave the first entry not less than path, so inserting there keeps the order.
    entries_.insert(at, path);
    return true;
}

void SelectedFiles::Remove(const std::string &path)
{
    auto at = std::lower_bound(entries_.begin(), entries_.end(), path);
    if (at != entries_.end() && *at == path)
        entries_.erase(at);
}

std::string AppendToLines(const std::string &field_text, const std::string &item)
{
    OptionList list = ListFromLines(field_text);
    if (!ListContains(list, item))
        list.push_back(item);
    std::string text;
    for (const std::string &l : list)
        text += l + "\r\n";
    return text;
}

const char *const ini_file_filter = "INI-Files (*.ini)|*.ini|All Files (*.*)|*.*||";

bool ListSelectionOf(int command, const std::string &all_files, ListSelection *out)
{
    static const char c_files[] =
        "C/C++ Files (.c;.cpp;.cc;.cxx)|*.c;*.cpp;*.cc;*.cxx|C Files (.c)|*.c|"
        "C++ Files (.cpp;.cc;.cxx)|*.cpp;*.cc;*.cxx|Include Files (.h)|*.h|"
        "Include Files (.hpp;.hh;.hxx)|*.hpp;*.hh;*.hxx|Include Files (.inc)|*.inc|";
    static const char lists[] = "List Files (.src)|*.src|All Files (*.*)|*.*||";
    static const char options[] = "Optionlist Files (.cmd)|*.cmd|All Files (*.*)|*.*||";
    static const char all[] = "All Files (*.*)|*.*||";
    struct Row {
        int command, list;
        const char *filter, *initial, *title;
    };
    // The list number is stored in each row because it does not follow from the command: 10009
    // edits list 4, while 10004 edits list 5.
    static const Row rows[] = {
        {10000, 0, c_files, "*.c;*.cpp;*.cc;*.cxx", "File Selection"},
        {10001, 1, lists, "*.src", "Filelist File Selection (@file)"},
        {10002, 2, options, "*.cmd", "Optionlist File Selection ($file)"},
        {10003, 3, all, "*.*", "Searchlist File Selection (-S@file)"},
        {10009, 4, all, "*.*", "Filesearchlist File Selection (-Q@file)"},
        {10004, 5, all, "*.*", "Definelist File Selection (-D@file)"},
        {10005, 6, all, "*.*", "Undefinelist File Selection (-U@file)"},
        {10006, 7, all, "*.*", "Offsetnamelist File Selection (-O@file)"},
        {10007, 8, all, "*.*", "Librarylist File Selection (-LIB@file)"},
        {10008, 9, all, "*.*", "Builtinlist File Selection (-E@file)"},
        {10010, -1, "Help Files (.hlp)|*.hlp|HTML Help Files (.chm)|*.chm|All Files (*.*)|*.*||", "*.hlp",
         "Source Code Viewer Help File Selection"},
    };
    for (const Row &r : rows)
        if (r.command == command) {
            out->list = r.list;
            out->filter = r.filter;
            // The filter of list 0 stops after a complete pair and a bar, so all_files has to
            // continue with a label.
            if (r.list == 0)
                out->filter += all_files;
            out->initial = r.initial;
            out->title = r.title;
            return true;
        }
    // An unknown command leaves *out untouched.
    return false;
}
