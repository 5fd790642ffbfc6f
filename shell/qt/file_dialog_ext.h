// The list-file dialog: browses directories on its own (the process's
// current directory never changes) and collects files from several of them
// into one selected-files box; OK replaces the target list by the box.
#pragma once
#include <QDialog>
#include <string>

#include "shell/options/options.h"
#include "shell/run/file_select.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CFileDialogExt : public QDialog {
    Q_OBJECT
public:
    enum {
        IDC_FILE_NAME = 1152, IDC_FILES = 1120, IDC_DIRECTORY = 1088, IDC_DIRECTORIES = 1121,
        IDC_TYPES = 1136, IDC_ADD = 5000, IDC_ADD_ALL = 5001, IDC_REMOVE = 5002, IDC_REMOVE_ALL = 5003,
        IDC_SELECTED = 5004, IDC_COUNT = 5005, IDC_HELP = 1038, IDC_READ_ONLY = 1040,
    };
    CFileDialogExt(OptionList &target, OptionsRecord &options, const std::string &initial_name,
                   const std::string &filter, const QString &title, QWidget *parent);

    // The directory the dialog shows; the process's current directory at
    // creation.
    const std::string &ShownDirectory() const { return shown_; }
    void ShowDirectory(const std::string &directory);
    QListWidget *Files() const { return files_; }
    QListWidget *Selected() const { return selected_; }
    QLineEdit *FileName() const { return name_; }

    bool AddFile(std::string path);
    void UpdateCount();

public slots:
    void OnAddFiles();
    void OnAddAllFiles();
    void OnRemoveFiles();
    void OnRemoveAllFiles();
    void accept() override;   // OnOK
    void reject() override;   // OnCancel

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;   // OnDropFiles
    void showEvent(QShowEvent *event) override;

private:
    void OnInitDialog();
    void FillFiles();
    void SetRemoveEnabled();
    QPushButton *Button(int id) const;

    OptionList &target_;
    OptionsRecord &options_;
    std::string start_directory_;
    std::string shown_;
    std::vector<FilterEntry> filters_;
    SelectedFiles selection_;
    QLineEdit *name_ = nullptr;
    QListWidget *files_ = nullptr, *directories_ = nullptr, *selected_ = nullptr;
    QLabel *directory_ = nullptr, *count_ = nullptr;
    QComboBox *types_ = nullptr;
};
