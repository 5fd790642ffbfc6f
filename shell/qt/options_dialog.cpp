/*
 * Puts the option model on screen: the dialog fills its list from the model's lines and hands the
 * selected row back to the model as text, not as an index. Edit, Clear and Clear All only forward
 * to the model, and while it reports itself busy the dialog refuses to close. Two small classes
 * serve the option code with windows: one asks questions and shows errors in message boxes, the
 * other turns a dialog request into a file picker, a folder picker or a template dialog and
 * returns the result by value.
 */
#include "shell/qt/options_dialog.h"
#include "shell/qt/question_box.h"

#include <memory>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "shell/qt/qt_text.h"
#include "shell/qt/option_dialogs.h"

namespace {

// Rows go into the list through q and come back through s, so the model gets the same bytes only
// for text that the local encoding can represent.
constexpr auto q = &QtText;
constexpr auto s = &StdText;

// Draws a list line "syntax<TAB>description" in two columns: every
// description starts at the same x, right of the widest syntax.
class TwoColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Pixels from the left edge of the text area to the description. OnInitDialog sets it after
    // measuring the rows; paint and sizeHint both rely on it.
    int column = 0;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QString text = index.data(Qt::DisplayRole).toString();
        qsizetype tab = text.indexOf('\t');
        if (tab < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // With the text emptied, the style draws just the background, selection and focus;
        // otherwise the unsplit line would lie under the two columns.
        item.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        // The view uses one painter for its rows, so pen and font must be put back.
        painter->save();
        painter->setPen(item.palette.color(QPalette::Normal, (option.state & QStyle::State_Selected)
                                                                 ? QPalette::HighlightedText
                                                                 : QPalette::Text));
        painter->setFont(item.font);
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        // Narrows the rectangle to the column so that a long syntax is clipped: with an area of
        // 300 and a column of 120 the right edge moves in by 180. An area narrower than the column
        // stays as it is, thanks to the max with 0.
        painter->drawText(area.adjusted(0, 0, -std::max(0, area.width() - column), 0), flags, text.left(tab));
        painter->drawText(area.adjusted(column, 0, 0, 0), flags, text.mid(tab + 1));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class supplies the height; its width is replaced because it measures the line
        // as one text. A column of 120 and a description of 200 pixels give 328.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QString text = index.data(Qt::DisplayRole).toString();
        qsizetype tab = text.indexOf('\t');
        if (tab >= 0)
            size.setWidth(column + option.fontMetrics.horizontalAdvance(text.mid(tab + 1)) + 8);
        return size;
    }
};

} // namespace

// The record is held by reference and must outlive the dialog. The list and its delegate have to
// exist before the closing OnInitDialog call, which uses both.
COptionsDialog::COptionsDialog(OptionsRecord &record, const QString &template_name, QWidget *parent)
    : QDialog(parent), record_(record), model_(record)
{
    setObjectName(template_name);
    setWindowTitle((record.tool_mask & TOOL_ZOK) ? "ZOK Option Selection" : "ZEB Option Selection");
    // 360 x 210 dialog units of the 8-point font.
    QFontMetrics fm(font());
    // A horizontal unit is a quarter of the average character width, a vertical one an eighth of
    // the character height: 6 and 16 pixels give 540 x 420.
    resize(360 * fm.averageCharWidth() / 4, 210 * fm.height() / 8);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Press EDIT button or double klick on selection", this));
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(IDC_LIST));
    list_->setSortingEnabled(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setItemDelegate(new TwoColumnDelegate(list_));
    layout->addWidget(list_);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    ok->setObjectName("1");
    cancel->setObjectName("2");
    auto add = [&](const char *text, int id) {
        QPushButton *b = buttons->addButton(text, QDialogButtonBox::ActionRole);
        b->setObjectName(QString::number(id));
        // Keeps a focused Edit or Clear button from becoming the default button, so Return does
        // not trigger it.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *edit = add("Edit", IDC_EDIT);
    QPushButton *clear = add("Clear", IDC_CLEAR);
    QPushButton *clear_all = add("Clear All", IDC_CLEAR_ALL);
    layout->addWidget(buttons);

    connect(ok, &QPushButton::clicked, this, &COptionsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionsDialog::reject);
    connect(edit, &QPushButton::clicked, this, &COptionsDialog::OnEdit);
    connect(clear, &QPushButton::clicked, this, &COptionsDialog::OnClear);
    connect(clear_all, &QPushButton::clicked, this, &COptionsDialog::OnClearAll);
    // The clicked item is not passed on; OnEdit reads the selection, which the first press of the
    // double click has already set.
    connect(list_, &QListWidget::itemDoubleClicked, this, &COptionsDialog::OnEdit);

    OnInitDialog();
}

// Fills the list and measures the syntax texts in the same pass. Clearing first keeps a repeated
// call from doubling the rows.
void COptionsDialog::OnInitDialog()
{
    list_->clear();
    // The description column: right of the widest syntax, with a gap.
    QFontMetrics metrics(list_->font());
    int column = 0;
    for (const auto &line : model_.Lines()) {
        QString text = q(line);
        list_->addItem(text);
        qsizetype tab = text.indexOf('\t');
        if (tab >= 0)
            column = std::max(column, metrics.horizontalAdvance(text.left(tab)));
    }
    // The cast holds because the constructor installed this delegate. Syntax widths of 40 and 95
    // with an average character of 6 put the descriptions at 95 + 12 = 107.
    static_cast<TwoColumnDelegate *>(list_->itemDelegate())->column = column + 2 * metrics.averageCharWidth();
    initialised_ = true;
}

// Centres the dialog over its parent at each show. A parent centre of (499, 399) and an own centre
// of (269, 209) place the top left corner at (230, 190).
void COptionsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *p = parentWidget())
        move(p->geometry().center() - rect().center());
}

