// The dialog templates of the option dialogs: caption, size in dialog units
// and controls in tab order. The window form builds each dialog from its
// template and names every control by its id.
#pragma once
#include <string>
#include <vector>

enum class TemplateKind { Label, CheckBox, Edit, MultiLine, DropList, Button, Ok, Cancel };

struct TemplateControl {
    int id;              // -1 for a plain static text
    TemplateKind kind;
    const char *text;    // label, box or button text; null for fields
    int buddy = 0;       // a label disabled together with this field
};

struct DialogTemplate {
    const char *name;
    int width, height;
    const char *caption;
    std::vector<TemplateControl> controls;
};

// Every option dialog template; FindDialogTemplate is exact.
const std::vector<DialogTemplate> &DialogTemplates();
const DialogTemplate *FindDialogTemplate(const std::string &name);
