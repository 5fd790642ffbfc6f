/*
 * Holds the decisions of the run control as plain functions and one state class, so that no window
 * is needed to make them. One group builds the word lists for a full run or a browse-only run and
 * takes the program's own switches out of its words. MenuModel tracks which commands and popups
 * are enabled as runs and browse sessions start and end, and StatusPopupItems derives the status
 * popup from it. The remaining functions choose texts, check paths and decide whether the program
 * may close.
 */
#include "shell/run/run_model.h"

#include <cctype>
#include <sys/stat.h>

namespace {

// The file lists in the order of the run's words, with their prefixes
// (indices into FileLists, which is in INI order).
struct ListPrefix {
    int index;
    const char *prefix;
};
// The row order is the order of the words in the run, not that of FileLists; the source files,
// list 0, come last and without a prefix.
constexpr ListPrefix run_list_order[] = {
    {2, "$"}, {3, "-S@"}, {4, "-Q@"}, {5, "-D@"}, {6, "-U@"},
    {7, "-O@"}, {8, "-LIB@"}, {9, "-E@"}, {1, "@"}, {0, ""},
};

}

void BuildArgumentList(std::vector<std::string> &list, const std::vector<std::string> &program_words,
                       size_t start, OptionsRecord &options, const FileLists &lists)
{
    // start lets the caller leave out leading words; a start at or past the end adds none.
    for (size_t i = start; i < program_words.size(); ++i)
        list.push_back(program_words[i]);
    RunOptionPass(options, OPTION_APPEND_ARGS, &list, nullptr);
    for (const ListPrefix &lp : run_list_order)
        AppendPrefixed(list, lists[static_cast<size_t>(lp.index)], lp.prefix);
}

std::vector<std::string> BrowseOnlyVector(const std::string &database_name, OptionsRecord &options,
                                          const std::vector<std::string> &program_words)
{
    std::vector<std::string> list{"vorwin.exe", "-g" + database_name, "-N"};
    for (const char *syntax : {"-I[path]", "-I8.3", "-font@file"}) {
        const OptionEntry *row = FindOption(options, syntax);
        // An option missing from the table, or one without a handler, adds nothing.
        if (row && row->handler)
            row->handler(options, row, &list, OPTION_APPEND_ARGS, nullptr);
    }
    // Include words given to the program itself follow those from the options; a bare "-I" is
    // taken as well.
    for (const std::string &word : program_words)
        if (word.size() >= 2 && word[0] == '-' && word[1] == 'I')
            list.push_back(word);
    return list;
}

std::string DatabaseNameOfPath(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    size_t file = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(file);
    // base name (at least one character), two letters, ".dbf"
    if (name.size() >= 7) {
        // Only the file part is tested, but the cut is made on the whole path: "/d/baseab.dbf" has
        // the letters "a" and "b" before ".dbf" and becomes "/d/base". Seven characters is the
        // shortest fit, as in "xab.dbf".
        std::string ext = name.substr(name.size() - 4);
        for (char &c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        unsigned char l1 = static_cast<unsigned char>(name[name.size() - 6]);
        unsigned char l2 = static_cast<unsigned char>(name[name.size() - 5]);
        if (ext == ".dbf" && std::isalpha(l1) && std::isalpha(l2))
            return path.substr(0, path.size() - 6);
    }
    return path;
}

std::string ShowOptionsText(const std::vector<std::string> &words)
{
    if (words.empty())
        return "**** No options selected ****\n";
    std::string text = "**** Selected options ****\n";
    for (const std::string &w : words)
        text += w + "\n";
    text += "**** End of selected options ****\n";
    return text;
}

ProgramSwitches ParseProgramWords(std::vector<std::string> &words)
{
    ProgramSwitches sw;
    // Only the first "-WD=" word is taken, and case matters. The word is blanked, not erased, so
    // the other words keep their positions.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string &w = words[i];
        if (w.rfind("-WD=", 0) == 0) {
            sw.has_wd = true;
            sw.wd_directory = w.substr(4);
            words[i].clear();
            break;
        }
    }
    for (size_t i = 1; i < words.size(); ++i) {
        // w refers to the word itself, so its rest must be copied before the word is cleared.
        // "-BATCHx.ini" gives "x.ini".
        const std::string &w = words[i];
        if (w.rfind("-BATCH", 0) == 0) {
            sw.batch = true;
            sw.batch_ini = w.substr(6);
            words[i].clear();
            break;
        }
    }
    return sw;
}

MenuModel::MenuModel()
{
    popups_.fill(true);
    // Only commands that start disabled need an entry, because Enabled reports an id without one
    // as enabled.
    for (int id : {CMD_PAUSE, CMD_CONTINUE, CMD_STOP, CMD_ABORT, CMD_WRITE_DATABASE, CMD_STOP_BROWSE})
        items_[id] = false;
}

bool MenuModel::Enabled(int id) const
{
    auto it = items_.find(id);
    return it == items_.end() ? true : it->second;
}

// Popup 4 is disabled here but opened again by BrowseSession for the length of a session within
// the run.
void MenuModel::Running()
{
    for (int id : {CMD_PAUSE, CMD_STOP, CMD_ABORT})
        items_[id] = true;
    for (int id : {CMD_ANALYZE, CMD_ANALYZE_TREE, CMD_ANALYZE_LIST, CMD_CONTINUE, CMD_HELP_THEMES, CMD_HELP_ATOZ})
        items_[id] = false;
    for (int p : {0, 1, 2, 4})
        SetPopup(p, false);
}

