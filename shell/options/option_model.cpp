// The options record, the passes over the option table, the profile helpers
// of the handlers and the seams to the user.
#include <cstdio>
#include <iostream>

#include "platform/profile.h"
#include "shell/options/options.h"

namespace {

// Single-value settings share this section; ProfileList takes its section from the caller, because
// its numbered keys need one of their own.
const char OPTIONS_SECTION[] = "OPTIONS";

// Fallback while no prompts are installed. Cancel makes the free function AskYesNo keep the
// current value, so an unattended run changes no setting; errors go to stderr.
class NoPrompts : public Prompts {
public:
    PromptAnswer AskYesNo(const std::string &, const std::string &) override
    {
        return PromptAnswer::Cancel;
    }
    void ShowError(const std::string &text, const std::string &caption) override
    {
        std::cerr << caption << ": " << text << "\n";
    }
};

class NoDialogs : public DialogRunner {
public:
    DialogResult Run(const DialogRequest &, void *) override { return DialogResult(); }
};

NoPrompts no_prompts;
NoDialogs no_dialogs;
// Null selects the fallback object above. These pointers are borrowed and never deleted here, so
// an installed object must live until it is replaced.
Prompts *installed_prompts = nullptr;
DialogRunner *installed_dialogs = nullptr;

// The first control with the id wins. The pointer refers into the caller's vector and dies with it
// or when it reallocates.
const DialogControl *find_control(const std::vector<DialogControl> &controls, int id)
{
    for (const auto &c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

} // namespace

const std::string &OptionsRecord::IniPath() const
{
    // Static because a reference is returned; a plain local would be gone by the time the caller
    // used it.
    static const std::string none;
    return ini_path ? *ini_path : none;
}

const DialogControl *DialogRequest::Find(int id) const
{
    return find_control(controls, id);
}

const DialogControl *DialogResult::Find(int id) const
{
    return find_control(controls, id);
}

std::string DialogResult::Value(int id) const
{
    const DialogControl *c = Find(id);
    return c ? c->value : std::string();
}

// A missing control, an empty value and exactly "0" count as unchecked; other text, even "00",
// counts as checked.
bool DialogResult::Checked(int id) const
{
    const DialogControl *c = Find(id);
    return c && !c->value.empty() && c->value != "0";
}

// Returns the previous pointer, possibly null, so a caller can install its own object temporarily
// and then restore the old one.
Prompts *SetOptionPrompts(Prompts *prompts)
{
    Prompts *old = installed_prompts;
    installed_prompts = prompts;
    return old;
}

DialogRunner *SetOptionDialogRunner(DialogRunner *runner)
{
    DialogRunner *old = installed_dialogs;
    installed_dialogs = runner;
    return old;
}

Prompts &OptionPrompts()
{
    return installed_prompts ? *installed_prompts : no_prompts;
}

DialogRunner &OptionDialogRunner()
{
    return installed_dialogs ? *installed_dialogs : no_dialogs;
}

// The position in the list is the bit number: "ZAVWIN" at index 2 gives 1 << 2 = 4. Reordering
// names would therefore change which table rows a tool matches. An unknown name gives 0, which
// matches no row in FindOption or RunOptionPass.
uint32_t ToolMaskOfProgram(const std::string &program_name)
{
    static const char *const names[] = {"ZOKWIN", "ZEBWIN", "ZAVWIN", "ZIRWIN",
                                        "ZAPWIN", "ZUMWIN", "ZODWIN"};
    for (unsigned i = 0; i < 7; ++i)
        if (program_name == names[i])
            return 1u << i;
    return 0;
}

void InitOptionsRecord(OptionsRecord &record, const std::string &program_name,
                       const std::string &ini_path)
{
    // The kind is set before the reset pass: the warning level's reset value
    // depends on it.
    record.tool_mask = ToolMaskOfProgram(program_name);
    // Only the address is kept, so the caller's string must outlive the record.
    record.ini_path = &ini_path;
    record.start_directory.clear();
    record.working_directory.clear();
    record.options_changed = 0;
    record.files_changed = 0;
    ResetAllOptions(record);
}

// Ignores the tool mask and in_passes, unlike RunOptionPass, so rows of other tools are reset too.
// Handlers get null args and parent in this mode.
void ResetAllOptions(OptionsRecord &record)
{
    for (const OptionEntry *e = option_table; e->syntax; ++e)
        e->handler(record, e, nullptr, OPTION_RESET, nullptr);
}

// The match is exact and case-sensitive. The mask test lets several rows share a syntax for
// different tools; the first fitting row wins.
const OptionEntry *FindOption(const OptionsRecord &record, const std::string &text)
{
    for (const OptionEntry *e = option_table; e->syntax; ++e)
        if ((e->tool_mask & record.tool_mask) && text == e->syntax)
            return e;
    return nullptr;
}

// Rows with in_passes unset are skipped here, though FindOption can still return them. Handlers
// run in table order, which also fixes the order of the words from OptionWords.
void RunOptionPass(OptionsRecord &record, int mode, std::vector<std::string> *args, void *parent)
{
    for (const OptionEntry *e = option_table; e->syntax; ++e)
        if ((e->tool_mask & record.tool_mask) && e->in_passes)
            e->handler(record, e, args, mode, parent);
}

std::vector<std::string> OptionWords(OptionsRecord &record)
{
    std::vector<std::string> words;
    RunOptionPass(record, OPTION_APPEND_ARGS, &words, nullptr);
    return words;
}

// Turns "list all" into the title "List all?". Any nonzero current value is shown as YES and comes
// back unchanged on Cancel, while a Yes answer returns exactly 1.
int AskYesNo(const std::string &text, int current)
{
    std::string title = text + "?";
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
    std::string message = current ? "Current selection is YES" : "Current selection is NO";
    switch (OptionPrompts().AskYesNo(title, message)) {
    case PromptAnswer::Yes:
        return 1;
    case PromptAnswer::No:
        return 0;
    default:
        return current;
    }
}

// Reading passes the current value as the default, whereas ProfileString passes an empty string,
// so there an absent key does not fall back to the old text.
void ProfileInt(int &value, const char *key, const std::string &ini_path, bool write)
{
    if (write)
        ProfileWriteString(ini_path, OPTIONS_SECTION, key, std::to_string(value));
    else
        value = ProfileReadInt(ini_path, OPTIONS_SECTION, key, value);
}

void ProfileString(std::string &value, const char *key, const std::string &ini_path, bool write)
{
    if (write)
        ProfileWriteString(ini_path, OPTIONS_SECTION, key, value);
    else
        value = ProfileReadString(ini_path, OPTIONS_SECTION, key, std::string());
}

void ProfileList(OptionList &list, const char *section, const std::string &ini_path, bool write)
{
    if (write) {
        // Without this, saving a shorter list would leave higher-numbered entries behind, and the
        // next read would pick them up.
        ProfileDeleteSection(ini_path, section);
        // The number advances only for stored items, so "a", "", "b" becomes 1=a, 2=b. A gap would
        // end the reading loop early.
        int n = 0;
        for (const auto &item : list)
            if (!item.empty())
                ProfileWriteString(ini_path, section, std::to_string(++n), item);
        // The writer of the whole file (file lists, options) puts it on
        // disk once at its end.
        return;
    }
    // Reads from key 1 up to the first empty value. Items are merged into the existing list
    // without clearing it, and duplicates are dropped.
    for (int n = 1;; ++n) {
        std::string item = ProfileReadString(ini_path, section, std::to_string(n), std::string());
        if (item.empty())
            break;
        if (!ListContains(list, item))
            list.push_back(item);
    }
}

bool ListContains(const OptionList &list, const std::string &text)
{
    for (const auto &item : list)
        if (item == text)
            return true;
    return false;
}

// Prefix and item form one word: "-x" with "abc" gives "-xabc". An empty item still adds the bare
// prefix.
void AppendPrefixed(std::vector<std::string> &args, const OptionList &list, const std::string &prefix)
{
    for (const auto &item : list)
        args.push_back(prefix + item);
}

// Strips outer spaces and squeezes inner runs to one; tabs are left alone. Text of spaces only
// becomes empty.
void TrimListLine(std::string &text)
{
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) {
        text.clear();
        return;
    }
    size_t e = text.find_last_not_of(' ');
    text = text.substr(b, e - b + 1);
    // With both ends non-blank, an inner double space needs at least four characters, as in "a
    // b", so shorter text is already done.
    if (text.size() < 4)
        return;
    std::string out;
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' '))
            out += c;
    text = out;
}
