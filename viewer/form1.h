// The viewer's window: one fixed-size form with the controls of the model
// (Form1Model), laid out as the original form in twips (15 twips a pixel).
// Events become model calls; after each the controls show the model's state.
#pragma once
#include <QElapsedTimer>
#include <QWidget>
#include <string>

#include "viewer/form1_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // start_folder: where the drive and directory lists start (the
    // program's own folder); library_folder: where the libraries are looked
    // for first.
    Form1(const std::string &start_folder, const std::string &library_folder);
    ~Form1() override;

    Form1Model model;
    // The result the program ends with (1 after a library could not be
    // bound).
    int exit_status = 0;
    // Shows a message; tests replace it.
    std::function<void(const std::string &text, const std::string &title)> show_box;

    // The controls, named as on the form.
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11;
    QRadioButton *Option[NAV_TOOL_COUNT];
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7, *Command8;
    QListWidget *File1, *Dir1, *List1, *List2;
    QComboBox *Drive1;
    QLineEdit *Text1;

    // Shows the model's state in the controls.
    void Sync();
    // True once Exit was chosen: a request under way ends at its next pump.
    bool ending() const { return ending_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FitTexts();
    void PaintDuringFill();
    QElapsedTimer painted_;
    void FillDir1();
    void FillFile1();
    void SyncList(QListWidget *widget, const std::vector<std::string> &list, unsigned generation,
                  unsigned &shown_generation);
    void EndProgram(int status);
    std::string shown_dir_, shown_file_folder_;
    unsigned list1_generation_ = ~0u, list2_generation_ = ~0u;
    bool ending_ = false;
};
