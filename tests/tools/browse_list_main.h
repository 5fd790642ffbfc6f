// The browse views' models over an engine run, without a window: the first
// argument names a folder, the others are the engine's own. At the browse
// point the list view's item list, file list and (type tools) class list are
// exported to the folder ("items.txt", "files.txt", "classes.txt", with "\n"
// line ends) and the list fill, a sort by the line column, the export, the
// tree's root fill, the largest expansion of a root node and the explosion of
// that node are timed; each measure prints as "name ms value" with the
// longest pause between two event polls in it, and its size.
#include <chrono>
#include <cstdio>
#include <string>

#include "core/engine.h"
#include "core/poll.h"
#include "core/bridge.h"
#include "shell/options/options.h"
#include "shell/views/browse_adapter.h"
#include "shell/views/list_model.h"
#include "shell/views/tree_model.h"
#include "tools/poll_timer.h"



namespace {

std::string folder;
uint32_t tool_mask = 0;
using poll_timer::measure;
using poll_timer::on_poll;

void browse(BrowseItem **items, uint32_t count, bool)
{
    poll_test_hook = on_poll;
    void **handles = reinterpret_cast<void **>(items);
    const BrowseAdapter &adapter = engine_browse_adapter();
    ListViewModel list(adapter, tool_mask, handles, count, BROWSE_ITEMS, 0);
    measure("list fill", [&] {
        list.InitialFill();
        return list.rows().size();
    });
    int line_column = 0;
    for (size_t c = 0; c < list.columns().size(); ++c)
        if (list.columns()[c].key == 5)
            line_column = static_cast<int>(c);
    measure("numeric sort", [&] {
        list.OnColumnClick(line_column);
        return list.rows().size();
    });
    list.OnColumnClick(0);
    measure("export", [&] { return list.ExportText("\n").size(); });
    auto write = [&](const char *name) {
        std::string error = list.ExportToFile(folder + "/" + name);
        if (!error.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
    };
    write("items.txt");
    list.OnCommand(11303);
    write("files.txt");
    if (list.type_tool()) {
        list.OnCommand(11340);
        write("classes.txt");
    }

    TreeViewModel tree(adapter, tool_mask, handles, count, BROWSE_ITEMS, 0);
    measure("tree root fill", [&] {
        tree.InitialFill();
        return tree.roots().size();
    });
    // The root with the most children.
    TreeNode *largest = nullptr;
    size_t most = 0;
    for (const auto &root : tree.roots()) {
        if (root->children.empty())
            continue;
        tree.OnExpanding(root.get(), true);
        if (root->children.size() > most) {
            most = root->children.size();
            largest = root.get();
        }
        tree.OnExpanding(root.get(), false);
    }
    if (largest) {
        measure("expand largest", [&] {
            tree.OnExpanding(largest, true);
            return largest->children.size();
        });
        tree.OnExpanding(largest, false);
        measure("explode", [&] {
            tree.BuildPopup(largest);
            tree.OnCommand(CMD_EXPLODE);
            return static_cast<size_t>(tree.CountShownNodes());
        });
    }
    poll_test_hook = nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s folder engine-arguments...\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    tool_mask = kToolMask;
    browse_list_requested = 1;
    console_bridge::browse_hook = browse;
    argv[1] = argv[0];
    return engine_main(argc - 1, argv + 1);
}
