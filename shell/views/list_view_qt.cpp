/*
 * Shows the browse list in a Qt tree view and hands what the user does to a list model that knows
 * no window. The constructor gives that model its callbacks before the first fill; the model
 * reports changed rows through one of them, and Refresh then resets the table model and sets the
 * column widths. Counts, texts, images and header marks are read from the list model when Qt asks.
 * Two flags of the list model steer control: while it is busy, popups, double clicks, header
 * clicks and ordinary commands are dropped, and once it is closed no command gets through. The
 * owner slot points to the view in place, so each way of leaving has to hand it over or clear it.
 */
#include "shell/views/list_view_qt.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "shell/options/options.h"
#include "shell/views/tree_view_qt.h"

namespace {

QString Q(const std::string &s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// The header marks: a triangle pointing up or down, 10 x 7 pixels.
QPixmap MarkPixmap(bool up)
{
    // A new pixmap holds undefined pixels, so the transparent fill has to come before the painter
    // draws.
    QPixmap pixmap(10, 7);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(96, 96, 96));
    QPolygon triangle;
    if (up)
        triangle << QPoint(5, 0) << QPoint(10, 7) << QPoint(0, 7);
    else
        triangle << QPoint(0, 0) << QPoint(10, 0) << QPoint(5, 7);
    p.drawPolygon(triangle);
    return pixmap;
}

// Paints every cell through the view's owner drawing.
class ListCellDelegate : public QStyledItemDelegate {
public:
    // The view is also the QObject parent, because setItemDelegate does not take ownership of a
    // delegate.
    explicit ListCellDelegate(CVorListView *view) : QStyledItemDelegate(view), view_(view) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        view_->DrawCell(painter, option.rect, index.row(), index.column(),
                        (option.state & QStyle::State_Selected) != 0);
    }

private:
    CVorListView *view_;
};

}  // namespace

