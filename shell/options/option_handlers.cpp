// The handler families. A handler answers five modes: reset its fields, let
// the user edit them, read or write them from or to the INI file, append its
// words to the argument list. Dialogs change the fields only on OK.
#include "shell/options/option_handlers.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

using R = OptionsRecord;
using Args = std::vector<std::string>;

// Handlers treat reading and writing as one branch and pass the mode on; the transfer helpers then
// ask is_write for the direction.
bool is_transfer(int mode)
{
    return (mode & (OPTION_READ_INI | OPTION_WRITE_INI)) != 0;
}

bool is_write(int mode)
{
    return mode == OPTION_WRITE_INI;
}

// Finds a table row by its exact syntax text; case counts, so "-G[name]" and "-g[name]" are
// different rows. The table ends at a row with a null syntax, and an unknown text gives nullptr.
const OptionEntry *row_of(const char *syntax)
{
    for (const OptionEntry *e = option_table; e->syntax; ++e)
        if (std::strcmp(e->syntax, syntax) == 0)
            return e;
    return nullptr;
}

DialogControl box(int id, int flag)
{
    DialogControl c;
    c.id = id;
    c.kind = DialogControlKind::CheckBox;
    c.value = flag ? "1" : "0";
    return c;
}

DialogControl field(int id, const std::string &text, DialogControlKind kind = DialogControlKind::Text)
{
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.value = text;
    return c;
}

// A multi-line field shows each item followed by CR LF.
DialogControl lines(int id, const OptionList &list)
{
    std::string text;
    for (const auto &item : list)
        text += item + "\r\n";
    return field(id, text, DialogControlKind::MultiLine);
}

// Puts a request together and gives it to the option dialog runner. A null template name becomes
// an empty string, since a std::string cannot be made from null.
DialogResult run(const char *dialog_class, const char *template_name,
                 std::vector<DialogControl> controls, void *parent,
                 const std::string &filter = std::string(), const std::string &title = std::string())
{
    DialogRequest request;
    request.dialog_class = dialog_class;
    request.template_name = template_name ? template_name : "";
    request.controls = std::move(controls);
    request.filter = filter;
    request.title = title;
    return OptionDialogRunner().Run(request, parent);
}

} // namespace

// Splits the text of a multi-line field into list items. CR, LF and CR LF each end one line. Lines
// are trimmed before the tests, so blank lines and repeats are dropped and the first of equal
// items keeps its place.
OptionList ListFromLines(const std::string &text)
{
    OptionList list;
    size_t start = 0;
    // Runs up to text.size() itself so that a last line without a line end is stored too. For
    // "a\r\nb" the break at 1 stores "a" and sets start to 3, and i = 4 stores "b".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n')
            continue;
        std::string line = text.substr(start, i - start);
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
        TrimListLine(line);
        if (!line.empty() && !ListContains(list, line))
            list.push_back(line);
    }
    return list;
}

namespace {

// An unsigned decimal number as a number dialog takes it: digits only,
// blanks around them allowed, within the range of the field.
bool parse_unsigned(const std::string &text, int *value)
{
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos)
        return false;
    size_t e = text.find_last_not_of(" \t");
    long long n = 0;
    for (size_t i = b; i <= e; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
        // Tested after each digit, so n cannot overflow however long the entry is. 2147483647
        // passes and 2147483648 is refused; *value is not touched on a refusal.
        if (n > INT_MAX)
            return false;
    }
    *value = static_cast<int>(n);
    return true;
}

// Runs a number dialog until it ends with Cancel or with a valid number in
// the given field (or the box given as box_id unchecked): an entry that is
// no unsigned number keeps the dialog open.
DialogResult run_number_dialog(const char *dialog_class, const char *template_name,
                               std::vector<DialogControl> controls, int number_id, int box_id,
                               void *parent, int *number)
{
    // Each pass shows the dialog again with what the user entered last. *number is set only by a
    // valid entry, so it keeps the caller's value after Cancel or with the box unticked.
    for (;;) {
        DialogResult result = run(dialog_class, template_name, controls, parent);
        if (!result.ok)
            return result;
        // A box_id of 0 means the dialog has no box; OK then needs a valid number.
        if (box_id && !result.Checked(box_id))
            return result;
        if (parse_unsigned(result.Value(number_id), number))
            return result;
        controls = result.controls;
    }
}

