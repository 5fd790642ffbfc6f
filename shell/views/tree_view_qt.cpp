/*
 * Shows the nodes of a TreeViewModel in a Qt tree control, through an item model that reads the
 * nodes directly and copies nothing. Clicks, expansions, menu choices and tooltips go from the
 * control to the TreeViewModel, which reports back through callbacks set in the view's
 * constructor. Because a walk can process window events while nodes come and go, the item model is
 * withdrawn, reporting an empty tree, before the tree is replaced; Rebuild then restores it and
 * reapplies expansion and selection from the nodes. Indexes carry raw node pointers, so this order
 * must be kept.
 */
#include "shell/views/tree_view_qt.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "shell/options/options.h"

namespace {

// Levels of the control below a root: an exploded chain may be deeper than
// the control can lay out (its layout recurses per level), so nodes below
// this depth are not shown; the node at the limit shows no children.
constexpr int kShownDepth = 1000;

// A root has depth 0. Counting stops one past the limit, so a node with 5000 ancestors gives 1001;
// callers compare the result with kShownDepth, and the cost stays bounded on very long chains.
int DepthOf(const TreeNode *node)
{
    int depth = 0;
    for (const TreeNode *n = node->parent; n && depth <= kShownDepth; n = n->parent)
        ++depth;
    return depth;
}

}  // namespace

// The 13 images of the views: 0 item, 1 function, 2 class, 3 struct,
// 4 union, 5 enum, 6 interface, 7 spare, 8 file, 9 scanned file,
// 10 include-only file, 11 directory list marker, 12 directory.
std::vector<QIcon> BrowseViewImages()
{
    // The position in this table is the image number a node carries, so entries cannot be
    // reordered without changing those numbers.
    static const struct {
        QColor colour;
        const char *letter;
    } kinds[13] = {
        {QColor(128, 128, 128), ""}, {QColor(0, 128, 0), "f"},   {QColor(0, 0, 192), "C"},
        {QColor(0, 96, 160), "S"},   {QColor(128, 0, 128), "U"}, {QColor(192, 128, 0), "E"},
        {QColor(0, 160, 160), "I"},  {QColor(96, 96, 96), ""},   {QColor(160, 160, 160), ""},
        {QColor(64, 64, 192), ""},   {QColor(160, 160, 220), ""}, {QColor(200, 200, 200), ""},
        {QColor(220, 180, 60), ""},
    };
    std::vector<QIcon> icons;
    for (const auto &k : kinds) {
        QPixmap pixmap(16, 15);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(k.colour.darker());
        p.setBrush(k.colour);
        // With its one-pixel outline this covers 14 by 13 pixels, leaving a transparent border of
        // one pixel in the 16 by 15 image. The letter below is centred in the same 14 by 13 area.
        p.drawRect(1, 1, 13, 12);
        if (*k.letter) {
            p.setPen(Qt::white);
            QFont font = p.font();
            font.setPixelSize(10);
            font.setBold(true);
            p.setFont(font);
            p.drawText(QRect(1, 1, 14, 13), Qt::AlignCenter, k.letter);
        }
        // Painting must be finished before the pixmap is copied into an icon.
        p.end();
        icons.emplace_back(pixmap);
    }
    return icons;
}