// The rows of the list as the control sees them: the texts come from the
// model on request; nothing is kept per cell.
class ListRowsModel : public QAbstractTableModel {
public:
    // Keeps references to the view's list model and image vector, so both must be alive whenever a
    // cell is asked for. The two mark pixmaps are drawn once here and reused for every header.
    ListRowsModel(ListViewModel &model, const std::vector<QIcon> &images, QObject *parent)
        : QAbstractTableModel(parent), model_(model), images_(images), up_(MarkPixmap(true)), down_(MarkPixmap(false))
    {
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // A valid parent means a row; answering 0 for it keeps the tree view flat, since otherwise
        // each row would seem to have the whole list as children.
        return parent.isValid() ? 0 : static_cast<int>(model_.rows().size());
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(model_.columns().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        const size_t row = static_cast<size_t>(index.row()), column = static_cast<size_t>(index.column());
        switch (role) {
        case Qt::DisplayRole: return Q(model_.DisplayText(row, column));
        case Qt::DecorationRole:
            // The image number is an index into the image vector; one past its end gives a row
            // without an icon.
            if (column == 0 && row < model_.rows().size() && model_.rows()[row].image < images_.size())
                return images_[model_.rows()[row].image];
            break;
        case Qt::TextAlignmentRole:
            if (column < model_.columns().size() && model_.columns()[column].align)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            break;
        }
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || static_cast<size_t>(section) >= model_.columns().size())
            return QVariant();
        const ListColumn &c = model_.columns()[static_cast<size_t>(section)];
        switch (role) {
        case Qt::DisplayRole: return QString::fromLatin1(model_.Title(c));
        case Qt::TextAlignmentRole: return QVariant((c.align ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        case Qt::DecorationRole: {
            int mark = model_.HeaderMark(section);
            if (mark)
                return mark == MARK_UP ? up_ : down_;
            break;
        }
        }
        return QVariant();
    }
    // Called after the rows have already been replaced. The reset makes Qt drop its indexes, the
    // current row included, which is why Refresh picks a current row again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ListViewModel &model_;
    const std::vector<QIcon> &images_;
    QPixmap up_, down_;
};

// Without options the tool mask is 0. Without a main window the constructor returns early: the
// view is neither shown nor filled and the owner slot stays null.
CVorListView::CVorListView(QWidget *main_window, const OptionsRecord *options, const BrowseAdapter &adapter,
                           void **items, uint32_t count, uint32_t view_mode, uint32_t view_kind,
                           QWidget **owner_slot, int *session_active)
    : QTreeView(main_window),
      model_(adapter, options ? options->tool_mask : 0, items, count, view_mode, view_kind), options_(options),
      main_window_(main_window), owner_slot_(owner_slot), session_active_(session_active)
{
    setWindowTitle("VorListView");
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    // Sorting belongs to the list model: Qt's own sorting stays off, and header clicks, enabled
    // below, are passed on through sectionClicked.
    setSortingEnabled(false);
    setItemsExpandable(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setIconSize(QSize(16, 15));
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    setItemDelegate(new ListCellDelegate(this));

    images_ = BrowseViewImages();
    const QFontMetrics metrics = fontMetrics();
    // Widths of the characters 32 to 127 are taken once, so that measuring plain text needs only
    // additions.
    for (int c = 32; c < 128; ++c)
        char_widths_[c] = metrics.horizontalAdvance(QChar(c));
    // Adds the stored widths byte by byte, counting a control character as a blank: "A", TAB, "B"
    // measures as A, blank and B. The first byte of 128 or more gives up the sum and measures the
    // whole text with the font, because one byte need not be one character there.
    model_.measure = [this](const std::string &text) {
        int width = 0;
        for (unsigned char c : text) {
            if (c >= 128)
                return fontMetrics().horizontalAdvance(Q(text));
            width += char_widths_[c < 32 ? ' ' : c];
        }
        return width;
    };
    rows_model_ = new ListRowsModel(model_, images_, this);
    setModel(rows_model_);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (model_.busy)
            return;
        model_.OnColumnClick(section);
    });

    model_.changed = [this] { Refresh(); };
    model_.grid_changed = [this] { viewport()->update(); };
    model_.open_source = [this](const std::string &path, uint32_t line) {
        if (open_source)
            open_source(path, line, options_);
    };
    model_.choose_source_file = [this]() -> std::string {
        if (choose_source_file)
            return choose_source_file();
        return ChooseSourceFileDialog(this);
    };
    model_.check_file_exists = [this](const std::string &path) {
        if (check_file_exists)
            return check_file_exists(path);
        return QFileInfo(Q(path)).isFile();
    };
    model_.export_to_file = [this] { ExportToFile(); };
    model_.export_to_clipboard = [this] { ExportToClipboard(); };
    // Success is judged by the slot, not by the pointer alone: create_tree_view must have left the
    // new tree in the owner slot. After that the slot is the tree's and is not touched here. The
    // list is deleted later instead of at once, because this callback runs inside a call of its
    // own model.
    model_.open_tree_view = [this](uint32_t kind) {
        QWidget *tree = create_tree_view ? create_tree_view(kind) : nullptr;
        if (!tree || !owner_slot_ || *owner_slot_ != tree) {
            // The tree view failed: the list stays in the slot.
            if (owner_slot_)
                *owner_slot_ = this;
            return false;
        }
        if (switched_to_tree)
            switched_to_tree();
        setUpdatesEnabled(false);
        hide();
        deleteLater();
        return true;
    };
    model_.end_session = [this] { EndSession(); };

    if (owner_slot_)
        *owner_slot_ = nullptr;
    if (!main_window_)
        return;
    setGeometry(main_window_->rect());
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    // Set before the fill, since the fill polls events and the slot should already name this view
    // by then.
    if (owner_slot_)
        *owner_slot_ = this;
    OnInitialUpdate();
}

// Clears the slot only if it still points here; after a switch it holds the tree view, which must
// stay.
CVorListView::~CVorListView()
{
    model_.closed = true;
    if (owner_slot_ && *owner_slot_ == this)
        *owner_slot_ = nullptr;
}

void CVorListView::OnInitialUpdate()
{
    model_.InitialFill();
}

void CVorListView::ResizeToClient(int width, int height)
{
    setGeometry(0, 0, width, height);
}

void CVorListView::Refresh()
{
    rows_model_->Reset();
    // Column 0 gets 25 extra pixels, which cover the 16 of the icon, and the others 12. With a
    // widest text of 100, column 0 becomes 125 wide, or 139 with a sort mark; another column with
    // 80 becomes 92. DrawCell takes 20 and 4 pixels off again, so the widest text still has a few
    // to spare and is not cut.
    const auto &columns = model_.columns();
    // The sort mark takes room beside its title.
    for (size_t c = 0; c < columns.size(); ++c)
        setColumnWidth(static_cast<int>(c), columns[c].max_width + (c == 0 ? 25 : 12) +
                                                (model_.HeaderMark(static_cast<int>(c)) ? 14 : 0));
    header()->viewport()->update();
    // After a reset there is no current row, so the first one becomes current; an empty list has
    // none.
    if (!model_.rows().empty() && !currentIndex().isValid())
        setCurrentIndex(rows_model_->index(0, 0));
}

void CVorListView::OnCommand(int id)
{
    // Stop Browse and the close message also reach a view in the middle of
    // a fill: the fill stops at its next step.
    if (id == CMD_STOP_BROWSE || id == MSG_CLOSE_BROWSE_VIEW) {
        if (!model_.closed)
            model_.OnCommand(id);
        return;
    }
    // A second command during a fill would start another list inside the running one, so it is
    // dropped, not queued.
    if (model_.busy || model_.closed)
        return;
    // True for the ids that run a list: the range 11300 to 11344 without the six commands named
    // here. So 11314 counts, while 11313 and 11338 do not. Painting is held back for these alone,
    // so the screen goes from the old list to the new one in one step.
    const bool list = id >= 11300 && id <= 11344 && id != CMD_TREE_VIEW && id != CMD_LIST_SHOW_SOURCE &&
                      id != CMD_LIST_SOURCE_VIEW && id != CMD_EXPORT_FILE && id != CMD_EXPORT_CLIPBOARD &&
                      id != CMD_GRID_LINES;
    if (list)
        setUpdatesEnabled(false);
    model_.OnCommand(id);
    // A view closed during the fill is hidden and waiting for deletion, so its updates stay off.
    if (list && !model_.closed)
        setUpdatesEnabled(true);
}

void CVorListView::OnCloseBrowseView()
{
    OnCommand(MSG_CLOSE_BROWSE_VIEW);
}

// Sets closed first, so that a fill still on the call stack stops at its next step. For the same
// reason the widget is only hidden here and deleted later, when that call has returned.
void CVorListView::EndSession()
{
    model_.closed = true;
    if (owner_slot_ && *owner_slot_ == this)
        *owner_slot_ = nullptr;
    if (session_active_)
        *session_active_ = 0;
    hide();
    deleteLater();
}

// ---------------------------------------------------------------- painting

void CVorListView::DrawCell(QPainter *painter, const QRect &row_cell, int row, int column, bool selected) const
{
    const QPalette &pal = palette();
    const QColor fg = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    const QColor bg = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    const auto &columns = model_.columns();
    // A position outside the present rows or columns is skipped, which keeps the unchecked
    // indexing below within range.
    if (row < 0 || static_cast<size_t>(row) >= model_.rows().size() || column < 0 ||
        static_cast<size_t>(column) >= columns.size())
        return;
    painter->save();
    QRect cell = row_cell;
    if (column == 0) {
        // The icon strip lies outside the clip rectangle set below, so its background has to be
        // filled here.
        painter->fillRect(row_cell, bg);
        const uint32_t image = model_.rows()[static_cast<size_t>(row)].image;
        if (image < images_.size())
            images_[image].paint(painter, QRect(row_cell.left(), row_cell.top(), 16, 15), Qt::AlignLeft | Qt::AlignTop,
                                 selected ? QIcon::Selected : QIcon::Normal);
        cell.setLeft(row_cell.left() + 16);
    }
    // Right and bottom are one past the last pixel, unlike QRect::right() and QRect::bottom(),
    // which name the last pixel itself.
    const int left = cell.left(), right = cell.left() + cell.width(), top = cell.top();
    const int bottom = cell.top() + cell.height();
    painter->setClipRect(cell);
    painter->fillRect(cell, bg);
    const QFontMetrics metrics = fontMetrics();
    auto measure = [&](const std::string &t) { return metrics.horizontalAdvance(Q(t)); };
    // The usable width leaves out 4 pixels at the right: a cell from 100 to 192 offers 88, and a
    // text that is not narrower is shortened with "...".
    const std::string text =
        FitCellText(model_.DisplayText(static_cast<size_t>(row), static_cast<size_t>(column)), right - 4 - left, measure);
    const QString shown = Q(text);
    painter->setPen(fg);
    const int baseline = top + 1 + metrics.ascent();
    if (columns[static_cast<size_t>(column)].align)
        painter->drawText(right - 4 - metrics.horizontalAdvance(shown), baseline, shown);
    else
        painter->drawText(left + 2, baseline, shown);
    // Each cell draws only its bottom and right edge, as its neighbours supply the other two. In
    // column 0 the bottom line starts after the icon. Pen width 0 is Qt's cosmetic pen, one pixel
    // at any scale.
    if (model_.grid_lines) {
        painter->setPen(QPen(pal.color(QPalette::WindowText), 0));
        painter->drawLine(left + 1, bottom - 1, right - 1, bottom - 1);
        painter->drawLine(right - 1, bottom - 1, right - 1, top);
    }
    painter->restore();
}

// ---------------------------------------------------------------- mouse

int CVorListView::HitTest(const QPoint &point) const
{
    QModelIndex index = indexAt(point);
    if (!index.isValid())
        return -1;
    const int first_right = columnViewportPosition(0) + columnWidth(0);
    const size_t row = static_cast<size_t>(index.row());
    QRect rect = visualRect(rows_model_->index(index.row(), 0));
    // Measures the full label, even if it is drawn shortened, so the column edge is the second
    // limit. With the row at 0 and a label 50 wide the hit area ends at 70, or at 60 if the column
    // ends there.
    const int label_right =
        rect.left() + 16 + 2 + fontMetrics().horizontalAdvance(Q(model_.rows()[row].text)) + 2;
    if (point.x() < rect.left() || point.x() > std::min(label_right, first_right))
        return -1;
    return index.row();
}

// Builds a menu for a miss too, passing -1 to the model. BuildPopup also sets the selected target,
// path and line that the menu's commands refer to, so the menu has to be built afresh for each
// click.
QMenu *CVorListView::BuildPopupMenu(const QPoint &point)
{
    std::vector<MenuEntry> entries = model_.BuildPopup(HitTest(point));
    auto *menu = new QMenu(this);
    AddMenuEntries(menu, entries, this, [this](int id) { OnCommand(id); });
    return menu;
}

void CVorListView::OnRButtonDown(const QPoint &point)
{
    if (model_.busy)
        return;
    QMenu *menu = BuildPopupMenu(point);
    menu->exec(viewport()->mapToGlobal(point));
    // The menu is a child of the view; without this, one more would pile up with each right click
    // until the view goes.
    menu->deleteLater();
}

void CVorListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        OnRButtonDown(event->position().toPoint());
        // The right press does not reach QTreeView, so opening the popup leaves the selected row
        // as it was.
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CVorListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || model_.busy)
        return;
    int row = HitTest(event->position().toPoint());
    if (row >= 0)
        model_.OnDoubleClick(row);
}

