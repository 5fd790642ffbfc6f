#include "shell/views/tree_view_qt.h"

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
constexpr int kNodeRole = Qt::UserRole + 1;
}  // namespace

// The 13 images of the views: 0 item, 1 function, 2 class, 3 struct,
// 4 union, 5 enum, 6 interface, 7 spare, 8 file, 9 scanned file,
// 10 include-only file, 11 directory list marker, 12 directory.
std::vector<QIcon> BrowseViewImages()
{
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
        p.drawRect(1, 1, 13, 12);
        if (*k.letter) {
            p.setPen(Qt::white);
            QFont font = p.font();
            font.setPixelSize(10);
            font.setBold(true);
            p.setFont(font);
            p.drawText(QRect(1, 1, 14, 13), Qt::AlignCenter, k.letter);
        }
        p.end();
        icons.emplace_back(pixmap);
    }
    return icons;
}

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
            if (e.id < MENU_INFO_TITLE) {
                const int id = e.id;
                QObject::connect(a, &QAction::triggered, owner, [run, id] { run(id); });
            }
            break;
        }
        }
    }
}

std::string ChooseSourceFileDialog(QWidget *parent)
{
    QString path = QFileDialog::getOpenFileName(parent, "Select Source File", QString(),
                                                "C/C++ Sources (*.c *.cpp *.cxx *.cc *.h *.hpp *.hxx);;All Files (*.*)",
                                                nullptr, QFileDialog::DontUseNativeDialog);
    return path.toLocal8Bit().toStdString();
}

CVorTreeView::CVorTreeView(QWidget *main_window, const OptionsRecord *options, const BrowseAdapter &adapter,
                           void **items, uint32_t count, uint32_t view_mode, uint32_t view_kind,
                           QWidget **owner_slot, int *session_active)
    : QTreeWidget(main_window),
      model_(adapter, options ? options->tool_mask : 0, items, count, view_mode, view_kind), options_(options),
      main_window_(main_window), owner_slot_(owner_slot), session_active_(session_active)
{
    setWindowTitle("VorTreeView");
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setMouseTracking(true);
    setIconSize(QSize(16, 15));
    setUniformRowHeights(true);
    model_.changed = [this] { Rebuild(); };
    model_.open_source = [this](const std::string &path, uint32_t line) {
        if (open_source)
            open_source(path, line, options_);
    };
    model_.choose_source_file = [this]() -> std::string {
        if (choose_source_file)
            return choose_source_file();
        std::string path = ChooseSourceFileDialog(this);
        if (path.empty() || !QFileInfo::exists(QString::fromLocal8Bit(path.c_str())))
            return std::string();
        return path;
    };
    model_.open_list_view = [this](uint32_t kind) {
        QWidget *list = create_list_view ? create_list_view(kind) : nullptr;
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
        deleteLater();
        return true;
    };
    model_.end_session = [this] { EndSession(); };
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { OnItemExpanding(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { OnItemExpanding(item, false); });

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
    if (owner_slot_ && *owner_slot_ == this)
        *owner_slot_ = nullptr;
}

void CVorTreeView::OnInitialUpdate()
{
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
        if (!model_.closed)
            model_.OnCommand(id);
        return;
    }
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
    model_.closed = true;
    if (owner_slot_ && *owner_slot_ == this)
        *owner_slot_ = nullptr;
    if (session_active_)
        *session_active_ = 0;
    hide();
    deleteLater();
}

// ---------------------------------------------------------------- mirror

TreeNode *CVorTreeView::NodeOf(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    return reinterpret_cast<TreeNode *>(item->data(0, kNodeRole).value<quintptr>());
}

QTreeWidgetItem *CVorTreeView::MakeItem(const TreeNode *node)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, QString::fromLocal8Bit(node->text.c_str()));
    if (node->image < images_.size())
        item->setIcon(0, images_[node->image]);
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    return item;
}

// Levels of the control below a root: an exploded chain may be deeper than
// the control can lay out (its layout and its items' destruction recurse
// per level), so nodes below this depth are not mirrored; the node at the
// limit shows no children.
constexpr int kShownDepth = 1000;

void CVorTreeView::FillChildren(QTreeWidgetItem *item, const TreeNode *node, int depth,
                                std::vector<QTreeWidgetItem *> &expand)
{
    // Level by level with a stack of its own: an exploded chain may be
    // deeper than the call stack.
    struct Pending {
        QTreeWidgetItem *item;
        const TreeNode *node;
        int depth;
    };
    std::vector<Pending> pending{{item, node, depth}};
    while (!pending.empty()) {
        Pending p = pending.back();
        pending.pop_back();
        if (p.depth >= kShownDepth || p.node->children.empty())
            continue;
        QList<QTreeWidgetItem *> made;
        made.reserve(static_cast<qsizetype>(p.node->children.size()));
        for (auto &child : p.node->children) {
            QTreeWidgetItem *c = MakeItem(child.get());
            made.append(c);
            pending.push_back({c, child.get(), p.depth + 1});
            if (child->expanded && p.depth + 1 < kShownDepth)
                expand.push_back(c);
        }
        p.item->addChildren(made);
    }
}

