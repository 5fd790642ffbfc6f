// The browse tree view's model over a real structure-tree run: the hook of
// the console bridge hands the engine's item array to a script that fills
// lists, expands nodes, opens popups and runs their commands; the transcript
// is compared with tests/expected/shell/views/zeb_session.txt. Cases on their own
// use a hand-made adapter.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/bridge.h"
#include "shell/options/options.h"
#include "support/test_support.h"
#include "shell/views/tree_script.h"

using namespace views_test;

namespace {

// Carries the test's lambda to hook for the length of one engine run. It is reset afterwards
// because the lambda holds references to the test's locals.
std::function<void(void **, uint32_t)> session;

void hook(BrowseItem **items, uint32_t count, bool)
{
    // Without a session the call does nothing, since calling an empty std::function would throw.
    if (session)
        session(reinterpret_cast<void **>(items), count);
}

// Runs zeb on the fixture with the session as the browse tree.
void run_session(const std::vector<std::string> &words, std::function<void(void **, uint32_t)> body)
{
    // The scratch directory is not made here: the tests make it first, and the transcript test
    // needs its path for masking after the run.
    session = std::move(body);
    browse_tree_requested = 1;
    console_bridge::browse_hook = hook;
    EngineRun run = run_engine(words);
    // The globals are restored before the ASSERT, which leaves this function at once when the run
    // failed.
    browse_tree_requested = 0;
    console_bridge::browse_hook = nullptr;
    session = nullptr;
    ASSERT_EQ(run.result, 0) << run.output;
}

// One section of the transcript: a heading followed by the tree as it stands. Changing the
// heading's form or a step's title changes the text compared with the expected file.
std::string step(TreeViewModel &m, const std::string &what)
{
    return "== " + what + "\n" + dump(m);
}

}  // namespace

