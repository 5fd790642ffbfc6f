// The browse tree view's window class offscreen over a structure-tree run:
// the view opens on the fixture, nodes expand through the control, the popup
// switches lists and Stop Browse ends the session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <functional>

#include "core/bridge.h"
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

QTreeWidgetItem *top(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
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
QPoint label_point(QTreeWidget *tree, QTreeWidgetItem *item)
{
    QRect rect = tree->visualItemRect(item);
    return QPoint(rect.left() + 24, rect.center().y());
}

}  // namespace

TEST(TreeViewQt, OpensExpandsAndSwitchesListsThroughThePopup)
{
    bool ran = false;
    run_session([&](void **items, uint32_t count) {
        ran = true;
        QWidget main_window;
        main_window.resize(600, 400);
        OptionsRecord options;
        options.tool_mask = TOOL_ZEB;
        QWidget *slot = nullptr;
        int session_active = 1;
        auto *view = new CVorTreeView(&main_window, &options, engine_browse_adapter(), items, count, BROWSE_ITEMS,
                                      0, &slot, &session_active);
        EXPECT_EQ(slot, view);
        EXPECT_EQ(view->windowTitle(), "VorTreeView");
        main_window.show();
        view->ResizeToClient(600, 400);
        EXPECT_EQ(view->geometry(), QRect(0, 0, 600, 400));

        // All items at the root; expanding one fills its members.
        QTreeWidgetItem *node = top(view, "struct node");
        ASSERT_TRUE(node);
        EXPECT_EQ(node->childCount(), 1) << "a marker child gives the button";
        node->setExpanded(true);
        QStringList members;
        for (int i = 0; i < node->childCount(); ++i)
            members << node->child(i)->text(0);
        EXPECT_EQ(members, (QStringList{"struct node  *next", "union value  v", "enum colour  c", "Badge  *badge"}));
        node->setExpanded(false);
        EXPECT_EQ(node->childCount(), 1) << "collapsing brings the marker back";

        // A node without members has no button.
        QTreeWidgetItem *basic = top(view, "int");
        ASSERT_TRUE(basic);
        EXPECT_EQ(basic->childCount(), 0);

        // The tooltip of an item: its definition place.
        view->scrollToItem(node);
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
        EXPECT_EQ(view->topLevelItemCount(), 3);

        // The directory list: expanding a directory replaces the tree by
        // its files once the expansion has returned.
        view->OnCommand(11223);
        ASSERT_EQ(view->topLevelItemCount(), 2);
        QTreeWidgetItem *src = view->topLevelItem(1);
        EXPECT_TRUE(src->text(0).endsWith("/src/"));
        src->setExpanded(true);
        QApplication::processEvents();
        EXPECT_EQ(view->model().view_mode, 0x40002u);
        ASSERT_EQ(view->topLevelItemCount(), 2);
        EXPECT_TRUE(view->topLevelItem(0)->text(0).endsWith("/src/extra.cpp"));

        // Outside any node: the count title and the lists.
        menu = view->BuildPopupMenu(QPoint(590, 390));
        EXPECT_EQ(menu->actions().front()->text(), "2 Files");
        EXPECT_FALSE(action(menu, "Reset Tree"));
        QAction *types = action(menu, "Show Types");
        ASSERT_TRUE(types);
        types->trigger();
        delete menu;
        EXPECT_EQ(view->model().view_mode, 0x1u);
        ASSERT_TRUE(view->currentItem());
        EXPECT_EQ(view->currentItem(), view->topLevelItem(0)) << "an item list selects its first node";

        // Show Source hands the selected place to the source view's entry.
        std::string opened;
        uint32_t opened_line = 0;
        view->open_source = [&](const std::string &path, uint32_t line, const OptionsRecord *) {
            opened = path;
            opened_line = line;
        };
        QTreeWidgetItem *point = top(view, "struct point");
        ASSERT_TRUE(point);
        view->scrollToItem(point);
        menu = view->BuildPopupMenu(label_point(view, point));
        QAction *show_source = action(menu, "Show Source");
        ASSERT_TRUE(show_source);
        show_source->trigger();
        delete menu;
        EXPECT_NE(opened.find("/inc/shapes.h"), std::string::npos) << opened;
        EXPECT_EQ(opened_line, 3u);

        // List View without a list view leaves the tree in the slot.
        view->OnCommand(CMD_LIST_VIEW);
        EXPECT_EQ(slot, view);

        // Stop Browse ends the session.
        QPointer<CVorTreeView> alive(view);
        view->OnCommand(CMD_STOP_BROWSE);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(session_active, 0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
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
            QWidget main_window;
            main_window.resize(600, 400);
            OptionsRecord options;
            options.tool_mask = TOOL_ZEB;
            QWidget *slot = nullptr;
            int session_active = 1;
            auto *view = new CVorTreeView(&main_window, &options, engine_browse_adapter(), items, count,
                                          BROWSE_ITEMS, 0, &slot, &session_active);
            main_window.show();
            QTreeWidgetItem *first = top(view, "struct s0");
            ASSERT_TRUE(first);
            view->scrollToItem(first);
            QMenu *menu = view->BuildPopupMenu(label_point(view, first));
            QAction *explode = action(menu, "Explode Type Tree");
            ASSERT_TRUE(explode);
            explode->trigger();
            delete menu;
            QApplication::processEvents();
            // Down the "next" members: each level's item has its two members.
            first = top(view, "struct s0");
            ASSERT_TRUE(first);
            int levels = 0;
            QTreeWidgetItem *item = first;
            for (;;) {
                QTreeWidgetItem *next = nullptr;
                for (int i = 0; i < item->childCount(); ++i)
                    if (item->child(i)->text(0).contains("*next"))
                        next = item->child(i);
                if (!next)
                    break;
                EXPECT_TRUE(next->isExpanded() || levels + 1 == 1000) << "level " << levels + 1;
                item = next;
                ++levels;
            }
            EXPECT_EQ(levels, 1000);
            EXPECT_EQ(item->childCount(), 0);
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
