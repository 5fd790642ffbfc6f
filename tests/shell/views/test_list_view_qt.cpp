// The browse list view's window class offscreen over a structure-tree run:
// every list command through the popup with its rows checked against the
// adapter, clicks and double clicks, header sorting, tips, grid lines in the
// painted pixels, both exports, and Stop Browse in the middle of a fill.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>

#include "core/browse_items.h"
#include "core/poll.h"
#include "core/bridge.h"
#include "shell/options/options.h"
#include "shell/views/list_view_qt.h"
#include "support/test_support.h"

namespace {

// The body of the running test. hook is a free function and can capture nothing, so the test's
// lambda reaches it through this variable, which run_session fills before the engine run and
// empties after it.
std::function<void(void **, uint32_t)> session;

void hook(BrowseItem **items, uint32_t count, bool)
{
    // An empty std::function throws when called, so a hook call with no session set is passed
    // over. The cast gives the body the untyped array that the view's constructor takes.
    if (session)
        session(reinterpret_cast<void **>(items), count);
}

// Starts an engine run with the browse tree requested and has body called from the hook inside
// that run, so the items are used while the engine is still at work. The ASSERT at the end leaves
// just this helper, not the calling test.
void run_session(std::function<void(void **, uint32_t)> body)
{
    ScratchDir scratch("zeblistqt", "views");
    session = std::move(body);
    browse_tree_requested = 1;
    console_bridge::browse_hook = hook;
    EngineRun run = run_engine({"-I", "-C++", "src/main.cpp", "src/extra.cpp"});
    // The global switches go back before the result is checked; otherwise a failed run would leave
    // the request and the hook set for whatever runs next in this process.
    browse_tree_requested = 0;
    console_bridge::browse_hook = nullptr;
    session = nullptr;
    ASSERT_EQ(run.result, 0) << run.output;
}

// Searches depth first and returns the first exact match: an entry's own text is compared before
// its submenu is entered, so the caller need not know how deep a command sits. Returns null when
// no entry matches.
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

// The first-column texts the control shows.
std::vector<std::string> shown(CVorListView *view)
{
    std::vector<std::string> out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out.push_back(view->model()->index(r, 0).data().toString().toStdString());
    return out;
}

// Returns -1 for a text not shown. choose reads -1 as the list itself, so a missing text passed
// straight on opens the list's menu instead of a row's; the caller has to keep the two meanings
// apart.
int row_of(CVorListView *view, const std::string &text)
{
    auto rows = shown(view);
    auto it = std::find(rows.begin(), rows.end(), text);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// A point on a row's label, or in a given column of the row.
QPoint label_point(CVorListView *view, int row, int column = 0)
{
    // visualRect answers in viewport coordinates, so the row is scrolled into view first; without
    // that the point for a far row could lie outside the viewport, where no click would land.
    view->scrollTo(view->model()->index(row, 0));
    QRect rect = view->visualRect(view->model()->index(row, column));
    // In the first column the point is 24 pixels from the left edge, past the image area that the
    // grid line check samples at x = 8. Other columns use the middle of the cell.
    return QPoint(column == 0 ? rect.left() + 24 : rect.center().x(), rect.center().y());
}

// Runs a command through the popup of a row (or of the list, row -1).
bool choose(CVorListView *view, int row, const QString &text)
{
    // For row -1 the point is two pixels in from the bottom right corner, aimed away from the
    // labels of the first column so that the list's own menu is built.
    QPoint at = row < 0 ? QPoint(view->viewport()->width() - 2, view->viewport()->height() - 2) : label_point(view, row);
    // The caller owns the menu that BuildPopupMenu returns. It has to live until the trigger is
    // over, as the action belongs to it, and it is deleted when choose returns.
    std::unique_ptr<QMenu> menu(view->BuildPopupMenu(at));
    QAction *a = action(menu.get(), text);
    if (!a)
        return false;
    a->trigger();
    return true;
}

// The cut display texts the adapter delivers for an item code, sorted.
std::vector<std::string> adapter_items(void **items, uint32_t count, BrowseViewCode code,
                                       const std::function<bool(const std::string &)> &keep = nullptr)
{
    std::vector<std::string> out;
    uint32_t index = 0;
    std::string text;
    uint32_t icon = 0;
    BrowseItem *item = nullptr;
    // index carries the position from call to call, so it must start at 0 and not be touched in
    // the loop. Entries delivered with an empty text are left out.
    while (browse_next_item(reinterpret_cast<BrowseItem **>(items), count, index, text, icon, item, code))
        if (!text.empty() && (!keep || keep(text))) {
            // With a filter the text stays uncut, and keep has judged that same full text; without
            // one it is cut in place as the control's first column shows it.
            if (!keep)
                browse_cut_display_text(text);
            out.push_back(text);
        }
    std::sort(out.begin(), out.end());
    return out;
}

// Takes the vector by value, so the caller's rows keep their order while the copy is compared
// without regard to it.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// These three variables are how the test and stop_in_poll talk to each other, since the poll hook
// takes no arguments. The target is set just for the one fill that is to be interrupted.
CVorListView *stop_target = nullptr;
int polls_until_stop = 0;
// Starts as true so that the later check for false fails if the stop was never sent.
bool visible_after_stop = true;

void stop_in_poll()
{
    // Counts down one per poll: from 3 the first two calls leave 2 and 1, and the third reaches 0
    // and sends the command. At 0 the middle test fails, so later polls do not send it again.
    if (stop_target && polls_until_stop > 0 && --polls_until_stop == 0) {
        stop_target->OnCommand(CMD_STOP_BROWSE);
        // Read while the interrupted fill is still on the call stack, which is the moment at which
        // the view must already be hidden.
        visible_after_stop = stop_target->isVisible();
    }
}

}  // namespace

// One view goes through all the sections in order, and many of them begin by restoring a known
// list: 11301 for the items, 11303 for the files, 11319 for the directories. A section moved or
// added has to do the same, since rows are looked up in whatever list is showing.
TEST(ListViewQt, ListsClicksSortingTipsAndGridLines)
{
    // Set inside the session and checked after the run; without it a run that never called the
    // hook would pass with nothing tested.
    bool ran = false;
    run_session([&](void **items, uint32_t count) {
        ran = true;
        QWidget main_window;
        main_window.resize(900, 500);
        OptionsRecord options;
        options.tool_mask = TOOL_ZEB;
        QWidget *slot = nullptr;
        int session_active = 1;
        // Made with new and not deleted here: the last section checks that Stop Browse makes the
        // view go. It gets the addresses of slot and session_active, which it changes when the
        // session ends, so both must outlive it.
        auto *view = new CVorListView(&main_window, &options, engine_browse_adapter(), items, count, BROWSE_ITEMS, 0,
                                      &slot, &session_active);
        EXPECT_EQ(slot, view);
        EXPECT_EQ(view->windowTitle(), "VorListView");
        main_window.show();
        // Label points, clicks and painted pixels all depend on a laid-out viewport, so the view
        // gets the window's size before the first of them.
        view->ResizeToClient(900, 500);

        // The first list: every item, sorted, numbered.
        EXPECT_EQ(sorted(shown(view)), adapter_items(items, count, 1));
        EXPECT_EQ(view->model()->index(0, 1).data().toString(), "1");
        EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Type");
        // The header's decoration marks the column sorted by. It starts on the first column and is
        // found on the line column after the header click further down.
        EXPECT_FALSE(view->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
        EXPECT_TRUE(view->model()->headerData(4, Qt::Horizontal, Qt::DecorationRole).isNull());

        // Every item list of the structure-tree generator through the popup.
        const struct {
            const char *text;
            BrowseViewCode code;
            // The view mode the command must leave. The lowest bit is set in all of these item
            // lists, and the narrower ones add one more bit: 0x5 is 0x4 with 0x1, while the full
            // list is 0x1 alone.
            uint32_t mode;
        } item_lists[] = {{"Show Defined Types", 2, 0x5},        {"Show Topmost Types", 3, 0x41},
                          {"Show Class Types", 4, 0x81},         {"Show Structure Types", 6, 0x201},
                          {"Show Union Types", 7, 0x401},        {"Show Enumeration Types", 8, 0x801},
                          {"Show Max.-Nested Types", 19, 0x800001}, {"Show Multiple Defined Types", 26, 0x40000001},
                          {"Show Types", 1, 0x1}};
        // Show Types stands last in the table because the view opened on that list; by then
        // another list is showing, so the command has something to change.
        for (const auto &l : item_lists) {
            ASSERT_TRUE(choose(view, -1, l.text)) << l.text;
            EXPECT_EQ(view->list().view_mode, l.mode) << l.text;
            auto expected = adapter_items(items, count, l.code);
            // The control shows one marker row for an empty list where the adapter delivers no
            // entry, so the expected rows are replaced to match.
            if (expected.empty())
                expected = {"[nothing]"};
            EXPECT_EQ(sorted(shown(view)), expected) << l.text;
        }
        ASSERT_TRUE(choose(view, -1, "Show Class Metrics"));
        // rfind with position 0 is a test for a prefix. The metrics list is compared with the
        // entries of code 4, the class types, whose full text starts with "class ".
        auto classes = adapter_items(items, count, 4, [](const std::string &t) { return t.rfind("class ", 0) == 0; });
        EXPECT_EQ(sorted(shown(view)), classes);
        EXPECT_EQ(view->model()->columnCount(), 25);

        // Files in the file table's order, each kind of file list.
        const struct {
            const char *text;
            BrowseViewCode code;
        } file_lists[] = {{"Show Processed Files", 10}, {"Show Include Files", 11}, {"Show Max.-Nested Files", 23},
                          {"Show Files", 9}};
        for (const auto &l : file_lists) {
            ASSERT_TRUE(choose(view, -1, l.text)) << l.text;
            std::vector<std::string> expected;
            uint32_t index = 0;
            std::string text;
            uint32_t icon = 0;
            FileRecord *file = nullptr;
            // The files come from the engine's own table, so no item array is passed; index again
            // carries the position and must start at 0.
            while (browse_next_file(index, text, icon, file, l.code)) {
                std::string cells[18];
                browse_get_file_row(file, cells);
                // The control's first column holds cell 1 of the file's row, so that cell is
                // expected and not the text the iteration delivered.
                expected.push_back(cells[1]);
            }
            EXPECT_EQ(shown(view), expected) << l.text;
        }
        // The last table entry left the full file list showing. Its rows are asserted because the
        // next section looks up main.cpp here, which is row 1.
        ASSERT_EQ(shown(view), (std::vector<std::string>{"extra.cpp", "main.cpp", "shapes.h"}));

        // The lists about a file row.
        const int main_row = row_of(view, "main.cpp");
        for (const auto &[text, mode] : std::vector<std::pair<QString, uint32_t>>{
                 {"Show File Contents", 0x9u}, {"Show File Contents (all)", 0x80000001u},
                 {"Show Included Files", 0x10000002u}, {"Show Including Files", 0x2002u},
                 {"Show Files with Referenced Types", 0x10002u}, {"Show Files with Referencing Types", 0x8002u},
                 {"Show Related Directory", 0x20000u}}) {
            // Each relation command replaces the list, so the file list is restored on every turn;
            // main_row would otherwise point into the previous result.
            view->OnCommand(11303);
            ASSERT_TRUE(choose(view, main_row, text)) << text.toStdString();
            EXPECT_EQ(view->list().view_mode, mode) << text.toStdString();
            EXPECT_GE(view->model()->rowCount(), 1);
        }
        view->OnCommand(11303);
        ASSERT_TRUE(choose(view, main_row, "Show Included Files"));
        EXPECT_EQ(shown(view), (std::vector<std::string>{"shapes.h"}));
        view->OnCommand(11303);
        ASSERT_TRUE(choose(view, row_of(view, "shapes.h"), "Show Including Files"));
        EXPECT_EQ(sorted(shown(view)), (std::vector<std::string>{"extra.cpp", "main.cpp"}));

        // The lists about an item row.
        view->OnCommand(11301);
        const int point_row = row_of(view, "struct point");
        // Makes sure the row exists before its number goes to choose, where -1 would mean the
        // list's menu.
        ASSERT_GE(point_row, 0);
        for (const auto &[text, mode] : std::vector<std::pair<QString, uint32_t>>{
                 {"Show Related File", 0x12u}, {"Show Related Directory", 0x20000u}, {"Show Using Types", 0x2001u},
                 {"Show Used Types", 0x4001u}}) {
            view->OnCommand(11301);
            ASSERT_TRUE(choose(view, row_of(view, "struct point"), text)) << text.toStdString();
            EXPECT_EQ(view->list().view_mode, mode) << text.toStdString();
        }
        view->OnCommand(11301);
        ASSERT_TRUE(choose(view, row_of(view, "struct point"), "Show Related File"));
        EXPECT_EQ(shown(view), (std::vector<std::string>{"shapes.h"}));

        // The directory list and the lists about a directory row.
        view->OnCommand(11319);
        ASSERT_EQ(view->model()->rowCount(), 2);
        for (const auto &[text, mode] : std::vector<std::pair<QString, uint32_t>>{
                 {"Show Related Types", 0x80001u}, {"Show Related Types (all)", 0x1u}, {"Show Related Files", 0x40002u}}) {
            view->OnCommand(11319);
            ASSERT_TRUE(choose(view, 1, text)) << text.toStdString();
            EXPECT_EQ(view->list().view_mode, mode) << text.toStdString();
        }
        // Checks the list left by the loop's last turn, Show Related Files on row 1, so that entry
        // has to stay last in the table.
        EXPECT_EQ(sorted(shown(view)), (std::vector<std::string>{"extra.cpp", "main.cpp"}));

        // Double clicks: a directory row shows its files, a file row its
        // contents, an item row opens its source.
        std::vector<std::string> opened;
        view->open_source = [&](const std::string &path, uint32_t line, const OptionsRecord *) {
            opened.push_back(path.substr(path.rfind('/') + 1) + ":" + std::to_string(line));
        };
        view->OnCommand(11319);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, label_point(view, 0));
        EXPECT_EQ(view->list().view_mode, 0x40002u);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, label_point(view, row_of(view, "main.cpp")));
        EXPECT_EQ(view->list().view_mode, 0x9u);
        EXPECT_GE(row_of(view, "class Badge"), 0);
        view->OnCommand(11301);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, label_point(view, row_of(view, "struct node")));
        // Exactly one entry also shows that the double clicks on the directory and on the file
        // opened no source.
        EXPECT_EQ(opened, (std::vector<std::string>{"main.cpp:7"}));
        // Show File Source from a file row opens line 1.
        view->OnCommand(11303);
        ASSERT_TRUE(choose(view, row_of(view, "extra.cpp"), "Show File Source"));
        EXPECT_EQ(opened.back(), "extra.cpp:1");

        // A left click right of the first column selects the row; a right
        // click there gives the list's menu.
        view->OnCommand(11301);
        const int node_row = row_of(view, "struct node");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, label_point(view, node_row, 5));
        EXPECT_EQ(view->currentIndex().row(), node_row);
        // The same row gives two menus: from column 5 the list's, headed by the row count, and
        // from the label the item's, headed by its name in bold.
        std::unique_ptr<QMenu> menu(view->BuildPopupMenu(label_point(view, node_row, 5)));
        EXPECT_EQ(menu->actions().front()->text().toStdString(),
                  std::to_string(view->model()->rowCount()) + " Data Types");
        menu.reset(view->BuildPopupMenu(label_point(view, node_row)));
        EXPECT_EQ(menu->actions().front()->text(), "struct node");
        EXPECT_TRUE(menu->actions().front()->font().bold());
        menu.reset();   // a child of the view, which goes before the scope ends