// Recurses into submenus. Each connection keeps its own copy of run and of the id, so the entries
// may be destroyed once the menu is built; owner is the connection's context, so no command runs
// after owner is gone.
void AddMenuEntries(QMenu *menu, const std::vector<MenuEntry> &entries, QObject *owner,
                    const std::function<void(int)> &run)
{
    for (const MenuEntry &e : entries) {
        switch (e.kind) {
        case MenuEntry::SEPARATOR: menu->addSeparator(); break;
        case MenuEntry::SUBMENU: {
            QMenu *sub = menu->addMenu(QString::fromLocal8Bit(e.text.c_str()));
            AddMenuEntries(sub, e.submenu, owner, run);
            break;
        }
        case MenuEntry::COMMAND: {
            QAction *a = menu->addAction(QString::fromLocal8Bit(e.text.c_str()));
            a->setData(e.id);
            if (e.checked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            if (e.is_default) {
                QFont font = a->font();
                font.setBold(true);
                a->setFont(font);
            }
            // Information lines have ids from 50000 up and are not connected: choosing one closes
            // the menu without running anything, while a command such as 11214 is passed to run.
            if (e.id < MENU_INFO_TITLE) {
                const int id = e.id;
                QObject::connect(a, &QAction::triggered, owner, [run, id] { run(id); });
            }
            break;
        }
        }
    }
}

// Returns an empty string when the dialog is cancelled. The path is in the local 8-bit encoding,
// which the rest of the view converts back with fromLocal8Bit.
std::string ChooseSourceFileDialog(QWidget *parent)
{
    QString path = QFileDialog::getOpenFileName(parent, "Select Source File", QString(),
                                                "C/C++ Sources (*.c *.cpp *.cxx *.cc *.h *.hpp *.hxx);;All Files (*.*)",
                                                nullptr, QFileDialog::DontUseNativeDialog);
    return path.toLocal8Bit().toStdString();
}

// Without a main window the constructor stops after the wiring: the view is not shown, not entered
// in the owner slot and not filled. With one, the slot is emptied first and points to this view
// only once it is shown. Null options give a tool mask of 0.
CVorTreeView::CVorTreeView(QWidget *main_window, const OptionsRecord *options, const BrowseAdapter &adapter,
                           void **items, uint32_t count, uint32_t view_mode, uint32_t view_kind,
                           QWidget **owner_slot, int *session_active)
    : QTreeView(main_window),
      model_(adapter, options ? options->tool_mask : 0, items, count, view_mode, view_kind), options_(options),
      main_window_(main_window), owner_slot_(owner_slot), session_active_(session_active)
{
    nodes_ = new TreeNodeModel(model_, images_, this);
    setModel(nodes_);
    setWindowTitle("VorTreeView");
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setMouseTracking(true);
    setIconSize(QSize(16, 15));
    setUniformRowHeights(true);
    model_.changing = [this] { nodes_->Withdraw(); };
    model_.changed = [this] {
        if (!nodes_->withdrawn())
            return;
        // The walk let window events through at its polls, the last one up
        // to 200 ms ago: they go through once more before the control lays
        // out the new nodes (a command run meanwhile rebuilds by itself).
        QCoreApplication::processEvents();
        if (nodes_->withdrawn())
            Rebuild();
    };
    // The view's own open_source is looked up at the time of the call, so it can be set or changed
    // after construction. The same holds for the other callbacks forwarded here.
    model_.open_source = [this](const std::string &path, uint32_t line) {
        if (open_source)
            open_source(path, line, options_);
    };
    model_.choose_source_file = [this]() -> std::string {
        if (choose_source_file)
            return choose_source_file();
        std::string path = ChooseSourceFileDialog(this);
        // A cancelled dialog and a path that does not exist both come back as an empty string. A
        // path from the choose_source_file callback is passed on without this test.
        if (path.empty() || !QFileInfo::exists(QString::fromLocal8Bit(path.c_str())))
            return std::string();
        return path;
    };
    model_.open_list_view = [this](uint32_t kind) {
        QWidget *list = create_list_view ? create_list_view(kind) : nullptr;
        // The switch counts as done only when the new list view has entered itself in the owner
        // slot; a returned pointer alone is not enough.
        if (!list || !owner_slot_ || *owner_slot_ != list) {
            // The list view failed: the tree stays in the slot.
            if (owner_slot_)
                *owner_slot_ = this;
            return false;
        }
        if (switched_to_list)
            switched_to_list();
        setUpdatesEnabled(false);
        hide();
        // This runs inside a call on model_, a member of this view, so the deletion has to wait
        // for the event loop.
        deleteLater();
        return true;
    };
    model_.end_session = [this] { EndSession(); };
    // These signals also fire when the code itself calls setExpanded; rebuilding_ is what keeps
    // those calls from reaching the model.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { OnItemExpanding(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) { OnItemExpanding(index, false); });

    if (owner_slot_)
        *owner_slot_ = nullptr;
    if (!main_window_)
        return;
    setGeometry(main_window_->rect());
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    if (owner_slot_)
        *owner_slot_ = this;
    OnInitialUpdate();
}

CVorTreeView::~CVorTreeView()
{
    model_.closed = true;
    // The slot may already belong to a list view that took over, so it is cleared only if it still
    // points here.
    if (owner_slot_ && *owner_slot_ == this)
        *owner_slot_ = nullptr;
    // The item model reads the nodes, which go before the control does.
    setModel(nullptr);
    // Left to the parent's cleanup, the item model would outlive model_, whose nodes it refers to.
    // Deleting it here also removes it from the parent's children, so it is not deleted twice.
    delete nodes_;
}

void CVorTreeView::OnInitialUpdate()
{
    // The images are made before the fill, so that the first nodes drawn already find their icons.
    images_ = BrowseViewImages();
    model_.InitialFill();
}

void CVorTreeView::ResizeToClient(int width, int height)
{
    setGeometry(0, 0, width, height);
}

void CVorTreeView::OnCommand(int id)
{
    // Stop Browse and the close message also reach a view in the middle of
    // a walk: the walk stops at its next step.
    if (id == CMD_STOP_BROWSE || id == MSG_CLOSE_BROWSE_VIEW) {
        // Once closed is set, a repeated stop or close does nothing, so the session is not ended
        // twice.
        if (!model_.closed)
            model_.OnCommand(id);
        return;
    }
    // Any other command that arrives through the events polled by a walk is dropped, not queued.
    if (model_.busy)
        return;
    setUpdatesEnabled(false);
    model_.OnCommand(id);
    if (id != CMD_STOP_BROWSE && id != MSG_CLOSE_BROWSE_VIEW)
        setUpdatesEnabled(true);
}

void CVorTreeView::OnCloseBrowseView()
{
    OnCommand(MSG_CLOSE_BROWSE_VIEW);
}

void CVorTreeView::EndSession()
{
    // Set first, so that a walk still on the call stack stops at its next step; the view itself is
    // deleted later from the event loop.
    model_.closed = true;
    if (owner_slot_ && *owner_slot_ == this)
        *owner_slot_ = nullptr;
    if (session_active_)
        *session_active_ = 0;
    hide();
    deleteLater();
}

// ---------------------------------------------------------------- item model

TreeNodeModel::TreeNodeModel(const TreeViewModel &nodes, const std::vector<QIcon> &images, QObject *parent)
    : QAbstractItemModel(parent), nodes_(nodes), images_(images)
{
}

TreeNode *TreeNodeModel::NodeOf(const QModelIndex &index)
{
    // The index holds the node's address, so it may be followed only while that node exists.
    return index.isValid() ? static_cast<TreeNode *>(index.internalPointer()) : nullptr;
}

// The one place that decides how many children the control sees; a null node means the root level.
// A node at depth 999 still shows its children, at depth 1000, and those show none.
int TreeNodeModel::ShownChildren(const TreeNode *node) const
{
    if (withdrawn_)
        return 0;
    if (!node)
        return static_cast<int>(nodes_.roots().size());
    if (node == emptied_ || DepthOf(node) >= kShownDepth)
        return 0;
    return static_cast<int>(node->children.size());
}

QModelIndex TreeNodeModel::index(int row, int column, const QModelIndex &parent) const
{
    const TreeNode *node = NodeOf(parent);
    // Checking against the shown count, not the real one, keeps hidden children from getting an
    // index.
    if (column != 0 || row < 0 || row >= ShownChildren(node))
        return QModelIndex();
    const auto &children = node ? node->children : nodes_.roots();
    return createIndex(row, 0, children[static_cast<size_t>(row)].get());
}

QModelIndex TreeNodeModel::parent(const QModelIndex &index) const
{
    const TreeNode *node = NodeOf(index);
    // The withdrawn test comes before the node is read, because an index kept from earlier may
    // point to a deleted node.
    if (withdrawn_ || !node || !node->parent)
        return QModelIndex();
    return createIndex(static_cast<int>(node->parent->row), 0, node->parent);
}

int TreeNodeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return ShownChildren(NodeOf(parent));
}

int TreeNodeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TreeNodeModel::data(const QModelIndex &index, int role) const
{
    const TreeNode *node = NodeOf(index);
    if (withdrawn_ || !node)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::fromLocal8Bit(node->text.c_str());
    if (role == Qt::DecorationRole && node->image < images_.size())
        return images_[node->image];
    return QVariant();
}

Qt::ItemFlags TreeNodeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QModelIndex TreeNodeModel::IndexOf(const TreeNode *node) const
{
    // The test is "greater than" here but "at least" in ShownChildren: a node at depth 1000 is
    // itself shown, though its children are not.
    if (withdrawn_ || !node || DepthOf(node) > kShownDepth)
        return QModelIndex();
    const auto &siblings = node->parent ? node->parent->children : nodes_.roots();
    // Confirms that the node really stands at its recorded row, so a wrong row gives an invalid
    // index and not another node's. The node must still exist, as it is read here.
    if (node->row >= siblings.size() || siblings[node->row].get() != node)
        return QModelIndex();
    return createIndex(static_cast<int>(node->row), 0, const_cast<TreeNode *>(node));
}

void TreeNodeModel::Withdraw()
{
    if (withdrawn_)
        return;
    // The reset makes the control drop its indexes, expansions and selection while the nodes still
    // exist. The nodes keep their own expanded flags, from which Rebuild works.
    beginResetModel();
    withdrawn_ = true;
    emptied_ = nullptr;
    endResetModel();
}

