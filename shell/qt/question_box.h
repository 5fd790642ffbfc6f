// Message boxes whose caption carries the meaning ("Stopping analysis and
// continue with output!" over "Are you sure?"): the box is made wide enough
// that a window manager shows the whole caption in its title bar.
#pragma once
#include <QMessageBox>
#include <QString>

// The width a box needs for its caption in the title bar: the caption in
// the title font (the bold application font, as most window managers use)
// and room for the bar's icon and buttons.
int CaptionWidth(const QString &caption);
// Gives the box at least the caption's width.
void FitCaption(QMessageBox &box);
// A modal yes/no question (question icon) owned by parent; true on Yes.
bool AskYesNoBox(QWidget *parent, const QString &caption, const QString &text);
