// What the Options dialog does, without its window: the lines it lists and
// its Edit, Clear and Clear All commands with the busy flag.
#pragma once
#include <string>
#include <vector>

#include "shell/options/options.h"

class OptionsDialogModel {
public:
    // Keeps the warning level within the kind's choices.
    explicit OptionsDialogModel(OptionsRecord &record);

    // "syntax<TAB>description" for every listed row of the record's kind,
    // in table order.
    std::vector<std::string> Lines() const;
    // The row of a list line (null: no line or no row).
    const OptionEntry *GetSelectedOption(const std::string *line) const;

    // Each does nothing while a handler is busy; line is the selected line
    // or null. parent owns the handlers' dialogs.
    void OnEdit(const std::string *line, void *parent);
    void OnClear(const std::string *line);
    void OnClearAll();
    bool Busy() const { return busy_; }

private:
    OptionsRecord &record_;
    bool busy_ = false;
};
