// The start-up picture of a generator program: a frameless 380 x 380 window
// in the middle of the screen, closed by its timer, by any key or mouse press
// in the program, or by the main window's close.
#pragma once
#include <QPixmap>
#include <QWidget>
#include <string>

class CSignOnWindow : public QWidget {
public:
    static constexpr int SIZE = 380;
    // parent: the main window. The picture is drawn from the two program
    // strings; loaded tells whether it could be made (no window otherwise).
    CSignOnWindow(QWidget *parent, const std::string &program_name, const std::string &window_title);
    bool loaded = false;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap picture_;
};
