// The window-free rules of file and folder choosing: file filters of the
// form "Text|*.a;*.b|Other|*.*||", the name check of the list-file dialog
// and its selected-files set.
#pragma once
#include <string>
#include <vector>

struct FilterEntry {
    std::string label;                   // "C Files (.c)"
    std::vector<std::string> patterns;   // "*.c", ...
};

// The pairs of a filter text; parsing stops at the first empty label.
std::vector<FilterEntry> ParseFileFilter(const std::string &filter);

// A pattern that matches names whatever their case, in wildcard syntax
// ("*.ini" gives "*.[iI][nN][iI]"); "*.*" matches every name ("*").
std::string CaseFreePattern(const std::string &pattern);

// Whether a file name matches one of the patterns (wildcards "*" and "?",
// letters of any case; "*.*" matches every name).
bool MatchesFilter(const std::string &name, const std::vector<std::string> &patterns);

// The filter as a name-filter text of the toolkit's file dialog
// ("Label (p1 p2);;Label2 (p3)"), the patterns case-free.
std::string ToolkitNameFilters(const std::string &filter);

// The list-file dialog's name check: a relative name is joined with the
// shown directory (refused when no directory is shown); an absolute name
// ("/...") is taken unchanged. The joined path is written back.
bool QualifyName(const std::string &shown_directory, std::string &path);

// The selected files: an entry is added once, compared byte for byte, and
// kept in sorted order as the box shows it.
class SelectedFiles {
public:
    explicit SelectedFiles(std::vector<std::string> initial = {});
    bool Add(const std::string &path);          // false when held already
    void Remove(const std::string &path);
    void Clear() { entries_.clear(); }
    const std::vector<std::string> &Entries() const { return entries_; }
private:
    std::vector<std::string> entries_;
};

// The working list of a list field after a folder or file button: the
// field's lines trimmed and deduplicated, the new item appended unless held,
// each item followed by CR LF.
std::string AppendToLines(const std::string &field_text, const std::string &item);

// What a select command (10000-10010) opens: the list it edits (0-9, or -1
// for the help files), the filter, the initial name and the title.
struct ListSelection {
    int list = -1;
    std::string filter, initial, title;
};
// all_files is the program's string 3003 (the FILES list's filter suffix).
// False for a command that selects no list.
bool ListSelectionOf(int command, const std::string &all_files, ListSelection *out);

// The filter of Read and Write Init File.
extern const char *const ini_file_filter;