// A signed decimal number at the start of the text (blanks skipped), as
// strtol reads it; *end receives the index after it.
bool leading_number(const std::string &text, size_t from, long *value, size_t *end)
{
    // The start index must not exceed text.size(). At the terminator strtol finds no digits and
    // leaves stop at s, which counts as no number.
    const char *s = text.c_str() + from;
    char *stop = nullptr;
    long n = std::strtol(s, &stop, 10);
    if (stop == s)
        return false;
    *value = n;
    *end = from + static_cast<size_t>(stop - s);
    return true;
}

// A field read as a signed number; a field that is no number counts as 0.
int signed_field(const std::string &text)
{
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos)
        return 0;
    size_t e = text.find_last_not_of(" \t");
    std::string t = text.substr(b, e - b + 1);
    long n = 0;
    size_t end = 0;
    // The number must fill the trimmed field to its end: " -4 " gives -4, but "12x" stops at index
    // 2 of 3 and gives 0, as does a value outside the int range.
    if (!leading_number(t, 0, &n, &end) || end != t.size() || n < INT_MIN || n > INT_MAX)
        return 0;
    return static_cast<int>(n);
}

// The member pointer says which field of the record to move, so one helper serves many options;
// the mode decides between reading and writing.
void transfer_int(R &record, int R::*field, const char *key, int mode)
{
    ProfileInt(record.*field, key, record.IniPath(), is_write(mode));
}

void transfer_text(R &record, std::string R::*field, const char *key, int mode)
{
    ProfileString(record.*field, key, record.IniPath(), is_write(mode));
}

void transfer_list(R &record, OptionList R::*field, const char *section, int mode)
{
    ProfileList(record.*field, section, record.IniPath(), is_write(mode));
}

// The ten metrics limits in the order of their keys and words.
struct Limit {
    // The name under which FindOption is asked whether the program has this limit.
    const char *syntax;
    std::string R::*text;
    const char *key;
    // The argument without its number, which is joined directly: "-lcpfile" and "30" give
    // "-lcpfile30".
    const char *word;
};
const Limit limits[] = {
    {"-lbpfile#", &R::option__lbpfile, "option__lbpfile", "-lbpfile"},
    {"-lbpfunc#", &R::option__lbpfunc, "option__lbpfunc", "-lbpfunc"},
    {"-lcpfile#", &R::option__lcpfile, "option__lcpfile", "-lcpfile"},
    {"-lcpfunc#", &R::option__lcpfunc, "option__lcpfunc", "-lcpfunc"},
    {"-leptype#", &R::option__leptype, "option__leptype", "-leptype"},
    {"-lfpfile#", &R::option__lfpfile, "option__lfpfile", "-lfpfile"},
    {"-llpfile#", &R::option__llpfile, "option__llpfile", "-llpfile"},
    {"-llpfunc#", &R::option__llpfunc, "option__llpfunc", "-llpfunc"},
    {"-lopfile#", &R::option__lopfile, "option__lopfile", "-lopfile"},
    {"-ltpfile#", &R::option__ltpfile, "option__ltpfile", "-ltpfile"},
};

// The limits dialog shows them in its own order, with fields 5410 ... 5419.
const int limit_dialog_order[] = {0, 1, 2, 3, 4, 5, 6, 8, 7, 9};

} // namespace

// The default level, which is also the highest one offered: 6 if tool_mask has TOOL_ZOK or
// TOOL_ZEB, otherwise 4.
int WarningLevelReset(uint32_t tool_mask)
{
    return (tool_mask & (TOOL_ZOK | TOOL_ZEB)) ? 6 : 4;
}

int WarningLevelHighest(uint32_t tool_mask)
{
    return WarningLevelReset(tool_mask);
}

// Handles an option that is a single flag; only a set flag adds its word. Which field, key and
// word to use comes from entry->binding, so the code itself knows no option by name.
OPTION_HANDLER(HandleYesNo)
{
    (void)parent;
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode))
        transfer_int(record, b.flag, b.key, mode);
    else if (mode == OPTION_RESET)
        record.*b.flag = 0;
    else if (mode == OPTION_EDIT)
        record.*b.flag = AskYesNo(entry->description, record.*b.flag);
    else if (mode == OPTION_APPEND_ARGS && args && record.*b.flag)
        args->push_back(b.word);
}

// Works like HandleYesNo, then clears the flag of the excluded option if the edit left this one
// set. The edit must come first, since the test looks at the new answer.
OPTION_HANDLER(HandleYesNoExclusive)
{
    const OptionBinding &b = entry->binding;
    HandleYesNo(record, entry, args, mode, parent);
    if (mode == OPTION_EDIT && record.*b.flag)
        record.*b.other = 0;
}

