// The option model of the window shell: the options record, the option table
// and its handlers, the passes over the table, and the seams through which a
// handler asks the user (yes/no questions, option dialogs).
//
// Plain C++: both window programs share it, and it needs no display.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Tool kinds: one bit per program name, 0 for an unknown name.
enum : uint32_t {
    TOOL_ZOK = 1,   // ZOKWIN
    TOOL_ZEB = 2,   // ZEBWIN
    TOOL_ZAV = 4,   // ZAVWIN
    TOOL_ZIR = 8,   // ZIRWIN
    TOOL_ZAP = 16,  // ZAPWIN
    TOOL_ZUM = 32,  // ZUMWIN
    TOOL_ZOD = 64,  // ZODWIN
    TOOL_ALL = 127,
};

// Handler modes.
enum {
    OPTION_RESET = 1,
    OPTION_EDIT = 2,
    OPTION_READ_INI = 4,
    OPTION_WRITE_INI = 8,
    OPTION_APPEND_ARGS = 16,
};

using OptionList = std::vector<std::string>;

struct OptionsRecord {
    // The main window's INI path, read at every transfer; null reads as "".
    const std::string *ini_path = nullptr;
    std::string start_directory;
    std::string working_directory;
    uint32_t tool_mask = 0;
    int options_changed = 0;
    int files_changed = 0;
    OptionList help_files;     // "description;file" lines
    OptionList manual_input;   // free command-line words

    // Source view settings (row "external_view").
    int option_external_sourceview = 0;
    int option_sourceview_color = 1;
    int option_sourceview_courier_font = 0;
    int option_external_sourceview_devstudio = 0;
    std::string option_external_sourceview_application;

    // Option values; scalars are named after their INI keys, lists after
    // their INI sections ("OPTION -D" is list_D).
    std::string option_B_name;
    int option_Cpp = 0;
    int option_CALL = 0;
    int option_CLIPPER = 0;
    int option_COMMON = 0;
    std::string option_CSSLST;
    std::string option_CSSSRC;
    int option_CTAGS = 0;
    std::string option_CTAGS_name;
    int option_C = 0;
    int option_C_s = 0;
    int option_CPPWARN = 0;
    OptionList list_D;
    int option_DOT = 0;
    std::string option_DOT_name;
    int option_DOT_LOC = 0;
    int option_DOT_ELEM = 0;
    OptionList list_E;
    int option_F = 0;
    int option_FILES = 0;
    int option_FILESDIR = 0;
    int option_FORTRAN77 = 0;
    int option_FORTRAN90 = 0;
    int option_G = 0;
    std::string option_G_name;
    int option_GML = 0;
    std::string option_GML_name;
    int option_GML_LOC = 0;
    int option_GML_ELEM = 0;
    int option_HTML = 0;
    std::string option_HTML_path;
    int option_HTMLHELP = 0;
    std::string option_HTMLPRE;
    int option_I = 0;
    OptionList list_I;
    int option_I8P3 = 0;
    std::string option_J;
    int option_L = 0;
    int option_L_L = 0;
    int option_L_plus = 0;
    OptionList list_LIB;
    int option_M = 0;
    int option_N = 0;
    int option_NOCPPCMT = 0;
    int option_NOCPPONCE = 0;
    int option_NODIGRAPH = 0;
    int option_NOGNUCPP = 0;
    int option_NOINTR = 0;
    int option_NOLIB = 0;
    int option_NOPROT = 0;
    int option_NOREL = 0;
    int option_NOREPLACE = 0;
    int option_NOUNSAFE = 0;
    int option_NOWARN72 = 0;
    OptionList list_O;
    int option_P = 0;
    OptionList list_P;
    OptionList list_Q;
    int option_R = 0;
    int option_RATIONAL = 0;
    int option_RTF = 0;
    std::string option_RTF_name;
    OptionList list_S;
    int option_T = 8;
    std::string option_T_type;
    std::string option_T_model;
    int option_TAGS = 0;
    std::string option_TAGS_name;
    OptionList list_U;
    int option_USYSCMT = 0;
    int option_V = 0;
    int option_VCG = 0;
    std::string option_VCG_name;
    int option_VCG_LOC = 0;
    int option_VCG_ELEM = 0;
    int option_W = 6;
    int option_XLAMBDA = 0;
    int option_XSCHEME = 0;
    int option_Z = 0;
    int option_Z_s = 0;
    int option__a = 0;
    OptionList list_asmb;
    OptionList list_asmc;
    OptionList list_asme;
    int asm_name_case = 0;   // -1 lower case, 1 upper case, 0 neither
    int option__b = 0;
    OptionList list_calldef;
    int option__charwarn = 0;
    int option__cmdline = 0;
    int option__c = 0;
    int option__c_s = 0;
    int option__daVinci = 0;
    std::string option__daVinci_name;
    int option__daVinci_LOC = 0;
    int option__daVinci_ELEM = 0;
    int option__defmacro = 0;
    int option__dirstat = 0;
    int option__d = 0;
    int option__d_n = 0;
    int option__e = 0;
    std::string option__e_char;
    int option__filetree = 0;
    std::string option__font;
    OptionList list_funcdef;
    int option__f = 0;
    int option__g = 0;
    std::string option__g_name;
    int option__ignoflow = 0;
    OptionList list__i;
    int option__inctrace = 0;
    int option__l = 0;
    int option__l_1 = 0;
    std::string option__lbpfile = "-1";
    std::string option__lbpfunc = "-1";
    std::string option__lcpfile = "-1";
    std::string option__lcpfunc = "-1";
    std::string option__leptype = "-1";
    std::string option__lfpfile = "-1";
    std::string option__llpfile = "-1";
    std::string option__lopfile = "-1";
    std::string option__llpfunc = "-1";
    std::string option__ltpfile = "-1";
    int option__m = 0;
    std::string option__m_name;
    int option__n = 0;
    int option__n_a = 0;
    int option__noundef = 0;
    std::string option__o_name;
    int option__oom = 0;
    int option__q_n = 19;
    int option__tabwarn = 0;
    int option__time = 0;
    int option__touch = 0;
    int option__u = 0;
    std::string option__v_path;
    int option__y = 0;
    int option__z = 0;
    int option__dollar = 0;
    int option__question_mark = 0;
    int option__double_question_mark = 0;

