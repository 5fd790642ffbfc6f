/*
 * Turns the rows of the option table into list lines and carries a chosen line back to its row,
 * whose handler then edits or resets the record, which is held by reference. Edit, Clear and Clear
 * All mark the record as changed once the handlers return.
 */
#include "shell/options/options_dialog_model.h"

#include "shell/options/option_handlers.h"

OptionsDialogModel::OptionsDialogModel(OptionsRecord &record) : record_(record)
{
    int highest = WarningLevelHighest(record.tool_mask);
    if (record.option_W >= highest)
        record.option_W = highest;
}

std::vector<std::string> OptionsDialogModel::Lines() const
{
    std::vector<std::string> lines;
    for (const OptionEntry *e = option_table; e->syntax; ++e)
        if ((e->tool_mask & record_.tool_mask) && e->in_dialog)
            lines.push_back(std::string(e->syntax) + "\t" + e->description);
    return lines;
}

const OptionEntry *OptionsDialogModel::GetSelectedOption(const std::string *line) const
{
    if (!line)
        return nullptr;
    size_t tab = line->find('\t');
    if (tab == std::string::npos)
        return nullptr;
    return FindOption(record_, line->substr(0, tab));
}

void OptionsDialogModel::OnEdit(const std::string *line, void *parent)
{
    if (busy_)
        return;
    const OptionEntry *e = GetSelectedOption(line);
    if (!e)
        return;
    // An edit handler may run a modal dialog, whose event loop can deliver further clicks; the
    // flag turns those away until the handler returns.
    busy_ = true;
    e->handler(record_, e, nullptr, OPTION_EDIT, parent);
    record_.options_changed = 1;
    busy_ = false;
}

void OptionsDialogModel::OnClear(const std::string *line)
{
    if (busy_)
        return;
    const OptionEntry *e = GetSelectedOption(line);
    if (!e)
        return;
    e->handler(record_, e, nullptr, OPTION_RESET, nullptr);
    record_.options_changed = 1;
}

void OptionsDialogModel::OnClearAll()
{
    if (busy_)
        return;
    // Goes by kind alone, so rows that Lines() leaves out because in_dialog is 0 are reset too.
    for (const OptionEntry *e = option_table; e->syntax; ++e)
        if (e->tool_mask & record_.tool_mask)
            e->handler(record_, e, nullptr, OPTION_RESET, nullptr);
    record_.options_changed = 1;
}