// Handles a field that holds a choice rather than a plain flag: the option counts as chosen when
// the field equals b.value, and 0 means not chosen.
OPTION_HANDLER(HandleAsmCase)
{
    (void)parent;
    const OptionBinding &b = entry->binding;
    int &value = record.*b.flag;
    if (is_transfer(mode)) {
        transfer_int(record, b.flag, b.key, mode);
    } else if (mode == OPTION_RESET) {
        value = 0;
    } else if (mode == OPTION_EDIT) {
        std::string title = std::string(entry->description) + "?";
        // Shifts an ASCII small letter to its capital. The first character exists even for an
        // empty description, because of the "?" added above.
        if (title[0] >= 'a' && title[0] <= 'z')
            title[0] = static_cast<char>(title[0] - 'a' + 'A');
        PromptAnswer answer = OptionPrompts().AskYesNo(
            title, value == b.value ? "Current selection is YES" : "Current selection is NO");
        // An answer other than Yes or No leaves the field as it was.
        if (answer == PromptAnswer::Yes)
            value = b.value;
        else if (answer == PromptAnswer::No)
            value = 0;
    } else if (mode == OPTION_APPEND_ARGS && args && value == b.value) {
        args->push_back(b.word);
    }
}

// Handles a flag with a modifier that counts only together with it. The modifier does not add an
// argument but changes it: word2 replaces word when flag2 is set.
OPTION_HANDLER(HandleFlagModifier)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_int(record, b.flag, b.key, mode);
        transfer_int(record, b.flag2, b.key2, mode);
    } else if (mode == OPTION_RESET) {
        record.*b.flag = record.*b.flag2 = 0;
    } else if (mode == OPTION_EDIT) {
        DialogResult r = run("CSelect2Dialog", b.dialog,
                             {box(b.id1, record.*b.flag), box(b.id2, record.*b.flag2)}, parent);
        if (r.ok) {
            record.*b.flag = r.Checked(b.id1) ? 1 : 0;
            // Drops the modifier when the main box is unticked, even if its own box is still
            // ticked. The main flag has to be stored first because this line reads it.
            record.*b.flag2 = record.*b.flag && r.Checked(b.id2) ? 1 : 0;
        }
    } else if (mode == OPTION_APPEND_ARGS && args && record.*b.flag) {
        args->push_back(record.*b.flag2 ? b.word2 : b.word);
    }
}

// Handles a flag with two modifiers that become suffixes of one argument: b.word alone, with "L"
// for flag2, with "+" for flag3, or with "L+" for both. An edit that leaves the first box unticked
// switches off both modifiers.
OPTION_HANDLER(HandleThreeFlags)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_int(record, b.flag, b.key, mode);
        transfer_int(record, b.flag2, b.key2, mode);
        transfer_int(record, b.flag3, b.key3, mode);
    } else if (mode == OPTION_RESET) {
        record.*b.flag = record.*b.flag2 = record.*b.flag3 = 0;
    } else if (mode == OPTION_EDIT) {
        DialogResult r = run("CSelect3Dialog", b.dialog,
                             {box(b.id1, record.*b.flag), box(b.id2, record.*b.flag2),
                              box(b.id3, record.*b.flag3)},
                             parent);
        if (r.ok) {
            int first = r.Checked(b.id1) ? 1 : 0;
            record.*b.flag = first;
            record.*b.flag2 = first && r.Checked(b.id2) ? 1 : 0;
            record.*b.flag3 = first && r.Checked(b.id3) ? 1 : 0;
        }
    } else if (mode == OPTION_APPEND_ARGS && args &&
               (record.*b.flag || record.*b.flag2 || record.*b.flag3)) {
        // Also reached when the file held a modifier without the main flag; the base word is then
        // still added.
        std::string word = b.word;
        if (record.*b.flag2)
            word += "L";
        if (record.*b.flag3)
            word += "+";
        args->push_back(word);
    }
}

// Handles a flag with a text that is joined to the word. Unticking the box clears the text too.
// The text may be empty while the flag is set; the argument is then the bare word.
OPTION_HANDLER(HandleFlagName)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_int(record, b.flag, b.key, mode);
        transfer_text(record, b.text, b.key2, mode);
    } else if (mode == OPTION_RESET) {
        record.*b.flag = 0;
        (record.*b.text).clear();
    } else if (mode == OPTION_EDIT) {
        std::string filter;
        if (b.id3)   // the database button of "-g[name]"
            filter = (record.tool_mask & (TOOL_ZOK | TOOL_ZEB))
                         ? "DBF-Files (.dbf)|*.dbf|Browse Info Files (.bsc)|*.bsc||"
                         : "DBF-Files (.dbf)|*.dbf||";
        DialogResult r = run("CTextInputSelectDialog", b.dialog,
                             {box(b.id1, record.*b.flag), field(b.id2, record.*b.text)}, parent, filter);
        if (r.ok) {
            if (r.Checked(b.id1)) {
                record.*b.flag = 1;
                record.*b.text = r.Value(b.id2);
            } else {
                record.*b.flag = 0;
                (record.*b.text).clear();
            }
        }
    } else if (mode == OPTION_APPEND_ARGS && args && record.*b.flag) {
        args->push_back(b.word + record.*b.text);
    }
}