// The tip belongs to the column under the pointer, but is given only over a row; the empty area
// below the list yields none.
QString CVorListView::OnNeedText(const QPoint &point)
{
    if (model_.busy || !indexAt(point).isValid())
        return QString();
    int column = header()->logicalIndexAt(point.x());
    return column < 0 ? QString() : Q(model_.ColumnTip(column));
}

bool CVorListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString text = OnNeedText(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // The event is taken even when there is no tip, so the base class does not look for one of
        // its own.
        return true;
    }
    return QTreeView::viewportEvent(event);
}

// ---------------------------------------------------------------- export

namespace {
// Override cursors form a stack in Qt, so each set needs one restore; the destructor does it on
// every way out of the block.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

void CVorListView::ExportToFile()
{
    const std::string name = model_.DefaultExportName();
    std::string path;
    if (choose_export_file) {
        path = choose_export_file(name);
    } else {
        QString chosen = QFileDialog::getSaveFileName(nullptr, "Write Export File", Q(name),
                                                      "TXT-Files (*.txt);;All Files (*.*)", nullptr,
                                                      QFileDialog::DontUseNativeDialog);
        path = chosen.toLocal8Bit().toStdString();
    }
    // An empty path means that the choice was cancelled, and nothing is written.
    if (path.empty())
        return;
    std::string error;
    {
        // The inner block ends before the error is reported, so the message box appears with the
        // normal cursor.
        WaitCursor wait;
        error = model_.ExportToFile(path);
    }
    if (error.empty())
        return;
    if (show_box)
        show_box(error, "Write Export File");
    else
        QMessageBox::warning(this, "Write Export File", Q(error));
}

void CVorListView::ExportToClipboard()
{
    QByteArray bytes;
    {
        WaitCursor wait;
        const std::string text = model_.ExportText("\n");
        // QByteArray copies the bytes here, so they outlive the local text.
        bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    auto *mime = new QMimeData;
    // Hands over the export's bytes as they are, where setText would need them converted to a
    // QString first.
    mime->setData("text/plain", bytes);
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(mime);
}
