#include "shell/qt/question_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

int CaptionWidth(const QString &caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    // Icon, close, maximise and minimise buttons and the bar's margins.
    constexpr int bar_room = 160;
    return QFontMetrics(font).horizontalAdvance(caption) + bar_room;
}

void FitCaption(QMessageBox &box)
{
    // A message box sizes itself from its layout: a spacer as wide as the
    // caption widens it.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

bool AskYesNoBox(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    FitCaption(box);
    return box.exec() == QMessageBox::Yes;
}