// Leaves the work to HandleFlagName and afterwards cuts the text to its first character if it came
// from an edit or a read, so ";;" becomes ";".
OPTION_HANDLER(HandleFlagChar)
{
    const OptionBinding &b = entry->binding;
    HandleFlagName(record, entry, args, mode, parent);
    // The delimiter is one character, whatever the dialog or the file held.
    if ((mode == OPTION_EDIT || (is_transfer(mode) && !is_write(mode))) && (record.*b.text).size() > 1)
        (record.*b.text).resize(1);
}

// Handles an option that is just a text. There is no flag: an empty text means the option is off
// and adds no argument.
OPTION_HANDLER(HandleText)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_text(record, b.text, b.key, mode);
    } else if (mode == OPTION_RESET) {
        (record.*b.text).clear();
    } else if (mode == OPTION_EDIT) {
        DialogResult r = run("CTextInputDialog", b.dialog, {field(b.id1, record.*b.text)}, parent);
        if (r.ok)
            record.*b.text = r.Value(b.id1);
    } else if (mode == OPTION_APPEND_ARGS && args && !(record.*b.text).empty()) {
        args->push_back(b.word + record.*b.text);
    }
}

// Replaces only the edit step, whose dialog also gets the file filter of the binding; the other
// modes go to HandleText.
OPTION_HANDLER(HandleStyleSheet)
{
    const OptionBinding &b = entry->binding;
    if (mode == OPTION_EDIT) {
        DialogResult r = run("CTextInputSelectDialog1", b.dialog, {field(b.id1, record.*b.text)},
                             parent, b.filter);
        if (r.ok)
            record.*b.text = r.Value(b.id1);
        return;
    }
    HandleText(record, entry, args, mode, parent);
}

// Handles a number whose default is b.value. Reset stores the default, and the argument is left
// out while the number equals it: with a default of 8, a field of 8 adds nothing and a 4 adds the
// word followed by 4.
OPTION_HANDLER(HandleNumber)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_int(record, b.flag, b.key, mode);
    } else if (mode == OPTION_RESET) {
        record.*b.flag = b.value;
    } else if (mode == OPTION_EDIT) {
        int n = 0;
        DialogResult r = run_number_dialog(
            "CNumberInputDialog", b.dialog,
            {field(b.id1, std::to_string(static_cast<unsigned>(record.*b.flag)), DialogControlKind::Number)},
            b.id1, 0, parent, &n);
        if (r.ok)
            record.*b.flag = n;
    } else if (mode == OPTION_APPEND_ARGS && args && record.*b.flag != b.value) {
        args->push_back(b.word + std::to_string(record.*b.flag));
    }
}

// Handles a flag with a number that counts only while the flag is set. Unticking the box zeroes
// both; a set flag adds the word with the number, even when that is 0.
OPTION_HANDLER(HandleFlagNumber)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_int(record, b.flag, b.key, mode);
        transfer_int(record, b.flag2, b.key2, mode);
    } else if (mode == OPTION_RESET) {
        record.*b.flag = record.*b.flag2 = 0;
    } else if (mode == OPTION_EDIT) {
        int n = 0;
        // Passing b.id1 lets OK through with the box unticked and no valid number; n then stays 0
        // and is not used.
        DialogResult r = run_number_dialog(
            "CNumberInputSelectDialog", b.dialog,
            {box(b.id1, record.*b.flag),
             field(b.id2, std::to_string(static_cast<unsigned>(record.*b.flag2)), DialogControlKind::Number)},
            b.id2, b.id1, parent, &n);
        if (r.ok) {
            if (r.Checked(b.id1)) {
                record.*b.flag = 1;
                record.*b.flag2 = n;
            } else {
                record.*b.flag = record.*b.flag2 = 0;
            }
        }
    } else if (mode == OPTION_APPEND_ARGS && args && record.*b.flag) {
        args->push_back(b.word + std::to_string(record.*b.flag2));
    }
}

