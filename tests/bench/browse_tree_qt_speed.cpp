// Speed of the browse tree control (offscreen) over a structure-tree run:
// the first argument names a folder (unused, as for browse_list), the
// engine's own arguments follow. At the browse point
// the control opens on the items (root fill), the root with the most
// children is expanded through the control, then exploded from its popup,
// and the list is switched to the files and back. Each measure prints its
// time and the longest pause between two event polls within it (a fill that
// ends by rebuilding the control adds the rebuild to its last pause), then
// the longest pause between two ticks of a 10 ms timer: what a user feels.
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <vector>
#include <cstdio>

#include "core/bridge.h"
#include "core/engine.h"
#include "core/poll.h"
#include "shell/options/options.h"
#include "shell/views/tree_view_qt.h"
#include "tools/poll_timer.h"

namespace {

using poll_timer::on_poll;

poll_timer::Clock::time_point last_tick;
double longest_tick_gap = 0;

// A measure with the longest pause between ticks of a 10 ms timer.
template <typename F>
void measure(const char *name, F &&body)
{
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [] {
        auto now = poll_timer::Clock::now();
        longest_tick_gap =
            std::max(longest_tick_gap, std::chrono::duration<double, std::milli>(now - last_tick).count());
        last_tick = now;
    });
    longest_tick_gap = 0;
    last_tick = poll_timer::Clock::now();
    timer.start();
    poll_timer::measure(name, [&] {
        size_t size = body();
        // The pause from the last tick to the end of the work.
        QCoreApplication::processEvents();
        auto end = poll_timer::Clock::now();
        longest_tick_gap =
            std::max(longest_tick_gap, std::chrono::duration<double, std::milli>(end - last_tick).count());
        return size;
    });
    std::printf("%-16s longest gap between ticks of a 10 ms timer %8.2f ms \n", name, longest_tick_gap);
    std::fflush(stdout);
}

// The rows the control shows: every row below expanded rows.
size_t shown_rows(QTreeView *tree)
{
    QAbstractItemModel *rows = tree->model();
    size_t n = 0;
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        QModelIndex parent = pending.back();
        pending.pop_back();
        for (int i = 0, count = rows->rowCount(parent); i < count; ++i) {
            QModelIndex index = rows->index(i, 0, parent);
            ++n;
            if (tree->isExpanded(index))
                pending.push_back(index);
        }
    }
    return n;
}

size_t top_rows(CVorTreeView *view)
{
    return static_cast<size_t>(view->QTreeView::model()->rowCount());
}

void browse(BrowseItem **items, uint32_t count, bool)
{
    poll_test_hook = on_poll;
    // The engine's polls dispatch window events, as in the window programs.
    console_bridge::dispatch_hook = [] { QCoreApplication::processEvents(); };
    QWidget main_window;
    main_window.resize(800, 600);
    main_window.show();
    {
        // The fonts and the style are loaded once per program (in a window
        // program when its main window first shows): not part of a fill.
        QTreeWidget warm(&main_window);
        warm.addTopLevelItem(new QTreeWidgetItem(QStringList{"warm"}));
        warm.show();
        QCoreApplication::processEvents();
    }
    OptionsRecord options;
    options.tool_mask = TOOL_ZEB;
    QWidget *slot = nullptr;
    int session_active = 1;
    CVorTreeView *view = nullptr;
    measure("root fill", [&] {
        view = new CVorTreeView(&main_window, &options, engine_browse_adapter(), reinterpret_cast<void **>(items),
                                count, BROWSE_ITEMS, 0, &slot, &session_active);
        QCoreApplication::processEvents();
        return top_rows(view);
    });
    // The root node with the most children in the model.
    TreeNode *largest = nullptr;
    size_t most = 0;
    for (const auto &root : view->model().roots()) {
        if (root->children.empty())
            continue;
        view->model().OnExpanding(root.get(), true);
        if (root->children.size() > most) {
            most = root->children.size();
            largest = root.get();
        }
        view->model().OnExpanding(root.get(), false);
    }
    if (largest) {
        QModelIndex index = view->IndexOf(largest);
        measure("expand largest", [&] {
            view->setExpanded(index, true);
            QCoreApplication::processEvents();
            return static_cast<size_t>(view->QTreeView::model()->rowCount(index));
        });
        view->setExpanded(view->IndexOf(largest), false);
        measure("explode", [&] {
            view->model().BuildPopup(largest);
            view->OnCommand(11217);
            QCoreApplication::processEvents();
            return shown_rows(view);
        });
    }
    measure("files list", [&] {
        view->OnCommand(11203);
        QCoreApplication::processEvents();
        return top_rows(view);
    });
    measure("items again", [&] {
        view->OnCommand(11201);
        QCoreApplication::processEvents();
        return top_rows(view);
    });
    delete view;
    poll_test_hook = nullptr;
    console_bridge::dispatch_hook = nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s folder engine-arguments...\n", argv[0]);
        return 2;
    }
    browse_tree_requested = 1;
    console_bridge::browse_hook = browse;
    argv[1] = argv[0];
    return engine_main(argc - 1, argv + 1);
}
