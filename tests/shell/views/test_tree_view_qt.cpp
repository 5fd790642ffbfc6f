// The browse tree view's window class offscreen over a structure-tree run:
// the view opens on the fixture, nodes expand through the control, the popup
// switches lists and Stop Browse ends the session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <functional>
#include <set>

#include "core/bridge.h"
#include "core/poll.h"
#include "shell/options/options.h"
#include "shell/views/tree_view_qt.h"
#include "support/test_support.h"

namespace {

std::function<void(void **, uint32_t)> session;

void hook(BrowseItem **items, uint32_t count, bool)
{
    if (session)
        session(reinterpret_cast<void **>(items), count);
}

void run_session(std::function<void(void **, uint32_t)> body,
                 std::vector<std::string> words = {"-I", "-C++", "src/main.cpp", "src/extra.cpp"},
                 const std::function<void()> &prepare = nullptr)
{
    ScratchDir scratch("zebviewsqt", "views");
    if (prepare)
        prepare();
    session = std::move(body);
    browse_tree_requested = 1;
    console_bridge::browse_hook = hook;
    EngineRun run = run_engine(words);
    browse_tree_requested = 0;
    console_bridge::browse_hook = nullptr;
    session = nullptr;
    ASSERT_EQ(run.result, 0) << run.output;
}

// The control's rows as a person reads them: the rows below a row (or the
// top rows), a row's label, a top row by its label.
QAbstractItemModel *rows(CVorTreeView *tree) { return tree->QTreeView::model(); }
int row_count(CVorTreeView *tree, const QModelIndex &parent = QModelIndex()) { return rows(tree)->rowCount(parent); }
QModelIndex row(CVorTreeView *tree, int i, const QModelIndex &parent = QModelIndex())
{
    return rows(tree)->index(i, 0, parent);
}
QString label(const QModelIndex &index) { return index.data().toString(); }

QModelIndex top(CVorTreeView *tree, const QString &text)
{
    for (int i = 0; i < row_count(tree); ++i)
        if (label(row(tree, i)) == text)
            return row(tree, i);
    return QModelIndex();
}

QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *found = action(a->menu(), text))
                return found;
    }
    return nullptr;
}

// The centre of an item's label in viewport coordinates.
QPoint label_point(CVorTreeView *tree, const QModelIndex &index)
{
    QRect rect = tree->visualRect(index);
    return QPoint(rect.left() + 24, rect.center().y());
}

// A main window of 600 x 400 with the tree view of a structure-tree
// session on the items.
struct ShownView {
    QWidget main_window;
    OptionsRecord options;
    QWidget *slot = nullptr;
    int session_active = 1;
    CVorTreeView *view = nullptr;
    ShownView(void **items, uint32_t count)
    {
        main_window.resize(600, 400);
        options.tool_mask = TOOL_ZEB;
        view = new CVorTreeView(&main_window, &options, engine_browse_adapter(), items, count, BROWSE_ITEMS, 0,
                                &slot, &session_active);
    }
};

}  // namespace