void TreeNodeModel::Restore()
{
    beginResetModel();
    withdrawn_ = false;
    emptied_ = nullptr;
    endResetModel();
}

// Hides the children of one node while the model may add or delete them. Qt needs the removal
// announced while the rows are still reported, so the count is taken before emptied_ is set: 5
// children are removed as rows 0 to 4. With no children emptied_ is still set, so additions stay
// hidden until EndChildren.
void TreeNodeModel::BeginChildren(const TreeNode *node)
{
    const int shown = ShownChildren(node);
    if (shown > 0)
        beginRemoveRows(IndexOf(node), 0, shown - 1);
    emptied_ = node;
    if (shown > 0)
        endRemoveRows();
}

void TreeNodeModel::EndChildren(const TreeNode *node)
{
    // If the tree was withdrawn in between, emptied_ was cleared and the node may be gone; just
    // its address is compared here.
    if (withdrawn_ || emptied_ != node)
        return;
    // The mark is lifted to count the new children, then put back because beginInsertRows must run
    // while the rows are not yet reported, and lifted for good before endInsertRows.
    emptied_ = nullptr;
    const int shown = ShownChildren(node);
    emptied_ = node;
    if (shown > 0)
        beginInsertRows(IndexOf(node), 0, shown - 1);
    emptied_ = nullptr;
    if (shown > 0)
        endInsertRows();
}

// ---------------------------------------------------------------- nodes

void CVorTreeView::Rebuild()
{
    // Keeps the expanded signals raised by setExpanded below from running the expansions through
    // the model again.
    rebuilding_ = true;
    nodes_->Restore();
    // The expansions are recorded before the control lays out its rows once.
    scheduleDelayedItemsLayout();
    struct Pending {
        const TreeNode *node;
        int depth;
    };
    // An explicit stack replaces recursion, since exploded chains can be very deep. An expanded
    // node below a collapsed one is not reached.
    std::vector<Pending> pending;
    for (const auto &root : model_.roots())
        if (root->expanded)
            pending.push_back({root.get(), 0});
    while (!pending.empty()) {
        Pending p = pending.back();
        pending.pop_back();
        setExpanded(nodes_->IndexOf(p.node), true);
        // Children are queued down to depth 999; nodes at depth 1000 show no children, so there is
        // nothing to expand.
        if (p.depth + 1 < kShownDepth)
            for (const auto &child : p.node->children)
                if (child->expanded)
                    pending.push_back({child.get(), p.depth + 1});
    }
    QModelIndex selected = nodes_->IndexOf(model_.selected_node);
    if (selected.isValid())
        setCurrentIndex(selected);
    rebuilding_ = false;
}

