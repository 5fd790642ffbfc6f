// The option dialogs built from their templates, the runner that opens them
// for the option handlers, and the pickers (file and folder choosers) that
// their buttons and the main window's commands use.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "shell/options/dialog_templates.h"
#include "shell/options/options.h"

class QWidget;

// The choosers. Tests replace them; the defaults are the toolkit's dialogs,
// which never change the process's current directory.
struct FilePick {
    QString title;
    QString initial;       // initial file name or path
    std::string filter;    // "Text|*.a;*.b|...||"
    bool save = false;     // a save dialog that asks before overwriting
};
namespace pickers {
// The chosen path, or "" when cancelled.
extern std::function<QString(QWidget *parent, const FilePick &pick)> choose_file;
// BrowseForFolder: the chosen folder, or "" when cancelled.
extern std::function<QString(QWidget *parent, const QString &title)> choose_folder;
}

// An option dialog: caption, size and controls from its template, each
// control named by its id. It shows the request's values and, on OK, gives
// them back as they stand; the handler decides what the fields become.
class COptionTemplateDialog : public QDialog {
    Q_OBJECT
public:
    COptionTemplateDialog(const DialogTemplate &templ, const DialogRequest &request, QWidget *parent);
    DialogResult Result() const;
    QWidget *Control(int id) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnButton(int id);
    void SetValue(const DialogControl &c);
    std::string Value(int id) const;

    DialogRequest request_;
    std::map<int, QWidget *> controls_;
};

// The classes of the option handlers: each is the template dialog under its
// own name.
#define OPTION_DIALOG_CLASS(name) \
    class name : public COptionTemplateDialog { \
    public: \
        using COptionTemplateDialog::COptionTemplateDialog; \
    };
OPTION_DIALOG_CLASS(CSelect2Dialog)
OPTION_DIALOG_CLASS(CSelect3Dialog)
OPTION_DIALOG_CLASS(CTextInputDialog)
OPTION_DIALOG_CLASS(CTextInputSelectDialog)
OPTION_DIALOG_CLASS(CTextInputSelectDialog1)
OPTION_DIALOG_CLASS(CTextInputSelectDialogText2)
OPTION_DIALOG_CLASS(CTextInputSelectDialog2)
OPTION_DIALOG_CLASS(CNumberInputDialog)
OPTION_DIALOG_CLASS(CNumberInputSelectDialog)
OPTION_DIALOG_CLASS(CComboNumber1Dialog)
OPTION_DIALOG_CLASS(CComboText2Dialog)
OPTION_DIALOG_CLASS(CBox1Dialog)
OPTION_DIALOG_CLASS(CBox2Dialog)
OPTION_DIALOG_CLASS(CBox3Dialog)
OPTION_DIALOG_CLASS(CBox4Dialog)
OPTION_DIALOG_CLASS(CBSizesDialog)
OPTION_DIALOG_CLASS(CLimitsDialog)
#undef OPTION_DIALOG_CLASS

// Makes the dialog of a request (null for an unknown class or template).
COptionTemplateDialog *MakeOptionDialog(const DialogRequest &request, QWidget *parent);

// The text of a style-sheet button for a chosen file: its file URL.
std::string StyleSheetUrl(const std::string &path);