// Most results go into one transcript, while the EXPECTs cover what a dump does not show, such as
// return values and selection. The order of the steps is part of the expected file, and many steps
// act on the node the previous ones left selected.
TEST(TreeViewModel, SessionOverTheStructureTree)
{
    ScratchDir scratch("zebviews", "views");
    // Declared outside the session so that it outlives the engine run and can be compared once
    // that run is over.
    std::string text;
    bool ran = false;
    run_session({"-I", "-C++", "src/main.cpp", "src/extra.cpp"}, [&](void **items, uint32_t count) {
        ran = true;
        // The model exists just within the hook call, as it works on the engine's own item array.
        TreeViewModel m(engine_browse_adapter(), TOOL_ZEB, items, count, BROWSE_ITEMS, 0);
        m.InitialFill();
        text += step(m, "initial list");

        // Members, and a member's members, then collapse and expand again.
        TreeNode *node = find(m.roots(), "struct node");
        ASSERT_TRUE(node);
        // True means the node opens. A node with nothing below it gives false, and so does a
        // directory, as later steps show.
        EXPECT_TRUE(m.OnExpanding(node, true));
        text += step(m, "struct node expanded");
        TreeNode *v = find(node->children, "union value");
        ASSERT_TRUE(v) << text;
        EXPECT_TRUE(m.OnExpanding(v, true));
        text += step(m, "struct node and its member v expanded");
        // Counts the roots and the nodes under expanded ones; after the collapse below, the count
        // is back to the number of roots.
        text += "shown nodes: " + std::to_string(m.CountShownNodes()) + "\n";
        text += "popup outside any node:\n" + dump(m.BuildPopup(nullptr));
        EXPECT_TRUE(m.OnExpanding(node, false));
        EXPECT_EQ(m.CountShownNodes(), m.roots().size());
        EXPECT_TRUE(m.OnExpanding(node, true));
        // The member is looked up again because the children are built anew on each expansion; v
        // from the first one is not used past the collapse.
        EXPECT_FALSE(find(node->children, "union value")->expanded) << "a collapsed node refills from the adapter";

        // The tooltip and popup of an item.
        TreeNode *badge = find(m.roots(), "class Badge");
        ASSERT_TRUE(badge);
        text += "tip of Badge: " + m.TooltipText(badge) + "\n";
        text += "popup of Badge:\n" + dump(m.BuildPopup(badge));
        // The path depends on where the scratch directory lies, so the transcript notes just that
        // there is one. Path and line were set by building Badge's popup above.
        text += "selected: " + std::string(m.selected_path.empty() ? "" : "<path> ") + std::to_string(m.selected_line) + "\n";

        // Type inheritance: Badge has two bases, Circle one.
        m.OnCommand(11209);
        text += step(m, "Show Type Inheritance");
        TreeNode *shape = find(m.roots(), "class Shape");
        ASSERT_TRUE(shape);
        // Shape has to be expanded first: Circle is no root of the inheritance tree but a child
        // that appears with this call.
        EXPECT_TRUE(m.OnExpanding(shape, true));
        TreeNode *circle = find(shape->children, "class Circle");
        ASSERT_TRUE(circle) << text << dump(m);
        EXPECT_TRUE(m.OnExpanding(circle, true));
        text += step(m, "class Shape and class Circle expanded");
        TreeNode *b = find(m.roots(), "class Badge");
        ASSERT_TRUE(b) << text;
        auto popup = m.BuildPopup(b);
        // The entry found lies within popup, so the popup is kept in a variable for as long as
        // supers is read.
        const MenuEntry *supers = find_submenu(popup, "Super Classes");
        ASSERT_TRUE(supers);
        EXPECT_EQ(texts(supers->submenu), (std::vector<std::string>{"class Circle", "class Tag"}));
        // A single base is not enough for this submenu, since Circle derives from Shape and still
        // has none.
        EXPECT_FALSE(find_submenu(m.BuildPopup(circle), "Super Classes"));

        // Explosion from Shape over the whole derived tree.
        m.OnExpanding(shape, false);
        // Called for its side effect: building a node's popup makes that node the one the next
        // command works on. The entries are dropped here and in the similar calls below.
        m.BuildPopup(shape);
        m.OnCommand(11217);
        text += step(m, "Explode Type Tree on class Shape");

        // Relations of an item at the root level; no Reset Tree there.
        m.BuildPopup(find(m.roots(), "class Shape"));
        // Back to the item list, because the next step looks for struct point among the roots.
        m.OnCommand(11201);
        m.BuildPopup(find(m.roots(), "struct point"));
        m.OnCommand(11218);
        text += step(m, "Show Using Types of struct point");
        EXPECT_EQ(dump(m.BuildPopup(nullptr)).find("Reset Tree"), std::string::npos);
        // Each lookup in this chain reads the list the last command left: Badge among the types
        // using struct point, then struct point among the types Badge uses.
        m.BuildPopup(find(m.roots(), "class Badge"));
        m.OnCommand(11219);
        text += step(m, "Show Used Types of class Badge");
        m.BuildPopup(find(m.roots(), "struct point"));
        m.OnCommand(11205);
        text += step(m, "Show Related File of struct point");

        // Files: tooltip, popup, the include tree, the file's contents.
        m.OnCommand(11203);
        text += step(m, "Show Files");
        TreeNode *main_cpp = find(m.roots(), "");
        // A file row's text is searched for the name as a part of it. The pointer is borrowed from
        // the model, which owns the nodes, and is good until the list is replaced.
        for (auto &r : m.roots())
            if (r->text.find("main.cpp") != std::string::npos)
                main_cpp = r.get();
        text += "tip of main.cpp: " + m.TooltipText(main_cpp) + "\n";
        text += "popup of main.cpp:\n" + mask_output(dump(m.BuildPopup(main_cpp)), scratch.path().string(), "<scratch>");
        EXPECT_EQ(m.selected_line, 1u);
        EXPECT_TRUE(m.OnExpanding(main_cpp, true));
        text += step(m, "main.cpp expanded");
        // Works on main.cpp, selected by the popup above; expanding the node in between did not
        // change the selection.
        m.OnCommand(11204);
        text += step(m, "Show File Contents of main.cpp");
        m.OnCommand(11203);
        for (auto &r : m.roots())
            if (r->text.find("shapes.h") != std::string::npos)
                m.BuildPopup(r.get());
        m.OnCommand(11220);
        text += step(m, "Show Including Files of shapes.h");
        m.BuildPopup(m.roots().front().get());
        m.OnCommand(11222);
        text += step(m, "Show Files with Referenced Types of the first");

        // Directories: expanding one replaces the tree by its files.
        m.OnCommand(11223);
        text += step(m, "Show Directories");
        TreeNode *dir = m.roots().back().get();
        text += "tip of the last directory: " + m.TooltipText(dir) + "\n";
        text += "popup of the last directory:\n" + dump(m.BuildPopup(dir));
        // False although the command succeeded: the roots are now the directory's files, so there
        // is no node left to open. dir belongs to the replaced tree and is not used again.
        EXPECT_FALSE(m.OnExpanding(dir, true));
        text += step(m, "the last directory expanded");
        m.OnCommand(11223);
        m.BuildPopup(m.roots().front().get());
        m.OnCommand(11225);
        text += step(m, "Show Related Types of the first directory");
    });
    // Without this check a run that never called the hook would be reported as a mismatch in the
    // transcript instead of a missing session.
    ASSERT_TRUE(ran);
    // The scratch directory's path is replaced by a fixed word, as tooltips and popups contain it
    // and the expected file cannot.
    expect_matches_file(mask_output(text, scratch.path().string(), "<scratch>"), "views/zeb_session.txt");
}