// An item can be current without being selected, so both are tested. The flag tells "no selection"
// apart from a selected row with empty text.
std::string COptionsDialog::SelectedLine(bool *has) const
{
    QListWidgetItem *item = list_->currentItem();
    *has = item && item->isSelected();
    return *has ? s(item->text()) : std::string();
}

const OptionEntry *COptionsDialog::GetSelectedOption() const
{
    bool has = false;
    std::string line = SelectedLine(&has);
    // A null pointer stands for no selection, here as in OnEdit and OnClear.
    return model_.GetSelectedOption(has ? &line : nullptr);
}

void COptionsDialog::OnEdit()
{
    bool has = false;
    std::string line = SelectedLine(&has);
    model_.OnEdit(has ? &line : nullptr, this);
}

void COptionsDialog::OnClear()
{
    bool has = false;
    std::string line = SelectedLine(&has);
    model_.OnClear(has ? &line : nullptr);
}

void COptionsDialog::OnClearAll()
{
    model_.OnClearAll();
}

// Closing during a running model call could let the dialog's owner destroy model_ while that call
// is still using it.
void COptionsDialog::accept()
{
    if (!model_.Busy())
        QDialog::accept();
}

// Escape and the window's close button also arrive here, so they are held back in the same way as
// Cancel.
void COptionsDialog::reject()
{
    if (!model_.Busy())
        QDialog::reject();
}

PromptAnswer QtOptionPrompts::AskYesNo(const std::string &title, const std::string &message)
{
    QMessageBox box(QMessageBox::Question, q(title), q(message),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setWindowModality(Qt::ApplicationModal);
    // Escape or closing the box must count as Cancel and not as No; the default branch below maps
    // it.
    box.setEscapeButton(QMessageBox::Cancel);
    // Has to come before exec, since it widens the box by adding a row to its layout.
    FitCaption(box);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Cancel;
    }
}

void QtOptionPrompts::ShowError(const std::string &text, const std::string &caption)
{
    QMessageBox box(QMessageBox::Warning, q(caption), q(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    FitCaption(box);
    box.exec();
}

// A cancelled pick and an unknown dialog class both return the result as it was
// default-constructed; ok is set here just for a chosen path.
DialogResult QtOptionDialogs::Run(const DialogRequest &request, void *parent)
{
    auto *owner = static_cast<QWidget *>(parent);
    DialogResult result;
    if (request.dialog_class == "CFileDialog" || request.dialog_class == "BrowseForFolder") {
        QString chosen;
        if (request.dialog_class == "BrowseForFolder") {
            chosen = pickers::choose_folder(owner, q(request.title));
        } else {
            // Control 1152 supplies the initial name; a request without it starts with an empty
            // one.
            const DialogControl *name = request.Find(1152);
            FilePick pick;
            pick.title = q(request.title);
            pick.initial = name ? q(name->value) : QString();
            pick.filter = request.filter;
            chosen = pickers::choose_file(owner, pick);
            // A path that is not an existing file is treated like a cancel. Folders are not
            // checked this way.
            if (!chosen.isEmpty() && !QFileInfo(chosen).isFile())
                chosen.clear();
        }
        if (chosen.isEmpty())
            return result;
        result.ok = true;
        result.controls = request.controls;
        // Each control of the request receives the path, so the handler finds it under whichever
        // id it reads.
        for (auto &c : result.controls)
            c.value = s(chosen);
        return result;
    }
    // The pointer deletes the dialog when Run returns, although it may have an owner, so the
    // result must be taken before that.
    std::unique_ptr<COptionTemplateDialog> dialog(MakeOptionDialog(request, owner));
    if (!dialog)
        return result;
    if (exec_hook)
        dialog->setResult(exec_hook(*dialog));
    else
        dialog->exec();
    return dialog->Result();
}
