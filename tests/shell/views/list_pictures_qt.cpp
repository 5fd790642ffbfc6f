// Pictures of the browse views, offscreen, over a structure-tree run: the
// type list sorted by a numeric column ("Lines", descending) with grid lines,
// the file list, the class metrics list, and the tree exploded from its
// largest node with that node's popup. Usage: list_pictures_qt FOLDER
// ENGINE-ARGUMENTS... (run in the sources' folder); the PNGs go to FOLDER.
// Each picture is checked for content: rows drawn, grid lines present.
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <cstdio>
#include <set>

#include "core/engine.h"
#include "core/bridge.h"
#include "shell/options/options.h"
#include "shell/views/list_view_qt.h"
#include "shell/views/tree_view_qt.h"

namespace {

// Runs the engine with a hook that builds the list view and then the tree view in one window,
// drives both by command numbers and grabs them as PNGs. main sets this folder, the list request
// and the hook before it starts the engine, because browse runs inside that call and its
// parameters have no room for the folder. check and save report through the failures counter,
// which main turns into the exit code once the engine has returned. The two views share one slot
// and one session variable, so the list is stopped and deleted before the tree is built.
QString folder;
int failures = 0;

void check(bool ok, const char *what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

// Samples every second pixel of every second row, so the result is a lower bound. A blank picture
// gives 1.
int colours(const QImage &image)
{
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

void save(QWidget *widget, const char *name)
{
    QImage image = widget->grab().toImage();
    check(image.save(folder + "/" + name), name);
    check(colours(image) > 8, "the picture shows more than a blank area");
}

// The handles stay the engine's; both views get the same array and count.
void browse(BrowseItem **items, uint32_t count, bool)
{
    void **handles = reinterpret_cast<void **>(items);
    OptionsRecord options;
    options.tool_mask = TOOL_ZEB;
    QWidget main_window;
    main_window.resize(1000, 600);
    QWidget *slot = nullptr;
    int session = 1;
    auto *list = new CVorListView(&main_window, &options, engine_browse_adapter(), handles, count, BROWSE_ITEMS, 0,
                                  &slot, &session);
    main_window.show();
    list->ResizeToClient(1000, 600);
    int lines_column = -1;
    // Columns are found by key, since their positions depend on the tool mask.
    for (size_t c = 0; c < list->list().columns().size(); ++c)
        if (list->list().columns()[c].key == 7)
            lines_column = static_cast<int>(c);
    // The first click sorts ascending and the second turns the order round, so the largest values
    // come first.
    list->list().OnColumnClick(lines_column);
    list->list().OnColumnClick(lines_column);
    list->OnCommand(CMD_GRID_LINES);
    list->scrollToTop();
    QApplication::processEvents();
    save(&main_window, "list_types_by_lines_grid.png");
    // Grid lines: the right edge of the first row's index cell.
    QRect cell = list->visualRect(list->QTreeView::model()->index(0, 1));
    // visualRect gives viewport coordinates, so the viewport is grabbed here and not the window.
    QImage pixels = list->viewport()->grab().toImage();
    check(pixels.pixelColor(cell.right(), cell.center().y()) == list->palette().color(QPalette::WindowText),
          "grid line at the right edge of a cell");
    list->OnCommand(11303);
    QApplication::processEvents();
    save(&main_window, "list_files.png");
    list->OnCommand(11340);
    QApplication::processEvents();
    save(&main_window, "list_class_metrics.png");
    list->OnCommand(CMD_STOP_BROWSE);
    // No event loop returns here to carry out deferred deletes, and processEvents leaves them
    // pending, so they are sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The list was given a pointer to this variable, so it is set again for the tree.
    session = 1;
    auto *tree = new CVorTreeView(&main_window, &options, engine_browse_adapter(), handles, count, BROWSE_ITEMS, 0,
                                  &slot, &session);
    tree->ResizeToClient(1000, 600);
    // The root with the most children, exploded.
    TreeNode *largest = nullptr;
    size_t most = 0;
    for (const auto &root : tree->model().roots()) {
        if (root->children.empty())
            continue;
        // The children are counted while the root is expanded, and the root is collapsed again
        // afterwards. On a tie the first root wins: counts 3, 5, 5 choose the second.
        tree->model().OnExpanding(root.get(), true);
        if (root->children.size() > most) {
            most = root->children.size();
            largest = root.get();
        }
        tree->model().OnExpanding(root.get(), false);
    }
    if (largest) {
        QModelIndex item = tree->IndexOf(largest);
        tree->scrollTo(item, QAbstractItemView::PositionAtTop);
        QRect rect = tree->visualRect(item);
        QPoint at(rect.left() + 24, rect.center().y());
        std::unique_ptr<QMenu> menu(tree->BuildPopupMenu(at));
        for (QAction *a : menu->actions())
            if (a->menu())
                for (QAction *b : a->menu()->actions())
                    if (b->data().toInt() == CMD_EXPLODE)
                        b->trigger();
        // Exploding changes the model, and a QModelIndex must not be kept across changes, so it is
        // looked up again.
        item = tree->IndexOf(largest);
        tree->scrollTo(item, QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        // The popup drawn beside the tree, as the user sees it opened there.
        menu.reset(tree->BuildPopupMenu(at));
        // The menu is never shown, so it has to be given its size before the grab.
        menu->adjustSize();
        QImage shot = main_window.grab().toImage();
        QImage popup = menu->grab().toImage();
        QPainter p(&shot);
        // The popup is pushed left when it would overrun the picture: in a shot 1000 wide, a popup
        // 300 wide starts at 700 at most.
        p.drawImage(QPoint(std::min(at.x() + 240, shot.width() - popup.width()), std::max(0, at.y())), popup);
        p.end();
        check(shot.save(folder + "/tree_exploded_popup.png"), "tree_exploded_popup.png");
        check(item.isValid() && tree->isExpanded(item) && tree->model().CountShownNodes() > tree->model().roots().size(),
              "the tree is exploded");
    } else {
        check(false, "a node with children to explode");
    }
    tree->OnCommand(CMD_STOP_BROWSE);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: list_pictures_qt folder engine-arguments...\n");
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    browse_list_requested = 1;
    console_bridge::browse_hook = browse;
    // The folder argument is overwritten with the program name, so the engine sees a normal
    // argument list: {prog, out, a, b} becomes {prog, a, b} with a count of 3.
    argv[1] = argv[0];
    int rc = engine_main(argc - 1, argv + 1);
    std::printf("pictures in %s\n", argv[1] == argv[0] ? folder.toLocal8Bit().constData() : "");
    return rc || failures ? 1 : 0;
}