TEST(TreeViewModel, ListCommandsSkipTheListShownAndResetRebuildsIt)
{
    ScratchDir scratch("zebviews", "views");
    run_session({"-I", "-C++", "src/main.cpp", "src/extra.cpp"}, [&](void **items, uint32_t count) {
        TreeViewModel m(engine_browse_adapter(), TOOL_ZEB, items, count, BROWSE_ITEMS, 0);
        m.InitialFill();
        // Kept for its address: if the command below rebuilt the list, the first root would be
        // another node. The expanded state of struct node is a second sign of the same thing.
        TreeNode *first = m.roots().front().get();
        TreeNode *node = find(m.roots(), "struct node");
        m.OnExpanding(node, true);
        m.OnCommand(11201);
        EXPECT_EQ(m.roots().front().get(), first) << "the list already shown stays";
        EXPECT_TRUE(node->expanded);
        m.OnCommand(11215);
        // Reset Tree builds new nodes, so struct node is looked up again; node and first are stale
        // from here on.
        EXPECT_NE(find(m.roots(), "struct node"), nullptr);
        EXPECT_FALSE(find(m.roots(), "struct node")->expanded) << "Reset Tree collapses everything";
        EXPECT_EQ(m.CountShownNodes(), m.roots().size());

        // A busy view drops commands.
        m.busy = 1;
        m.OnCommand(11203);
        // The mode stays at the item list's 0x1, so the file list was not built.
        EXPECT_EQ(m.view_mode, 0x1u);
        // Must be cleared, or the model would go on dropping the commands in the rest of the test.
        m.busy = 0;

        // The item submenu of the structure-tree generator.
        auto popup = m.BuildPopup(nullptr);
        // types points into popup, which therefore has to stay alive while the submenu's texts are
        // read.
        const MenuEntry *types = find_submenu(popup, "Types");
        ASSERT_TRUE(types);
        EXPECT_EQ(texts(types->submenu),
                  (std::vector<std::string>{"Show Types", "Show Defined Types", "Show Multiple Defined Types",
                                            "Show Topmost Types", "Show Max.-Nested Types", "-", "Show Class Types",
                                            "Show Structure Types", "Show Union Types", "Show Enumeration Types",
                                            "-", "Show Type Inheritance", "Show Max.-Type Inheritance"}));

        // Reset Tree is offered for root lists only.
        for (int id : {11218, 11219}) {
            m.BuildPopup(find(m.roots(), "struct point"));
            m.OnCommand(id);
            // The dump prints command numbers, so Reset Tree is searched for by its number, 11215;
            // the check after the loop shows that it does appear for the item list.
            EXPECT_EQ(dump(m.BuildPopup(nullptr)).find("11215"), std::string::npos) << id;
            // Restores the item list for the next turn, which looks for struct point there, and
            // for the check after the loop.
            m.OnCommand(11201);
        }
        EXPECT_NE(dump(m.BuildPopup(nullptr)).find("11215"), std::string::npos);

        // Reset Tree rebuilds a list about a node for the node it was built
        // for, also after a node of another kind was right-clicked.
        m.OnCommand(11203);
        TreeNode *main_cpp = nullptr;
        for (auto &r : m.roots())
            if (r->text.find("main.cpp") != std::string::npos)
                main_cpp = r.get();
        ASSERT_TRUE(main_cpp);
        m.BuildPopup(main_cpp);
        m.OnCommand(11204);
        const std::string contents = dump(m);
        // Selects an item inside the contents of main.cpp. Reset Tree must still rebuild the list
        // for main.cpp, so the model has to keep the node a list was built for apart from the one
        // selected last.
        m.BuildPopup(find(m.roots(), "struct node"));
        m.OnCommand(11215);
        EXPECT_EQ(dump(m), contents);
        // This command does take the new selection: the file related to struct node is main.cpp.
        m.OnCommand(11205);
        const std::string related = dump(m);
        EXPECT_NE(related.find("main.cpp"), std::string::npos) << related;
        // The opposite case: a file is selected while the list shown is about an item.
        m.BuildPopup(m.roots().front().get());
        m.OnCommand(11215);
        EXPECT_EQ(dump(m), related);
        // A file command after an item was right-clicked finds no file.
        m.OnCommand(11201);
        m.BuildPopup(find(m.roots(), "struct node"));
        m.OnCommand(11220);
        // The mode changes although there is no file to work on, and the list consists of the
        // marker alone.
        EXPECT_EQ(dump(m), "mode 0x2002 kind 0x0\n  [nothing] [8]\n");

        // The end of the session.
        int ended = 0;
        m.end_session = [&] { ++ended; };
        m.OnCommand(CMD_STOP_BROWSE);
        // Exactly one call: Stop Browse ends the session through this callback and must not do so
        // twice.
        EXPECT_EQ(ended, 1);
    });
}