// Handles the warning level, whose default depends on tool_mask. With a default of 4, level 4 adds
// no argument and level 2 adds the word followed by 2.
OPTION_HANDLER(HandleWarningLevel)
{
    const OptionBinding &b = entry->binding;
    int reset = WarningLevelReset(record.tool_mask);
    if (is_transfer(mode)) {
        transfer_int(record, b.flag, b.key, mode);
    } else if (mode == OPTION_RESET) {
        record.*b.flag = reset;
    } else if (mode == OPTION_EDIT) {
        DialogControl list = field(b.id1, "", DialogControlKind::DropList);
        for (int level = 0; level <= WarningLevelHighest(record.tool_mask); ++level) {
            list.choices.push_back(std::to_string(level));
            if (level == record.*b.flag)
                list.value = list.choices.back();
        }
        // A stored level outside the list, such as 9 when the choices end at 4, matches no choice;
        // the dialog then starts at "0", and Cancel leaves the 9 in place.
        if (list.value.empty())
            list.value = list.choices.front();
        DialogResult r = run("CComboNumber1Dialog", b.dialog, {list}, parent);
        if (r.ok)
            record.*b.flag = std::atoi(r.Value(b.id1).c_str());
    } else if (mode == OPTION_APPEND_ARGS && args && record.*b.flag != reset) {
        args->push_back(b.word + std::to_string(record.*b.flag));
    }
}

// Handles a compiler type and a model picked from fixed lists. "[not defined]" is only what the
// dialog shows for an empty text; OK turns it back into an empty text, so it never reaches the
// argument.
OPTION_HANDLER(HandleCompilerType)
{
    static const char *const types[] = {
        "[not defined]", "MSC51", "MSC70", "MSVC15", "MSVC22", "MSVC40", "MSVC41",
        "MSVC42", "MSVC50", "TC10", "BC20", "BC31", "BC10OS2", "WATCOMC100",
        "GNUC222", "GNUC263", "GNUC272", "GNUC2721", "GNUC281", "I960",
        "GNUC12"};   // this system's gcc, the engines' choice when none is set
    static const char *const models[] = {"[not defined]", "TINY", "SMALL", "MEDIUM", "COMPACT",
                                         "LARGE", "HUGE", "KA", "KB", "SA", "SB", "MC", "CA"};
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_text(record, b.text, b.key, mode);
        transfer_text(record, b.text2, b.key2, mode);
    } else if (mode == OPTION_RESET) {
        (record.*b.text).clear();
        (record.*b.text2).clear();
    } else if (mode == OPTION_EDIT) {
        // Starts at the first choice and moves to the stored value if the list has it, so an
        // unknown value is shown as "[not defined]".
        auto drop = [](int id, const std::string &value, const char *const *choices, size_t n) {
            DialogControl c = field(id, choices[0], DialogControlKind::DropList);
            for (size_t i = 0; i < n; ++i) {
                c.choices.push_back(choices[i]);
                if (value == choices[i])
                    c.value = choices[i];
            }
            return c;
        };
        DialogResult r = run("CComboText2Dialog", b.dialog,
                             {drop(b.id1, record.*b.text, types, std::size(types)),
                              drop(b.id2, record.*b.text2, models, std::size(models))},
                             parent);
        if (r.ok) {
            std::string type = r.Value(b.id1), model = r.Value(b.id2);
            record.*b.text = type == types[0] ? std::string() : type;
            record.*b.text2 = model == models[0] ? std::string() : model;
        }
    } else if (mode == OPTION_APPEND_ARGS && args && !(record.*b.text).empty()) {
        // The model is only a suffix of the type: MSC70 with LARGE gives the word and
        // "MSC70,LARGE", and a model without a type adds nothing.
        std::string word = b.word + record.*b.text;
        if (!(record.*b.text2).empty())
            word += "," + record.*b.text2;
        args->push_back(word);
    }
}

// Handles a list kept in an INI section of its own rather than under a key. Editing shows one item
// per line and rebuilds the list with ListFromLines, so OK also removes blank and repeated lines.
OPTION_HANDLER(HandleList)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_list(record, b.list, b.section, mode);
    } else if (mode == OPTION_RESET) {
        (record.*b.list).clear();
    } else if (mode == OPTION_EDIT) {
        DialogResult r = run("CBox1Dialog", b.dialog, {lines(b.id1, record.*b.list)}, parent);
        if (r.ok)
            record.*b.list = ListFromLines(r.Value(b.id1));
    } else if (mode == OPTION_APPEND_ARGS && args) {
        AppendPrefixed(*args, record.*b.list, b.word);
    }
}

