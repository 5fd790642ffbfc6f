// The Options dialog and the window forms of the option seams.
#pragma once
#include <QDialog>
#include <functional>

#include "shell/options/options.h"
#include "shell/options/options_dialog_model.h"

class QListWidget;
class QPushButton;

// Lists the options of the running tool kind; Edit (or a double click),
// Clear and Clear All call the selected row's handler.
class COptionsDialog : public QDialog {
    Q_OBJECT
public:
    enum { IDC_LIST = 5020, IDC_EDIT = 5021, IDC_CLEAR = 5022, IDC_CLEAR_ALL = 5023 };

    COptionsDialog(OptionsRecord &record, const QString &template_name, QWidget *parent = nullptr);

    const OptionEntry *GetSelectedOption() const;
    QListWidget *List() const { return list_; }
    bool Busy() const { return model_.Busy(); }

public slots:
    void OnEdit();
    void OnClear();
    void OnClearAll();
    void accept() override;   // OnOK
    void reject() override;   // OnCancel

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnInitDialog();
    std::string SelectedLine(bool *has) const;

    OptionsRecord &record_;
    OptionsDialogModel model_;
    QListWidget *list_ = nullptr;
    bool initialised_ = false;
};

// Yes/No/Cancel questions and error boxes as message boxes.
class QtOptionPrompts : public Prompts {
public:
    PromptAnswer AskYesNo(const std::string &title, const std::string &message) override;
    void ShowError(const std::string &text, const std::string &caption) override;
};

// Opens the option dialogs, the font file dialog and the folder browser.
// The hook, when set, sees every dialog before it runs and returns its
// exec result (tests click through it).
class QtOptionDialogs : public DialogRunner {
public:
    DialogResult Run(const DialogRequest &request, void *parent) override;
    static inline std::function<int(QDialog &)> exec_hook;
};