    const std::string &IniPath() const;
};

// ---------------------------------------------------------------------------
// Seams to the user. The window program installs message boxes and dialogs;
// tests install scripts.

enum class PromptAnswer { Yes, No, Cancel };

class Prompts {
public:
    virtual ~Prompts() = default;
    // A question box with Yes, No and Cancel (closing it counts as Cancel).
    virtual PromptAnswer AskYesNo(const std::string &title, const std::string &message) = 0;
    // An error box with an exclamation icon and an OK button.
    virtual void ShowError(const std::string &text, const std::string &caption) = 0;
};

enum class DialogControlKind { CheckBox, Text, Number, MultiLine, DropList, FileName, Folder };

// One control of an option dialog: its id and value. A check box holds "1"
// or "0"; a multi-line field its lines, each followed by "\r\n"; a drop list
// the chosen text, with the choices beside it.
struct DialogControl {
    int id = 0;
    DialogControlKind kind = DialogControlKind::Text;
    std::string value;
    std::vector<std::string> choices;
    bool enabled = true;
};

struct DialogRequest {
    std::string dialog_class;      // "CSelect2Dialog", "CFileDialog", ...
    std::string template_name;     // "OPTION_CS"; empty for file and folder dialogs
    std::string title;             // file and folder dialogs
    std::string filter;            // the file filter of a file button or dialog
    std::vector<DialogControl> controls;
    const DialogControl *Find(int id) const;
};

struct DialogResult {
    bool ok = false;
    std::vector<DialogControl> controls;   // the controls as they stood at OK
    const DialogControl *Find(int id) const;
    std::string Value(int id) const;       // "" when the control is missing
    bool Checked(int id) const;
};

class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // Runs the dialog modally, owned by parent (a window of the program or
    // null), and reports Cancel or OK with the controls' values.
    virtual DialogResult Run(const DialogRequest &request, void *parent) = 0;
};