// ---------------------------------------------------------------- hand-made adapter

namespace {

// Items are ints; item n "uses" the items listed in uses[n]; item names
// and definition places are given by the test.
struct FakeModel {
    // The index is the item's number. Tests whose items start at 1 fill entry 0 with an empty list
    // to keep the numbers in step.
    std::vector<std::vector<int>> uses;
    std::vector<std::string> places;
    // One flag per item number, so nodes showing the same item share a mark. That is what ends an
    // explosion over a cycle.
    std::vector<int> marks;
};
// The adapter's lambdas capture nothing and find their data here. A test points it at a local
// FakeModel before the first fill and clears it at the end, before that local is gone.
FakeModel *fake = nullptr;

// The handle is the number itself stored in a pointer and must not be dereferenced. Number 0
// becomes a null pointer, so the tests that show items count from 1.
int id_of(void *p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }
void *handle_of(int n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n)); }

// Iteration over uses: node holds (owner << 16 | position + 1).
void deliver(int owner, size_t at, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    // Cleared first, so that past the last entry the caller gets an empty text and a null target,
    // which is how the iteration ends.
    text.clear();
    target = nullptr;
    const auto &list = fake->uses[static_cast<size_t>(owner)];
    if (at >= list.size())
        return;
    text = "item" + std::to_string(list[at]);
    icon = 3;
    target = handle_of(list[at]);
    // Holds the position to read next. Owner 1 at position 0 gives 0x10001; next_member splits
    // that into owner 1 and position 1, so with uses[1] = {2, 3} it delivers item 3. The position
    // has 16 bits, which bounds the length of a list.
    node = reinterpret_cast<void *>(static_cast<intptr_t>((owner << 16) | static_cast<int>(at + 1)));
}

BrowseAdapter fake_adapter()
{
    BrowseAdapter a{};
    // Leaves the array alone, so the roots appear in the order the test wrote them.
    a.sort_items = [](void **, uint32_t) {};
    a.next_item = [](void **items, uint32_t count, uint32_t &index, std::string &text, uint32_t &icon,
                     void *&item, BrowseViewCode) {
        if (index >= count)
            return 0;
        // Reads the item and then moves index on, so the next call starts at the following one; at
        // count the call returns 0 and the loop ends. The view code is ignored, so each item list
        // holds the same items.
        item = items[index++];
        text = "item" + std::to_string(id_of(item));
        icon = 3;
        return 1;
    };
    a.get_definition_place = [](void *item, std::string &place, std::string &line) {
        place = fake->places[static_cast<size_t>(id_of(item))];
        // The fixed line makes the tail of a tooltip ", 7", three characters that the length test
        // counts on.
        line = "7";
    };
    // Tells the model whether an item gets a button without delivering its members: item 3 in the
    // explosion test has an empty list and is dumped without a plus sign.
    a.has_used_items = [](void *item) { return fake->uses[static_cast<size_t>(id_of(item))].empty() ? 0 : 1; };
    a.first_member = [](void *item, std::string &t, uint32_t &i, void *&n, void *&g) {
        deliver(id_of(item), 0, t, i, n, g);
    };
    a.next_member = [](std::string &t, uint32_t &i, void *&n, void *&g) {
        // Undoes the packing in deliver: the upper bits are the owner, the lower 16 the next
        // position.
        intptr_t v = reinterpret_cast<intptr_t>(n);
        deliver(static_cast<int>(v >> 16), static_cast<size_t>(v & 0xFFFF), t, i, n, g);
    };
    a.set_mark = [](void *h, int) { fake->marks[static_cast<size_t>(id_of(h))] = 1; };
    a.get_mark = [](void *h, int) { return static_cast<uint32_t>(fake->marks[static_cast<size_t>(id_of(h))]); };
    a.reset_marks = [](int) { std::fill(fake->marks.begin(), fake->marks.end(), 0); };
    return a;
}

}  // namespace