// Handles a flag and a list that share one word but are independent: a set flag adds the bare
// word, the list items follow with the word as their prefix, and clearing the flag keeps the list.
OPTION_HANDLER(HandleFlagList)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_int(record, b.flag, b.key, mode);
        transfer_list(record, b.list, b.section, mode);
    } else if (mode == OPTION_RESET) {
        record.*b.flag = 0;
        (record.*b.list).clear();
    } else if (mode == OPTION_EDIT) {
        DialogResult r = run(b.id3 ? "CBox3Dialog" : "CBox2Dialog", b.dialog,
                             {box(b.id1, record.*b.flag), lines(b.id2, record.*b.list)}, parent);
        if (r.ok) {
            record.*b.flag = r.Checked(b.id1) ? 1 : 0;
            record.*b.list = ListFromLines(r.Value(b.id2));
        }
    } else if (mode == OPTION_APPEND_ARGS && args) {
        if (record.*b.flag)
            args->push_back(b.word);
        AppendPrefixed(*args, record.*b.list, b.word);
    }
}

OPTION_HANDLER(HandleFileSearchList)
{
    const OptionBinding &b = entry->binding;
    if (mode == OPTION_EDIT) {
        // A row of label|pattern pairs that ends in a single "|", so that the next pair can be
        // joined to it; the closing "||" comes with the last pair below.
        std::string filter =
            "C/C++ Files (.c;.cpp;.cc;.cxx)|*.c;*.cpp;*.cc;*.cxx|C Files (.c)|*.c|"
            "C++ Files (.cpp;.cc;.cxx)|*.cpp;*.cc;*.cxx|Include Files (.h)|*.h|"
            "Include Files (.hpp;.hh;.hxx)|*.hpp;*.hh;*.hxx|Include Files (.inc)|*.inc|";
        filter += (record.tool_mask & TOOL_ZOK)
                      ? "Assembler Files (.asm;.s)|*.asm;*.s|All Files (*.*)|*.*||"
                      : "All Files (*.*)|*.*||";
        DialogResult r = run("CBox4Dialog", b.dialog, {lines(b.id1, record.*b.list)}, parent, filter);
        if (r.ok)
            record.*b.list = ListFromLines(r.Value(b.id1));
        return;
    }
    HandleList(record, entry, args, mode, parent);
}

// Handles the type sizes, kept as one text such as "0,1,2,4,4,4,8,8*4,4": eight sizes, a star,
// then the two pointer sizes. An empty text means the option is off. Editing takes the text apart
// into ten fields and joins them again on OK.
OPTION_HANDLER(HandleTypeSizes)
{
    const OptionBinding &b = entry->binding;
    if (mode != OPTION_EDIT) {
        if (is_transfer(mode))
            transfer_text(record, b.text, b.key, mode);
        else if (mode == OPTION_RESET)
            (record.*b.text).clear();
        else if (mode == OPTION_APPEND_ARGS && args && !(record.*b.text).empty())
            args->push_back(b.word + record.*b.text);
        return;
    }
    // Box 5050 and the ten size fields 5051 ... 5060: void, char, short,
    // int, long, float, double, long double, data pointer, code pointer.
    const std::string &text = record.*b.text;
    std::vector<DialogControl> controls{box(5050, !text.empty())};
    std::vector<std::string> values(10);
    if (!text.empty()) {
        size_t at = 0;
        // Stops once the index has passed the end: after a last number it is text.size() + 1,
        // which leading_number must not be given. A text that breaks off early leaves the
        // remaining fields blank.
        for (int i = 0; i < 10 && at <= text.size(); ++i) {
            long n = 0;
            size_t end = 0;
            if (!leading_number(text, at, &n, &end))
                break;
            values[static_cast<size_t>(i)] = std::to_string(n);
            at = end + 1;   // past the comma or the star
        }
    }
    for (int i = 0; i < 10; ++i)
        controls.push_back(field(5051 + i, values[static_cast<size_t>(i)], DialogControlKind::Number));
    DialogResult r = run("CBSizesDialog", b.dialog, controls, parent);
    if (!r.ok)
        return;
    if (!r.Checked(5050)) {
        (record.*b.text).clear();
        return;
    }
    int n[10];
    // A blank or malformed field becomes 0, so the text has ten numbers whenever the box is
    // ticked.
    for (int i = 0; i < 10; ++i)
        n[i] = signed_field(r.Value(5051 + i));
    // Ten ints of at most 11 characters, nine separators and the terminator need 120 bytes.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d,%d,%d,%d,%d*%d,%d", n[0], n[1], n[2], n[3], n[4],
                  n[5], n[6], n[7], n[8], n[9]);
    record.*b.text = buf;
}