TEST(TreeViewQt, OpensExpandsAndSwitchesListsThroughThePopup)
{
    bool ran = false;
    run_session([&](void **items, uint32_t count) {
        ran = true;
        ShownView shown(items, count);
        CVorTreeView *view = shown.view;
        EXPECT_EQ(shown.slot, view);
        EXPECT_EQ(view->windowTitle(), "VorTreeView");
        shown.main_window.show();
        view->ResizeToClient(600, 400);
        EXPECT_EQ(view->geometry(), QRect(0, 0, 600, 400));

        // All items at the root; expanding one fills its members.
        QModelIndex node = top(view, "struct node");
        ASSERT_TRUE(node.isValid());
        EXPECT_EQ(row_count(view, node), 1) << "a marker child gives the button";
        view->setExpanded(node, true);
        QStringList members;
        for (int i = 0; i < row_count(view, node); ++i)
            members << label(row(view, i, node));
        EXPECT_EQ(members, (QStringList{"struct node  *next", "union value  v", "enum colour  c", "Badge  *badge"}));
        view->setExpanded(node, false);
        EXPECT_EQ(row_count(view, node), 1) << "collapsing brings the marker back";

        // A node without members has no button.
        QModelIndex basic = top(view, "int");
        ASSERT_TRUE(basic.isValid());
        EXPECT_EQ(row_count(view, basic), 0);

        // The tooltip of an item: its definition place.
        view->scrollTo(node);
        EXPECT_TRUE(view->OnNeedText(label_point(view, node)).endsWith("/src/main.cpp, 7"))
            << view->OnNeedText(label_point(view, node)).toStdString();

        // The popup of a node: the title line is bold, the lists switch.
        QMenu *menu = view->BuildPopupMenu(label_point(view, node));
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().front()->text(), "struct node");
        EXPECT_TRUE(menu->actions().front()->font().bold());
        QAction *files = action(menu, "Show Files");
        ASSERT_TRUE(files);
        files->trigger();
        delete menu;
        EXPECT_EQ(view->model().view_mode, 0x2u);
        EXPECT_EQ(row_count(view), 3);

        // The directory list: expanding a directory replaces the tree by
        // its files once the expansion has returned.
        view->OnCommand(11223);
        ASSERT_EQ(row_count(view), 2);
        QModelIndex src = row(view, 1);
        EXPECT_TRUE(label(src).endsWith("/src/"));
        view->setExpanded(src, true);
        QApplication::processEvents();
        EXPECT_EQ(view->model().view_mode, 0x40002u);
        ASSERT_EQ(row_count(view), 2);
        EXPECT_TRUE(label(row(view, 0)).endsWith("/src/extra.cpp"));

        // Outside any node: the count title and the lists.
        menu = view->BuildPopupMenu(QPoint(590, 390));
        EXPECT_EQ(menu->actions().front()->text(), "2 Files");
        EXPECT_FALSE(action(menu, "Reset Tree"));
        QAction *types = action(menu, "Show Types");
        ASSERT_TRUE(types);
        types->trigger();
        delete menu;
        EXPECT_EQ(view->model().view_mode, 0x1u);
        ASSERT_TRUE(view->currentIndex().isValid());
        EXPECT_EQ(view->currentIndex(), row(view, 0)) << "an item list selects its first node";

        // Show Source hands the selected place to the source view's entry.
        std::string opened;
        uint32_t opened_line = 0;
        view->open_source = [&](const std::string &path, uint32_t line, const OptionsRecord *) {
            opened = path;
            opened_line = line;
        };
        QModelIndex point = top(view, "struct point");
        ASSERT_TRUE(point.isValid());
        view->scrollTo(point);
        menu = view->BuildPopupMenu(label_point(view, point));
        QAction *show_source = action(menu, "Show Source");
        ASSERT_TRUE(show_source);
        show_source->trigger();
        delete menu;
        EXPECT_NE(opened.find("/inc/shapes.h"), std::string::npos) << opened;
        EXPECT_EQ(opened_line, 3u);

        // List View without a list view leaves the tree in the slot.
        view->OnCommand(CMD_LIST_VIEW);
        EXPECT_EQ(shown.slot, view);

        // Stop Browse ends the session.
        QPointer<CVorTreeView> alive(view);
        view->OnCommand(CMD_STOP_BROWSE);
        EXPECT_EQ(shown.slot, nullptr);
        EXPECT_EQ(shown.session_active, 0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    });
    EXPECT_TRUE(ran);
}

// The model's walks poll window events while they replace nodes, and a
// poll may paint the control or hit-test it: at every poll of a list fill,
// an expansion and an explosion, every row the control can reach
// must be a node the model still holds, and the control paints (a collapse
// walks nothing).
std::function<void()> on_poll;
void poll_hook()
{
    if (on_poll)
        on_poll();
}