void CVorTreeView::Rebuild()
{
    rebuilding_ = true;
    clear();
    // The items are made with their children before they join the control
    // (one insertion for the whole root level); expanding needs the control.
    const auto &roots = model_.roots();
    QList<QTreeWidgetItem *> made;
    made.reserve(static_cast<qsizetype>(roots.size()));
    std::vector<QTreeWidgetItem *> expand;
    for (auto &root : roots) {
        QTreeWidgetItem *item = MakeItem(root.get());
        made.append(item);
        if (root->expanded)
            expand.push_back(item);
        FillChildren(item, root.get(), 0, expand);
    }
    addTopLevelItems(made);
    for (QTreeWidgetItem *item : expand)
        item->setExpanded(true);
    if (QTreeWidgetItem *sel = ItemOf(model_.selected_node))
        setCurrentItem(sel);
    rebuilding_ = false;
}

QTreeWidgetItem *CVorTreeView::ItemOf(const TreeNode *node) const
{
    // The node's path of places from its root, then the same places in the
    // control.
    std::vector<int> places;
    for (const TreeNode *n = node; n; n = n->parent) {
        const auto &siblings = n->parent ? n->parent->children : model_.roots();
        auto found = std::find_if(siblings.begin(), siblings.end(), [n](const auto &s) { return s.get() == n; });
        if (found == siblings.end())
            return nullptr;
        places.push_back(static_cast<int>(found - siblings.begin()));
    }
    if (places.empty() || static_cast<int>(places.size()) > kShownDepth + 1)
        return nullptr;
    QTreeWidgetItem *item = topLevelItem(places.back());
    for (auto place = places.rbegin() + 1; item && place != places.rend(); ++place)
        item = item->child(*place);
    return item && NodeOf(item) == node ? item : nullptr;
}

int CVorTreeView::DepthOf(const QTreeWidgetItem *item)
{
    int depth = -1;
    for (; item; item = item->parent())
        ++depth;
    return depth;
}

void CVorTreeView::OnItemExpanding(QTreeWidgetItem *item, bool expand)
{
    // While a walk of the model polls events the control's items may stand
    // for nodes already replaced: they are not touched.
    if (rebuilding_ || model_.busy)
        return;
    TreeNode *node = NodeOf(item);
    if (!node)
        return;
    rebuilding_ = true;
    const uint64_t generation = model_.generation();
    bool allowed = model_.OnExpanding(node, expand);
    rebuilding_ = false;
    if (generation != model_.generation()) {
        // The whole list changed (a directory expanded into its files): the
        // control is rebuilt once the expansion's signal has returned.
        QMetaObject::invokeMethod(this, [this] { Rebuild(); }, Qt::QueuedConnection);
        return;
    }
    rebuilding_ = true;
    qDeleteAll(item->takeChildren());
    std::vector<QTreeWidgetItem *> expand_below;
    FillChildren(item, node, DepthOf(item), expand_below);
    for (QTreeWidgetItem *c : expand_below)
        c->setExpanded(true);
    if (expand && !allowed)
        item->setExpanded(false);
    rebuilding_ = false;
}

// ---------------------------------------------------------------- mouse

TreeNode *CVorTreeView::HitTest(const QPoint &point) const
{
    QTreeWidgetItem *item = itemAt(point);
    if (!item)
        return nullptr;
    // Only the icon and the label count, not the rest of the row.
    QRect rect = visualItemRect(item);
    int right = rect.left() + iconSize().width() + 8 + fontMetrics().horizontalAdvance(item->text(0));
    if (point.x() < rect.left() || point.x() > right)
        return nullptr;
    return NodeOf(item);
}

QMenu *CVorTreeView::BuildPopupMenu(const QPoint &point)
{
    std::vector<MenuEntry> entries = model_.BuildPopup(HitTest(point));
    auto *menu = new QMenu(this);
    AddMenuEntries(menu, entries, this, [this](int id) { OnCommand(id); });
    return menu;
}

void CVorTreeView::OnRButtonDown(const QPoint &point)
{
    if (model_.busy)
        return;
    QMenu *menu = BuildPopupMenu(point);
    menu->exec(viewport()->mapToGlobal(point));
    menu->deleteLater();
}

void CVorTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        OnRButtonDown(event->position().toPoint());
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

QString CVorTreeView::OnNeedText(const QPoint &point)
{
    if (model_.busy)
        return QString();
    return QString::fromLocal8Bit(model_.TooltipText(HitTest(point)).c_str());
}

bool CVorTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString text = OnNeedText(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}