// Serves all limits through one option: each mode walks the limits table instead of using the
// fields of the binding. Only a limit other than "-1" adds an argument.
OPTION_HANDLER(HandleLimits)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        // A limit missing from the file, or stored empty, is no limit: an
        // empty text would put a word without a number on the command line.
        for (const Limit &l : limits) {
            transfer_text(record, l.text, l.key, mode);
            if ((record.*l.text).empty())
                record.*l.text = "-1";
        }
    } else if (mode == OPTION_RESET) {
        for (const Limit &l : limits)
            record.*l.text = "-1";
    } else if (mode == OPTION_APPEND_ARGS && args) {
        for (const Limit &l : limits)
            if (record.*l.text != "-1")
                args->push_back(l.word + record.*l.text);
    } else if (mode == OPTION_EDIT) {
        std::vector<DialogControl> controls;
        for (int i = 0; i < 10; ++i) {
            // Field 5410 + i shows the limit at limit_dialog_order[i], not at i: 5417 belongs to
            // "-lopfile" and 5418 to "-llpfunc". The loop after OK must use the same mapping.
            const Limit &l = limits[limit_dialog_order[i]];
            const std::string &text = record.*l.text;
            DialogControl c = field(5410 + i, text == "-1" ? std::string() : text);
            // A limit the program does not have is shown disabled and blank, and OK sets it to
            // "-1".
            c.enabled = FindOption(record, l.syntax) != nullptr;
            if (!c.enabled)
                c.value.clear();
            controls.push_back(c);
        }
        DialogResult r = run("CLimitsDialog", b.dialog, controls, parent);
        if (!r.ok)
            return;
        for (int i = 0; i < 10; ++i) {
            const Limit &l = limits[limit_dialog_order[i]];
            std::string &text = record.*l.text;
            if (!FindOption(record, l.syntax)) {
                text = "-1";
                continue;
            }
            text = r.Value(5410 + i);
            if (text.empty())
                text = "-1";
            long n = 0;
            size_t end = 0;
            if (!leading_number(text, 0, &n, &end))
                n = 0;
            // An empty entry has become "-1" above and stays so. An entry without a leading number
            // or below -1 becomes "0", as with "abc" (n = 0) and "-5".
            if (n < -1 || n == 0)
                text = "0";
            // This limit is held within 0 to 100, so "250" becomes "100". The exact text "-1" is
            // exempt, but another spelling such as "-01" gives n = -1 and becomes "0".
            if (l.text == &R::option__lcpfile && text != "-1") {
                if (n < 0)
                    text = "0";
                else if (n > 100)
                    text = "100";
            }
        }
    }
}

// Handles a flag with two texts. The first is joined to the word; the second makes an argument of
// its own with word2, and only if it is not empty. Unticking the box clears both texts.
OPTION_HANDLER(HandleHtml)
{
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode)) {
        transfer_int(record, b.flag, b.key, mode);
        transfer_text(record, b.text, b.key2, mode);
        transfer_text(record, b.text2, b.key3, mode);
    } else if (mode == OPTION_RESET) {
        record.*b.flag = 0;
        (record.*b.text).clear();
        (record.*b.text2).clear();
    } else if (mode == OPTION_EDIT) {
        DialogResult r = run("CTextInputSelectDialogText2", b.dialog,
                             {box(b.id1, record.*b.flag), field(b.id2, record.*b.text),
                              field(b.id3, record.*b.text2)},
                             parent);
        if (r.ok) {
            if (r.Checked(b.id1)) {
                record.*b.flag = 1;
                record.*b.text = r.Value(b.id2);
                record.*b.text2 = r.Value(b.id3);
            } else {
                record.*b.flag = 0;
                (record.*b.text).clear();
                (record.*b.text2).clear();
            }
        }
    } else if (mode == OPTION_APPEND_ARGS && args && record.*b.flag) {
        args->push_back(b.word + record.*b.text);
        if (!(record.*b.text2).empty())
            args->push_back(b.word2 + record.*b.text2);
    }
}

OPTION_HANDLER(HandleFontFile)
{
    const OptionBinding &b = entry->binding;
    if (mode == OPTION_EDIT) {
        DialogResult r = run("CFileDialog", "", {field(1152, record.*b.text, DialogControlKind::FileName)},
                             parent, "", "Font Color File Selection");
        // Cancel removes the font file.
        record.*b.text = r.ok ? r.Value(1152) : std::string();
        return;
    }
    HandleText(record, entry, args, mode, parent);
}