TEST(TreeViewQt, RowsNeverReachNodesThatAWalkReplaces)
{
    bool ran = false;
    run_session([&](void **items, uint32_t count) {
        ran = true;
        ShownView shown(items, count);
        CVorTreeView *view = shown.view;
        shown.main_window.show();
        int polls = 0, stale = 0;
        on_poll = [&] {
            ++polls;
            std::set<const TreeNode *> held;
            std::vector<const TreeNode *> pending;
            for (const auto &root : view->model().roots())
                pending.push_back(root.get());
            while (!pending.empty()) {
                const TreeNode *n = pending.back();
                pending.pop_back();
                held.insert(n);
                for (const auto &c : n->children)
                    pending.push_back(c.get());
            }
            for (int y = 0; y < view->viewport()->height(); y += 4) {
                QModelIndex index = view->indexAt(QPoint(30, y));
                if (index.isValid() && !held.count(CVorTreeView::NodeOf(index)))
                    ++stale;
            }
            view->grab();
        };
        poll_test_hook = poll_hook;
        auto step = [&](const char *what, const std::function<void()> &run) {
            // The control has laid out its rows, as before a user's click.
            QApplication::processEvents();
            polls = stale = 0;
            run();
            EXPECT_GT(polls, 0) << what;
            EXPECT_EQ(stale, 0) << what;
            EXPECT_GT(row_count(view), 0) << what;
        };
        step("files list", [&] { view->OnCommand(11203); });
        QModelIndex file;
        for (int i = 0; i < row_count(view) && !file.isValid(); ++i)
            if (row_count(view, row(view, i)) == 1)
                file = row(view, i);
        ASSERT_TRUE(file.isValid()) << "a file with includes";
        const QString name = label(file);
        step("expand", [&] { view->setExpanded(file, true); });
        EXPECT_EQ(label(row(view, 0, file)).endsWith("shapes.h"), true) << label(row(view, 0, file)).toStdString();
        view->setExpanded(file, false);
        EXPECT_EQ(row_count(view, file), 1) << "collapsing brings the marker back";
        step("explode", [&] {
            view->model().BuildPopup(CVorTreeView::NodeOf(file));
            view->OnCommand(CMD_EXPLODE);
        });
        file = top(view, name);
        ASSERT_TRUE(file.isValid());
        EXPECT_TRUE(view->isExpanded(file));
        step("items list", [&] { view->OnCommand(11201); });
        poll_test_hook = nullptr;
        on_poll = nullptr;
        view->OnCommand(CMD_STOP_BROWSE);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_TRUE(ran);
}

// An exploded chain deeper than the control can lay out (its layout and its
// items' destruction recurse per level; 50,000 levels crashed it): the
// control shows the first 1,000 levels below the root, the node there shows
// no children, and the model keeps the whole chain.
TEST(TreeViewQt, DeepExplosionIsShownToTheControlsDepth)
{
    const int depth = 1500;
    auto prepare = [&] {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "struct s" + std::to_string(i) + " { int key; struct s" + std::to_string(i + 1) + " *next; };\n";
        text += "struct s" + std::to_string(depth) + " { int key; };\n";
        write_file("chain.c", text);
    };
    bool ran = false;
    run_session(
        [&](void **items, uint32_t count) {
            ran = true;
            ShownView shown(items, count);
            CVorTreeView *view = shown.view;
            shown.main_window.show();
            QModelIndex first = top(view, "struct s0");
            ASSERT_TRUE(first.isValid());
            view->scrollTo(first);
            QMenu *menu = view->BuildPopupMenu(label_point(view, first));
            QAction *explode = action(menu, "Explode Type Tree");
            ASSERT_TRUE(explode);
            explode->trigger();
            delete menu;
            QApplication::processEvents();
            // Down the "next" members: each level's item has its two members.
            first = top(view, "struct s0");
            ASSERT_TRUE(first.isValid());
            int levels = 0;
            QModelIndex item = first;
            for (;;) {
                QModelIndex next;
                for (int i = 0; i < row_count(view, item); ++i)
                    if (label(row(view, i, item)).contains("*next"))
                        next = row(view, i, item);
                if (!next.isValid())
                    break;
                EXPECT_TRUE(view->isExpanded(next) || levels + 1 == 1000) << "level " << levels + 1;
                item = next;
                ++levels;
            }
            EXPECT_EQ(levels, 1000);
            EXPECT_EQ(row_count(view, item), 0);
            TreeNode *node = CVorTreeView::NodeOf(item);
            ASSERT_TRUE(node);
            EXPECT_FALSE(node->children.empty()) << "the model keeps the levels below";
            view->OnCommand(CMD_STOP_BROWSE);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        {"chain.c"}, prepare);
    EXPECT_TRUE(ran);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