void MenuModel::Paused()
{
    items_[CMD_CONTINUE] = true;
    items_[CMD_PAUSE] = false;
}

void MenuModel::Continued()
{
    items_[CMD_PAUSE] = true;
    items_[CMD_CONTINUE] = false;
}

// Abort stays available after Stop was chosen.
void MenuModel::StopChosen() { items_[CMD_STOP] = false; }

void MenuModel::BrowseSession(bool tree, bool database_output_on)
{
    // The command for the view already shown is disabled, so just the switch to the other kind is
    // offered.
    items_[CMD_BROWSE_TREE] = !tree;
    items_[CMD_BROWSE_LIST] = tree;
    items_[CMD_WRITE_DATABASE] = !database_output_on;
    items_[CMD_STOP_BROWSE] = true;
    for (int p : {3, 5, 6})
        SetPopup(p, false);
    SetPopup(4, true);
}

// Returns popup 4 to its disabled state of a run, so this has to come before RunEnded, which
// enables it; in the reverse order it would stay disabled.
void MenuModel::BrowseEnded()
{
    items_[CMD_BROWSE_TREE] = true;
    items_[CMD_BROWSE_LIST] = true;
    items_[CMD_WRITE_DATABASE] = false;
    items_[CMD_STOP_BROWSE] = false;
    for (int p : {3, 5, 6})
        SetPopup(p, true);
    SetPopup(4, false);
}

void MenuModel::ViewSwitched(bool to_tree)
{
    items_[CMD_BROWSE_TREE] = !to_tree;
    items_[CMD_BROWSE_LIST] = to_tree;
}

// Leaves the browse commands and popups 3, 5 and 6 alone; BrowseEnded restores those.
void MenuModel::RunEnded()
{
    for (int id : {CMD_ANALYZE, CMD_ANALYZE_TREE, CMD_ANALYZE_LIST, CMD_HELP_THEMES, CMD_HELP_ATOZ})
        items_[id] = true;
    for (int id : {CMD_PAUSE, CMD_CONTINUE, CMD_STOP, CMD_ABORT})
        items_[id] = false;
    for (int p : {0, 1, 2, 4})
        SetPopup(p, true);
}

std::string StatusLine(const StatusState &s)
{
    // Tested first, so a browse-only session reads the same whether or not running is set.
    if (s.browse_database_only)
        return "Browser active";
    if (!s.running)
        return "Inactive";
    if (!s.browse_tree_requested && !s.browse_list_requested)
        return "Analyzer active";
    return "Analyzer and Browser active";
}

std::vector<int> StatusPopupItems(const MenuModel &menu)
{
    std::vector<int> items{0};
    // An enabled Analyze command serves as the sign that no run is active. Both sub-menu markers
    // are written in either case, so during a run the list is 0, -1, -3, -2, -3 and then Pause,
    // Stop and Abort, with empty sub-menus.
    bool analyze = menu.Enabled(CMD_ANALYZE);
    if (analyze)
        items.push_back(CMD_ANALYZE);
    items.push_back(-1);
    if (analyze) {
        items.push_back(CMD_ANALYZE_TREE);
        items.push_back(CMD_ANALYZE_LIST);
    }
    items.push_back(-3);
    items.push_back(-2);
    if (analyze) {
        items.push_back(CMD_BROWSE_TREE);
        items.push_back(CMD_BROWSE_LIST);
    }
    items.push_back(-3);
    for (int id : {CMD_PAUSE, CMD_CONTINUE, CMD_STOP, CMD_ABORT})
        if (menu.Enabled(id))
            items.push_back(id);
    if (analyze) {
        items.push_back(0);
        items.push_back(CMD_EXIT);
    }
    return items;
}

CloseDecision DecideClose(bool running, bool browse_session, bool close_after_run, bool options_changed,
                          bool files_changed)
{
    // A run is decided before unsaved changes are looked at, so the discard question arises only
    // when nothing runs. With close_after_run already set, the refusal comes without a box.
    if (running) {
        if (browse_session)
            return CloseDecision::Defer;
        return close_after_run ? CloseDecision::Refuse : CloseDecision::RefuseWithBox;
    }
    if (options_changed || files_changed)
        return CloseDecision::AskDiscard;
    return CloseDecision::Close;
}

std::string DiscardCaption(bool options_changed, bool files_changed)
{
    if (options_changed && files_changed)
        return "Selected files and options may have changed but not saved!";
    if (files_changed)
        return "Selected files may have changed but not saved!";
    if (options_changed)
        return "Selected options may have changed but not saved!";
    return "";
}

const char *RunEndLine(int result)
{
    return result == 0 ? "**** Analysis finished ****\n" : "**** Analysis finished - abnormal return ****\n";
}

std::string FileCheckCaption(const std::string &path)
{
    struct stat st{};
    // stat follows symbolic links, so a dangling link counts as missing. An existing file whose
    // name contains "*" or "?" passes, because wildcards are looked for only after this test
    // fails.
    if (!path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return "";
    if (path.find_first_of("*?") != std::string::npos)
        return "Error: No file selected";
    return "Error: File not found";
}