// Installs the seams; each returns the one installed before. Without one,
// questions answer Cancel, errors go to standard error and dialogs cancel.
Prompts *SetOptionPrompts(Prompts *prompts);
DialogRunner *SetOptionDialogRunner(DialogRunner *runner);
Prompts &OptionPrompts();
DialogRunner &OptionDialogRunner();

// ---------------------------------------------------------------------------
// The table.

struct OptionEntry;

// (record, row, argument list, mode, parent). args is given only in
// OPTION_APPEND_ARGS; parent owns the dialogs of OPTION_EDIT.
using OptionHandler = void (*)(OptionsRecord &record, const OptionEntry *entry,
                               std::vector<std::string> *args, int mode, void *parent);

// What a family handler needs of its row: fields, keys, words and dialog.
struct OptionBinding {
    int OptionsRecord::*flag = nullptr;
    int OptionsRecord::*flag2 = nullptr;
    int OptionsRecord::*flag3 = nullptr;
    std::string OptionsRecord::*text = nullptr;
    std::string OptionsRecord::*text2 = nullptr;
    OptionList OptionsRecord::*list = nullptr;
    const char *key = nullptr;
    const char *key2 = nullptr;
    const char *key3 = nullptr;
    const char *section = nullptr;
    const char *word = nullptr;     // the base word or list prefix
    const char *word2 = nullptr;    // the word with the modifier
    const char *dialog = nullptr;   // template name
    int id1 = 0, id2 = 0, id3 = 0;
    int value = 0;                  // reset value of a number; own value of an asm row
    const char *filter = nullptr;
    int OptionsRecord::*other = nullptr;   // the other flag of an exclusive pair
};

struct OptionEntry {
    const char *syntax;
    const char *description;
    OptionHandler handler;
    uint32_t tool_mask;
    int in_dialog;
    int in_passes;
    OptionBinding binding;
};

// The 125 rows, then an end row whose syntax is null.
extern const OptionEntry option_table[];
constexpr int OPTION_ROW_COUNT = 125;

// ---------------------------------------------------------------------------
// The model.

// The tool kind of a program name ("ZOKWIN" ... "ZODWIN", exact), else 0.
uint32_t ToolMaskOfProgram(const std::string &program_name);
void InitOptionsRecord(OptionsRecord &record, const std::string &program_name,
                       const std::string &ini_path);
void ResetAllOptions(OptionsRecord &record);
// The first row of the record's kind whose syntax equals the text exactly.
const OptionEntry *FindOption(const OptionsRecord &record, const std::string &text);
// Runs one pass (OPTION_READ_INI, OPTION_WRITE_INI or OPTION_APPEND_ARGS)
// over the rows of the record's kind that take part in passes.
void RunOptionPass(OptionsRecord &record, int mode, std::vector<std::string> *args, void *parent);
// The words of every option of the record's kind, in table order.
std::vector<std::string> OptionWords(OptionsRecord &record);

// 1 on Yes, 0 on No, current on Cancel.
int AskYesNo(const std::string &text, int current);

void ProfileInt(int &value, const char *key, const std::string &ini_path, bool write);
void ProfileString(std::string &value, const char *key, const std::string &ini_path, bool write);
void ProfileList(OptionList &list, const char *section, const std::string &ini_path, bool write);
bool ListContains(const OptionList &list, const std::string &text);
void AppendPrefixed(std::vector<std::string> &args, const OptionList &list, const std::string &prefix);

// Trims one line of a multi-line field: blanks (spaces only) go from both
// ends; a text of 4 or more characters has every run of blanks inside cut
// to one.
void TrimListLine(std::string &text);
// The list of a multi-line field: every line trimmed, empty lines and lines
// taken already (exact comparison) dropped.
OptionList ListFromLines(const std::string &text);

// Handlers that main-window commands call directly (entry may be null).
void HandleDatabaseOption(OptionsRecord &record, const OptionEntry *entry,
                          std::vector<std::string> *args, int mode, void *parent);   // "-G[name]"
void HandleManualInput(OptionsRecord &record, const OptionEntry *entry,
                       std::vector<std::string> *args, int mode, void *parent);      // "manual_input"
void HandleSourceView(OptionsRecord &record, const OptionEntry *entry,
                      std::vector<std::string> *args, int mode, void *parent);       // "external_view"
