// The browse tree view's model over a real function-tree run: calls and
// callers, the function lists and the popup of a function tool, compared with
// tests/expected/shell/views/zok_session.txt.
#include <gtest/gtest.h>

#include <functional>

#include "core/bridge.h"
#include "shell/options/options.h"
#include "support/test_support.h"
#include "shell/views/tree_script.h"

using namespace views_test;

namespace {

// Holds the test's body while an engine run is under way. It is empty outside a run, and hook then
// does nothing.
std::function<void(void **, uint32_t)> session;

void hook(BrowseItem **items, uint32_t count, bool)
{
    if (session)
        session(reinterpret_cast<void **>(items), count);
}

std::string step(TreeViewModel &m, const std::string &what)
{
    return "== " + what + "\n" + dump(m);
}

}  // namespace

TEST(TreeViewModelFtree, SessionOverTheFunctionTree)
{
    ScratchDir scratch("zokviews", "ftree_browse/c");
    std::string text;
    session = [&](void **items, uint32_t count) {
        TreeViewModel m(engine_browse_adapter(), TOOL_ZOK, items, count, BROWSE_ITEMS, 0);
        m.InitialFill();
        text += step(m, "initial list");
        TreeNode *main_fn = find_root_containing(m.roots(), " main(");
        // A failed ASSERT returns from this lambda only: the engine run goes on and the checks
        // after it still execute.
        ASSERT_TRUE(main_fn) << text;
        EXPECT_TRUE(m.OnExpanding(main_fn, true));
        text += step(m, "main expanded");
        text += "popup of main:\n" + dump(m.BuildPopup(main_fn));
        m.OnCommand(11218);
        text += step(m, "Show Calling Functions of main");
        // Brings the item list back, since find_root_containing looks at root nodes only and
        // helper must be one of them.
        m.OnCommand(11201);
        // The returned menu is dropped; the call is made to set the node that the next command
        // works on.
        m.BuildPopup(find_root_containing(m.roots(), " helper("));
        m.OnCommand(11218);
        text += step(m, "Show Calling Functions of helper");
        // One model takes all these commands in turn, so each dump can depend on the ones before
        // it; reordering the ids can change the expected text.
        for (int id : {11202, 11228, 11226, 11227, 11230, 11231, 11232, 11207, 11229, 11238}) {
            m.OnCommand(id);
            text += step(m, "command " + std::to_string(id));
        }
        text += "popup outside any node:\n" + dump(m.BuildPopup(nullptr));
        m.OnCommand(11203);
        text += step(m, "Show Files");
        // Fetched after the file list is filled, because a fill replaces the nodes and an earlier
        // pointer such as main_fn must not be used again.
        TreeNode *file = m.roots().front().get();
        text += "tip of the first file: " + m.TooltipText(file) + "\n";
        m.BuildPopup(file);
        m.OnCommand(11204);
        text += step(m, "Show File Contents of the first file");
    };
    browse_tree_requested = 1;
    console_bridge::browse_hook = hook;
    EngineRun run = run_engine({"-m", "-Isrc", "-Ilib", "src/main.c", "lib/lib.c", "lib/other.c"});
    // The globals are reset before the first ASSERT, which could leave the test early with session
    // still referring to its dead locals.
    browse_tree_requested = 0;
    console_bridge::browse_hook = nullptr;
    session = nullptr;
    ASSERT_EQ(run.result, 0) << run.output;
    // Catches a run that succeeds without ever calling the hook.
    ASSERT_FALSE(text.empty());
    expect_matches_file(mask_output(text, scratch.path().string(), "<scratch>"), "views/zok_session.txt");
}