// Edits with a folder dialog that starts without the old path. An empty result keeps the old path,
// so an edit cannot clear the option; a reset does.
OPTION_HANDLER(HandleIntermediatePath)
{
    const OptionBinding &b = entry->binding;
    if (mode == OPTION_EDIT) {
        DialogResult r = run("BrowseForFolder", "", {field(0, std::string(), DialogControlKind::Folder)},
                             parent, "", "Intermediate Path (option -v)");
        if (r.ok && !r.Value(0).empty())
            record.*b.text = r.Value(0);
        return;
    }
    HandleText(record, entry, args, mode, parent);
}

// Handles the help file list, which adds no arguments. HandleList would append it, so only its
// edit step is used and OPTION_APPEND_ARGS does nothing here.
OPTION_HANDLER(HandleHelpFiles)
{
    static const OptionEntry *row = row_of("helpfiles");
    if (!entry)
        entry = row;
    if (mode == OPTION_EDIT) {
        HandleList(record, entry, args, mode, parent);
        return;
    }
    const OptionBinding &b = entry->binding;
    if (is_transfer(mode))
        transfer_list(record, b.list, b.section, mode);
    else if (mode == OPTION_RESET)
        (record.*b.list).clear();
}

// May be called without an entry and then works on the "-G[name]" row. The option table has to
// contain that row, because HandleFlagName reads the binding at once.
void HandleDatabaseOption(OptionsRecord &record, const OptionEntry *entry,
                          std::vector<std::string> *args, int mode, void *parent)
{
    static const OptionEntry *row = row_of("-G[name]");
    HandleFlagName(record, entry ? entry : row, args, mode, parent);
}

// Falls back to the "manual_input" row when entry is null and leaves all modes to HandleList,
// arguments included.
void HandleManualInput(OptionsRecord &record, const OptionEntry *entry,
                       std::vector<std::string> *args, int mode, void *parent)
{
    static const OptionEntry *row = row_of("manual_input");
    HandleList(record, entry ? entry : row, args, mode, parent);
}

// Handles the source view settings, naming their fields directly instead of through a binding, so
// entry may be null. They add nothing to the argument list. A reset switches colour on and the
// other flags off.
void HandleSourceView(OptionsRecord &record, const OptionEntry *entry,
                      std::vector<std::string> *args, int mode, void *parent)
{
    (void)entry;
    (void)args;
    static const char *const keys[] = {"option_external_sourceview", "option_sourceview_color",
                                       "option_sourceview_courier_font",
                                       "option_external_sourceview_devstudio"};
    // Runs parallel to keys: flag i is stored under key i, so both arrays must keep the same
    // order.
    int R::*const flags[] = {&R::option_external_sourceview, &R::option_sourceview_color,
                             &R::option_sourceview_courier_font,
                             &R::option_external_sourceview_devstudio};
    const char key_text[] = "option_external_sourceview_application";
    if (is_transfer(mode)) {
        for (int i = 0; i < 4; ++i)
            transfer_int(record, flags[i], keys[i], mode);
        transfer_text(record, &R::option_external_sourceview_application, key_text, mode);
    } else if (mode == OPTION_RESET) {
        record.option_external_sourceview = 0;
        record.option_sourceview_color = 1;
        record.option_sourceview_courier_font = 0;
        record.option_external_sourceview_devstudio = 0;
        record.option_external_sourceview_application.clear();
    } else if (mode == OPTION_EDIT) {
        // Copied because OK overwrites the field and the test at the end needs the old text. After
        // Cancel the field still equals this copy, so that test changes nothing.
        std::string before = record.option_external_sourceview_application;
        DialogResult r = run("CTextInputSelectDialog2", "OPTION_EXTERNALSOURCEVIEW",
                             {box(5460, record.option_external_sourceview),
                              box(5461, record.option_sourceview_color),
                              box(5462, record.option_sourceview_courier_font),
                              box(5465, record.option_external_sourceview_devstudio),
                              field(5464, before)},
                             parent);
        if (r.ok) {
            record.option_external_sourceview = r.Checked(5460) ? 1 : 0;
            record.option_sourceview_color = r.Checked(5461) ? 1 : 0;
            record.option_sourceview_courier_font = r.Checked(5462) ? 1 : 0;
            record.option_external_sourceview_devstudio = r.Checked(5465) ? 1 : 0;
            record.option_external_sourceview_application = r.Value(5464);
        }
        // An external viewer switched off keeps its command line for later.
        if (!record.option_external_sourceview &&
            record.option_external_sourceview_application.empty() && !before.empty())
            record.option_external_sourceview_application = before;
    }
}