        // The column tip under the mouse.
        EXPECT_EQ(view->OnNeedText(label_point(view, node_row, 4)), "Line Number");
        EXPECT_EQ(view->OnNeedText(QPoint(5, view->viewport()->height() - 2)), "");

        // A header click sorts by the line, numerically; a second reverses.
        const int line_column = 4;
        QHeaderView *header = view->header();
        // sectionViewportPosition allows for sideways scrolling. Five pixels in from the section's
        // left edge and half way down is inside the header cell; the click goes to the header's
        // viewport, which takes the mouse events.
        QPoint section(header->sectionViewportPosition(line_column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
        std::vector<long> lines;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            lines.push_back(view->model()->index(r, line_column).data().toString().toLong());
        // The cells are compared as numbers, which tells a numeric sort from a textual one: as
        // text "10" would come before "9".
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
        // The number column counts positions, not items, so the first row still reads 1 after the
        // sort.
        EXPECT_EQ(view->model()->index(0, 1).data().toString(), "1");
        EXPECT_FALSE(view->model()->headerData(line_column, Qt::Horizontal, Qt::DecorationRole).isNull());
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
        // After the reversal the first row must hold the largest line, which was the last one in
        // ascending order.
        EXPECT_GE(view->model()->index(0, line_column).data().toString().toLong(), lines.back());

        // Grid lines: the right and bottom edges of a cell take the window
        // text colour; the image area of the first column has none.
        view->OnCommand(11301);
        const QColor line_colour = view->palette().color(QPalette::WindowText);
        QRect cell = view->visualRect(view->model()->index(0, 2));
        auto pixels = [&] { return view->viewport()->grab().toImage(); };
        QImage off = pixels();
        // The baseline: without grid lines this pixel must differ from the line colour, or the
        // check after switching them on would prove nothing.
        EXPECT_NE(off.pixelColor(cell.right(), cell.center().y()), line_colour);
        ASSERT_TRUE(choose(view, -1, "Grid Lines On"));
        QImage on = pixels();
        // QRect's right() and bottom() are the last pixels inside the rectangle, so the lines are
        // expected within the cell and not beside it.
        EXPECT_EQ(on.pixelColor(cell.right(), cell.center().y()), line_colour);
        EXPECT_EQ(on.pixelColor(cell.center().x(), cell.bottom()), line_colour);
        EXPECT_NE(on.pixelColor(8, cell.bottom()), line_colour) << "no grid line under the image";
        EXPECT_EQ(on.pixelColor(20, cell.bottom()), line_colour);
        ASSERT_TRUE(choose(view, -1, "Grid Lines Off"));
        // Compares the whole viewport, so switching the lines off has to leave no trace anywhere
        // in it.
        EXPECT_EQ(pixels(), off);

        // Export to a file and to the clipboard; a file that cannot be
        // written is named in a box.
        view->OnCommand(11303);
        std::string box;
        // Replaces the message box, so its text can be compared and nothing waits for a user.
        view->show_box = [&](const std::string &text, const std::string &) { box = text; };
        std::string offered;
        view->choose_export_file = [&](const std::string &name) {
            offered = name;
            return std::string("export.txt");
        };
        ASSERT_TRUE(choose(view, -1, "to File"));
        EXPECT_EQ(offered, "ZEBFILES.TXT");
        // Opened as binary so that no line end is translated on reading and the bytes compare
        // directly with ExportText.
        std::ifstream in("export.txt", std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, view->list().ExportText("\n"));
        // Twelve characters: "File" and a tab make 5, the blank heading and its tab 7, "Path" and
        // its tab 12.
        EXPECT_EQ(written.substr(0, 12), "File\t \tPath\t");
        EXPECT_EQ(box, "");
        view->choose_export_file = [](const std::string &) { return std::string("no/such/dir/x.txt"); };
        ASSERT_TRUE(choose(view, -1, "to File"));
        // The text is the chosen path, a colon and the system's message for a missing directory.
        EXPECT_EQ(box, "no/such/dir/x.txt: No such file or directory");
        ASSERT_TRUE(choose(view, -1, "to Clipboard"));
        const QMimeData *clip = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->data("text/plain").toStdString(), view->list().ExportText("\n"));

        // Stop Browse in the middle of a fill: the view hides at once, the
        // fill stops and changes nothing, the session ends.
        const auto before = shown(view);
        stop_target = view;
        // The stop comes at the third poll, so the fill is under way by then.
        polls_until_stop = 3;
        poll_test_hook = stop_in_poll;
        // A QPointer turns null when its object is deleted, so it can be asked later whether the
        // view is gone, which the raw pointer cannot tell.
        QPointer<CVorListView> alive(view);
        // The view is stopped from inside this call and must still exist when it returns, since
        // its rows are read below.
        view->OnCommand(11301);
        poll_test_hook = nullptr;
        stop_target = nullptr;
        EXPECT_EQ(polls_until_stop, 0) << "the fill polled";
        EXPECT_FALSE(visible_after_stop);
        EXPECT_EQ(shown(view), before);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(session_active, 0);
        // No event loop runs here, so the pending deletions are delivered by hand. After this line
        // view must not be used.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    });
    EXPECT_TRUE(ran);
}

// The test has its own main because a QApplication must exist before the first widget is made.
int main(int argc, char **argv)
{
    // Built before GoogleTest reads the command line; Qt takes its own options out of argc and
    // argv, and the rest goes on to InitGoogleTest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