void CVorTreeView::OnItemExpanding(const QModelIndex &index, bool expand)
{
    // While a walk of the model polls events the control shows no node that
    // may change: nothing is touched.
    if (rebuilding_ || model_.busy || nodes_->withdrawn())
        return;
    TreeNode *node = NodeOf(index);
    if (!node)
        return;
    if (expand && (model_.view_mode & BROWSE_DIRECTORIES)) {
        // A directory expands into its files, which replace the whole tree:
        // once the expansion's signal has returned, as the control still
        // holds the directory's row until then.
        const uint64_t generation = model_.generation();
        // The generation is compared before node is used: if the tree was replaced while the call
        // was queued, the pointer is stale and the expansion is dropped. With the view as context,
        // the call is also dropped if the view is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, node, generation] {
                if (generation == model_.generation() && !model_.busy && !model_.closed)
                    ExpandDirectory(node);
            },
            Qt::QueuedConnection);
        return;
    }
    rebuilding_ = true;
    nodes_->BeginChildren(node);
    const bool allowed = model_.OnExpanding(node, expand);
    nodes_->EndChildren(node);
    // The control has already opened the node, so a refusal closes it again; rebuilding_ is still
    // set, and the collapse does not come back here.
    if (expand && !allowed && !nodes_->withdrawn())
        setExpanded(nodes_->IndexOf(node), false);
    rebuilding_ = false;
}

void CVorTreeView::ExpandDirectory(TreeNode *node)
{
    rebuilding_ = true;
    nodes_->BeginChildren(node);
    model_.OnExpanding(node, true);
    nodes_->EndChildren(node);
    rebuilding_ = false;
    // Replacing the tree withdraws the item model. If it has not been restored by now it is
    // restored here, after rebuilding_ is cleared, as Rebuild sets and clears that flag itself.
    if (nodes_->withdrawn())
        Rebuild();
}

// ---------------------------------------------------------------- mouse

TreeNode *CVorTreeView::HitTest(const QPoint &point) const
{
    QModelIndex index = indexAt(point);
    TreeNode *node = NodeOf(index);
    if (!node)
        return nullptr;
    // Only the icon and the label count, not the rest of the row.
    QRect rect = visualRect(index);
    // Icon, a gap of 8 and the label: with the left edge at 20 and a label 50 wide, the limit is
    // 20 + 16 + 8 + 50 = 94. The expansion arrow lies left of the rectangle and does not count.
    int right = rect.left() + iconSize().width() + 8 +
                fontMetrics().horizontalAdvance(QString::fromLocal8Bit(node->text.c_str()));
    if (point.x() < rect.left() || point.x() > right)
        return nullptr;
    return node;
}

// BuildPopup also records the clicked node and target that the menu's commands then work on, so
// the menu should be shown right after it is built. The caller disposes of the menu.
QMenu *CVorTreeView::BuildPopupMenu(const QPoint &point)
{
    std::vector<MenuEntry> entries = model_.BuildPopup(HitTest(point));
    auto *menu = new QMenu(this);
    AddMenuEntries(menu, entries, this, [this](int id) { OnCommand(id); });
    return menu;
}

void CVorTreeView::OnRButtonDown(const QPoint &point)
{
    // A popup would record a node that the running walk may delete.
    if (model_.busy)
        return;
    QMenu *menu = BuildPopupMenu(point);
    menu->exec(viewport()->mapToGlobal(point));
    menu->deleteLater();
}

void CVorTreeView::mousePressEvent(QMouseEvent *event)
{
    // Right presses are not passed to the tree control, so they leave its selection alone.
    if (event->button() == Qt::RightButton) {
        OnRButtonDown(event->position().toPoint());
        return;
    }
    QTreeView::mousePressEvent(event);
}

QString CVorTreeView::OnNeedText(const QPoint &point)
{
    // Nodes may be changing during a walk, so none is read for a tooltip.
    if (model_.busy)
        return QString();
    return QString::fromLocal8Bit(model_.TooltipText(HitTest(point)).c_str());
}

bool CVorTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The event was sent to the viewport, so its position is already in the coordinates
        // HitTest expects.
        QString text = OnNeedText(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Reporting the event as handled keeps the control's own tooltip handling from running,
        // even when there was no text to show.
        return true;
    }
    return QTreeView::viewportEvent(event);
}