// Also a test that a cycle ends, since an explosion that ignored the marks would go round between
// items 1 and 2 forever.
TEST(TreeViewModel, ExplosionStopsAtEveryItemExpandedBefore)
{
    // 1 uses 2 and 3, 2 uses 3 and 1 (a cycle), 3 uses nothing.
    FakeModel model{{{}, {2, 3}, {3, 1}, {}}, {"", "", "", ""}, {0, 0, 0, 0}};
    fake = &model;
    BrowseAdapter adapter = fake_adapter();
    void *items[] = {handle_of(1), handle_of(2), handle_of(3)};
    TreeViewModel m(adapter, TOOL_ZEB, items, 3, BROWSE_ITEMS, 0);
    m.InitialFill();
    m.BuildPopup(m.roots().front().get());
    m.OnCommand(CMD_EXPLODE);
    // Item 1 opens, then item 2 below it. Item 1 below item 2 was expanded before and keeps its
    // plus sign, and item 3 has nothing to open. The root item 2 stays closed because the
    // explosion began at item 1.
    EXPECT_EQ(dump(m), "mode 0x1 kind 0x0\n"
                       "- item1 [3]\n"
                       "  - item2 [3]\n"
                       "      item3 [3]\n"
                       "    + item1 [3]\n"
                       "    item3 [3]\n"
                       "+ item2 [3]\n"
                       "  item3 [3]\n");
    // Three roots, two nodes under item 1 and two under its item 2 make seven.
    EXPECT_EQ(m.CountShownNodes(), 7u);

    // An empty relation loses its button instead of showing an empty branch.
    TreeNode *leaf = m.roots()[2].get();
    EXPECT_FALSE(m.OnExpanding(leaf, true));
    EXPECT_TRUE(leaf->children.empty());
    fake = nullptr;
}

TEST(TreeViewModel, TooltipsAreCutToTheirLast76Characters)
{
    const std::string tail(76, 'x');
    // place + ", 7" is 79 characters in item 1, 80 in item 2.
    FakeModel model{{{}, {}, {}}, {"", std::string(76, 'a'), "b" + std::string(76, 'a')}, {0, 0, 0}};
    // Must be set before InitialFill, since the adapter reads the data through this pointer.
    fake = &model;
    BrowseAdapter adapter = fake_adapter();
    void *items[] = {handle_of(1), handle_of(2)};
    TreeViewModel m(adapter, TOOL_ZEB, items, 2, BROWSE_ITEMS, 0);
    m.InitialFill();
    std::string whole = m.TooltipText(m.roots()[0].get());
    // 76 characters and the 3 of ", 7" make 79, the longest text shown whole.
    EXPECT_EQ(whole, std::string(76, 'a') + ", 7");
    std::string cut = m.TooltipText(m.roots()[1].get());
    EXPECT_EQ(cut.size(), 79u);
    // 77 and 3 make 80, one too many. The last 76 characters are 73 letters and ", 7"; with the
    // three dots in front the result is again 79 long.
    EXPECT_EQ(cut, "..." + std::string(73, 'a') + ", 7");
    EXPECT_EQ(CutTipText(std::string(79, 'q')), std::string(79, 'q'));
    // The same limit on the bare function: 80 characters become three dots and the last 76.
    EXPECT_EQ(CutTipText(std::string(80, 'q')), "..." + std::string(76, 'q'));
    fake = nullptr;
}

TEST(TreeViewModel, EmptyItemArrayShowsNothingMarker)
{
    FakeModel model{{{}}, {""}, {0}};
    fake = &model;
    BrowseAdapter adapter = fake_adapter();
    void *one[] = {handle_of(0)};
    // Two forms of an empty session: no array, and an array with a count of 0, whose item must not
    // be read.
    for (void **items : {static_cast<void **>(nullptr), one}) {
        TreeViewModel m(adapter, TOOL_ZOK, items, 0, BROWSE_ITEMS, 0);
        m.InitialFill();
        // The marker stands in for the missing items, so the list has one root and front() below
        // is valid.
        EXPECT_EQ(dump(m), "mode 0x1 kind 0x0\n  [nothing] [0]\n");
        // A marker carries no handle: no tip, no submenu of the selected node.
        EXPECT_EQ(m.TooltipText(m.roots().front().get()), "");
        auto popup = m.BuildPopup(m.roots().front().get());
        // The submenu about the selected node is left out for a marker, while the general list
        // commands remain.
        EXPECT_FALSE(find_submenu(popup, "Selected Function"));
        EXPECT_TRUE(find_submenu(popup, "Functions"));
        // Relation commands without a target give the empty marker.
        m.OnCommand(11218);
        // The mode changes to the relation list even without a target, so what is shown is an
        // empty relation and not the old list.
        EXPECT_EQ(dump(m), "mode 0x2001 kind 0x0\n  [nothing] [0]\n");
    }
    fake = nullptr;
}
