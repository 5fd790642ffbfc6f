// The run control of the window programs without any window: the words of a
// run, the browse-only words, the database name of a browse run, the program's
// own switches, the menu states and the status popup.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "shell/options/ini_frame.h"
#include "shell/options/options.h"

// Command ids of the main menu.
enum : int {
    CMD_SELECT_FILES = 10000, CMD_SELECT_FILELIST = 10001, CMD_SELECT_OPTIONLIST = 10002,
    CMD_SELECT_SEARCHLIST = 10003, CMD_SELECT_DEFINELIST = 10004, CMD_SELECT_UNDEFINELIST = 10005,
    CMD_SELECT_OFFSETNAMELIST = 10006, CMD_SELECT_LIBRARYLIST = 10007, CMD_SELECT_BUILTINLIST = 10008,
    CMD_SELECT_FILESEARCHLIST = 10009, CMD_HELP_FILES = 10010,
    CMD_EDIT_OPTIONS = 10015, CMD_SHOW_OPTIONS = 10016, CMD_READ_INI = 10020, CMD_WRITE_INI = 10021,
    CMD_CLEAR_ALL = 10022, CMD_CLEAR_FILES = 10023, CMD_CLEAR_OPTIONS = 10024, CMD_MANUAL_INPUT = 10025,
    CMD_WORKING_DIRECTORY = 10026,
    CMD_ANALYZE = 10040, CMD_ANALYZE_TREE = 10041, CMD_ANALYZE_LIST = 10042, MSG_BATCH_ANALYZE = 10043,
    CMD_PAUSE = 10044, CMD_CONTINUE = 10045, CMD_STOP = 10046, CMD_ABORT = 10047,
    CMD_PROGRESS_STEP = 10049, CMD_SOURCE_VIEW = 10051,
    CMD_BROWSE_TREE = 10055, CMD_BROWSE_LIST = 10056, CMD_WRITE_DATABASE = 10057, CMD_STOP_BROWSE = 10058,
    MSG_CLOSE_BROWSE_VIEW = 10059, CMD_SOURCE_VIEW_OPTIONS = 10060,
    CMD_HELP = 10070, CMD_HELP_THEMES = 10071, CMD_HELP_ATOZ = 10072, CMD_ABOUT = 10073,
    CMD_COPY_MESSAGES = 11000, CMD_SELECT_ALL_MESSAGES = 11001, CMD_UNSELECT_MESSAGES = 11002,
    CMD_CLEAR_MESSAGES = 11003, CMD_EXIT = 57665,
};

// The run's words: the program's own words from start on, the option words in
// table order, the prefixed file lists and the source files.
void BuildArgumentList(std::vector<std::string> &list, const std::vector<std::string> &program_words,
                       size_t start, OptionsRecord &options, const FileLists &lists);

// The words of a browse-only run over database_name.
std::vector<std::string> BrowseOnlyVector(const std::string &database_name, OptionsRecord &options,
                                          const std::vector<std::string> &program_words);

// The database name of a chosen table or .bsc path: a file part made of a
// base name, two letters and ".dbf" (any case) loses the letters and the
// extension; every other path stays whole.
std::string DatabaseNameOfPath(const std::string &path);

// The message lines of Show Options.
std::string ShowOptionsText(const std::vector<std::string> &words);

// The program's own switches, taken from its words (the words taken are
// blanked; word 0 is the program path).
struct ProgramSwitches {
    bool has_wd = false;
    std::string wd_directory;   // empty when "-WD=" had no rest
    bool batch = false;
    std::string batch_ini;      // empty when "-BATCH" had no rest
};
ProgramSwitches ParseProgramWords(std::vector<std::string> &words);

// Menu states: the enabled flag of every command that the run control
// switches, and of the eight popups by position.
class MenuModel {
public:
    static constexpr int POPUP_COUNT = 8;
    MenuModel();   // the idle state at start
    bool Enabled(int id) const;
    bool PopupEnabled(int position) const { return popups_[static_cast<size_t>(position)]; }
    void Set(int id, bool enabled) { items_[id] = enabled; }
    void SetPopup(int position, bool enabled) { popups_[static_cast<size_t>(position)] = enabled; }

    void Running();
    void Paused();
    void Continued();
    void StopChosen();
    void BrowseSession(bool tree, bool database_output_on);
    void BrowseEnded();
    void ViewSwitched(bool to_tree);
    void RunEnded();

private:
    std::map<int, bool> items_;
    std::array<bool, POPUP_COUNT> popups_{};
};

// The status popup: the state line, then the command items in order (0 for
// a separator; sub-menus as -1 "Analyze and Browse", -2 "Browse" followed by
// their items and -3 for the sub-menu's end).
struct StatusState {
    bool running = false;
    bool browse_database_only = false;
    bool browse_tree_requested = false;
    bool browse_list_requested = false;
};
std::string StatusLine(const StatusState &state);
std::vector<int> StatusPopupItems(const MenuModel &menu);

// Close decisions.
enum class CloseDecision { Close, Refuse, RefuseWithBox, Defer, AskDiscard };
// close_after_run is set by the caller on Defer.
CloseDecision DecideClose(bool running, bool browse_session, bool close_after_run, bool options_changed,
                          bool files_changed);
// The caption of the discard question ("" when nothing changed).
std::string DiscardCaption(bool options_changed, bool files_changed);

// The run's end line.
const char *RunEndLine(int result);

// The check every chosen file passes: "" when the path names an existing file
// that is no directory, else the caption of the box that shows the path
// ("Error: No file selected" for a name with wildcards).
std::string FileCheckCaption(const std::string &path);
