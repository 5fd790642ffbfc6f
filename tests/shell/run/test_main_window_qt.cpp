// The main window of zebwin (or, built with GENERATOR_ZOK, of zokwin) with
// the real engine, offscreen: commands are played through the window's
// QActions from the core's poll hook while engine_main runs, or as queued
// calls inside a browse session.
#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/poll.h"
#include "core/bridge.h"
#include "shell/qt/option_dialogs.h"
#include "shell/qt/options_dialog.h"
#include "shell/qtwin/main_window.h"
#include "shell/qtwin/panes.h"
#include "shell/qtwin/signon_window.h"
#include "shell/qtwin/source_position.h"
#include "shell/qtwin/engine_tree_view.h"
#include "shell/qtwin/tree_browse_view.h"

#ifdef GENERATOR_ZOK
// Plays commands through a real main window while the real engine runs, then checks messages, list
// file, enabled actions and browse sessions. An analysis runs inside the trigger call, so a test
// acts in its middle through the hook that the core's poll calls, or through single-shot timers
// that fire while a pause or a browse session turns the event loop. What was captured there is
// checked after trigger returns. Hooks and view factories refer to the test's locals, so the reset
// before each test empties the hook. Sources, current directory and several global switches are
// shared, so tests put back what they change.
#define PROGRAM "ZOKWIN"
#define TITLE "ZOKWIN - ZOK for Windows"
#define LIST_FILE "ZOK.LST"
#else
#define PROGRAM "ZEBWIN"
#define TITLE "ZEBWIN - ZEB for Windows"
#define LIST_FILE "ZEB.LST"
#endif

namespace {

std::function<void()> hook;
void call_hook()
{
    // The function is installed in the core for the whole suite, while many tests set no callback;
    // calling an empty std::function would throw.
    if (hook)
        hook();
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// A file that cannot be opened gives an empty string. A check that some name is absent would then
// pass by itself, so the tests pair it with a check for a name that must be present.
std::string ReadFile(const char *name)
{
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A browse view standing in for the tree and list views.
class StandInView : public BrowseView {
public:
    StandInView(CMainWindow &main, bool tree) : tree(tree), main_(main) {}
    bool tree;
    // Counts how often the window asked this view to close, which tells a request to the view from
    // a session that ended some other way.
    int close_requests = 0;
    bool IsTreeView() const override { return tree; }
    void CloseBrowseView() override
    {
        // Ends the session at once, with no question and no delay, so a close request is enough to
        // let the engine go on.
        ++close_requests;
        main_.EndBrowseSession();
    }
    // Flips the flag and builds no widget; the window's menu can then be checked against the kind
    // the view reports.
    void SwitchView() override { tree = !tree; }

private:
    CMainWindow &main_;
};

}  // namespace

// The database files of the engine linked: "KALSN.DBF" (structure tree) or
// "KALFN.DBF" (function tree), with the two lists "...X.CMD" and "...X.SRC".
#ifdef GENERATOR_ZOK
static const char DATABASE_KIND = 'F';
#else
static const char DATABASE_KIND = 'S';
#endif

// Puts the kind letter between base and table: "WDB" with "N.DBF" gives "WDBSN.DBF" in a
// structure-tree build and "WDBFN.DBF" in the other.
static QString database_file(const char *base, const char *table)
{
    return QString(base) + DATABASE_KIND + table;
}

// The results are ignored because a run need not have written every table. Removal matters since
// the tests share one folder, and one of them checks that no database named KAL exists.
static void remove_database(const char *base)
{
    for (const char *table : {"D.DBF", "E.DBF", "F.DBF", "I.DBF", "N.DBF", "S.DBF", "X.CMD", "X.SRC"})
        QFile::remove(database_file(base, table));
}

class MainWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString start;
    std::vector<std::string> files;

    // The file list is overwritten after construction, so whatever the constructor read into it is
    // lost. Tests that want the lists of an INI file must therefore build the window themselves.
    // Questions are answered with yes, and the text of each box is recorded, so nothing waits for
    // a person.
    std::unique_ptr<CMainWindow> Make(std::vector<std::string> words = {})
    {
        std::vector<std::string> all{"zebwin"};
        all.insert(all.end(), words.begin(), words.end());
        auto w = std::make_unique<CMainWindow>(ProgramStrings{PROGRAM, TITLE, ""}, all);
        w->ask_yes = [](const std::string &, const std::string &) { return true; };
        w->show_box = [this](const std::string &text, const std::string &) { boxes.push_back(text); };
        w->file_lists[0] = files;
        return w;
    }
    std::vector<std::string> boxes;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        start = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Each file has 200 structs and 200 functions with names of their own, such as s2_7 and
        // fn2_7. That gives the engine enough work to poll during a run, and gives the browse
        // tests a known lower bound of items.
        for (int f = 1; f <= 5; ++f) {
            std::string name = "f" + std::to_string(f) + ".c";
            std::ofstream out(name);
            for (int i = 0; i < 200; ++i)
                out << "struct s" << f << "_" << i << " { int a; long b; };\n"
                    << "int fn" << f << "_" << i << "(void) { return 0; }\n";
            files.push_back(name);
        }
        // Long enough that the sign-on window does not normally time out in the middle of a test;
        // the test of its timer shortens this and sets it back.
        CMainWindow::signon_milliseconds = 8000;
        poll_test_hook = call_hook;
    }
    void cleanupTestCase() { QDir::setCurrent(start); }
    void init()
    {
        // A callback left from the previous test would refer to locals that are gone, so it is
        // dropped before a new window can start a run.
        hook = nullptr;
        boxes.clear();
        source_position_hook = nullptr;
        // Removed before each test so that a later check for the file proves that this test's own
        // run wrote it.
        QFile::remove(LIST_FILE);
    }

    void windowAndMenus()
    {
        auto w = Make();
        QCOMPARE(w->windowTitle(), QString(TITLE));
        QStringList popups;
        for (int p = 0; p < 8; ++p)
            popups << w->Popup(p)->title();
        QCOMPARE(popups, QStringList({"&Files", "&Options", "&Init", "&Analyze", "&Browse", "I&nfo", "&Messages",
                                      "&Help"}));
#ifdef GENERATOR_ZOK
        // An id whose menu item does not belong to this build gives a null action, so code that
        // serves both programs has to check before using it.
        QVERIFY(!w->Action(10006));
        QCOMPARE(w->Action(10007)->text(), QString("Select &Librarylist Files (-LIB@file)"));
#else
        QVERIFY(!w->Action(10007));
        QCOMPARE(w->Action(10006)->text(), QString("Select Offset&namelist Files (-O@file)"));
#endif
        QCOMPARE(w->Action(10040)->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(w->Action(11000)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
        // Pause, Continue, Stop and Abort need a run, Write Database and Stop Browse a session; an
        // idle window must grey all six.
        for (int id : {10044, 10045, 10046, 10047, 10057, 10058})
            QVERIFY(!w->Action(id)->isEnabled());
        QVERIFY(w->Action(10048)->isChecked());
        QVERIFY(w->Action(10050)->isChecked());
    }

    void runFinishes()
    {
        auto w = Make();
        bool grey_during_run = false;
        // Overwritten at each poll, so the last poll decides. If no poll came at all, the value
        // would stay false and the check after the run would fail.
        hook = [&] { grey_during_run = !w->Action(10040)->isEnabled() && w->Action(10047)->isEnabled(); };
        w->Action(10040)->trigger();
        QVERIFY(grey_during_run);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
        QVERIFY(QFile::exists(LIST_FILE));
        QVERIFY(w->Action(10040)->isEnabled());
        QVERIFY(!w->Action(10047)->isEnabled());
    }

    void f5DuringRunDoesNothingAndCloseIsRefused()
    {
        auto w = Make();
        w->show();
        bool once = false;
        hook = [&] {
            if (once)
                return;
            // Set before the commands are played, so that a poll reached from inside them cannot
            // play them again.
            once = true;
            w->Action(10040)->trigger();
            // QVERIFY returns from the enclosing function, here the lambda. A failure is recorded,
            // but the engine carries on and the outer trigger still returns.
            QVERIFY(!w->close());
            QVERIFY(!w->close());
        };
        w->Action(10040)->trigger();
        // The text is cut before the closing stars so that it matches a normal and an abnormal end
        // alike; a second run of either kind would make the count 2.
        QCOMPARE(Count(w->message_pane->AllText(), "**** Analysis finished"), 1);
        QCOMPARE(boxes, (std::vector<std::string>{"Cannot exit - Analysis is still running!",
                                                  "Cannot exit - Analysis is still running!"}));
        QVERIFY(w->isVisible());
    }

    void pauseHoldsUntilContinue()
    {
        auto w = Make();
        int paused_polls = 0;
        bool played = false;
        hook = [&] {
            // Counts polls that see the pause flag set. The expected 0 shows that the engine was
            // held inside the poll that took the pause and did not go on working with the flag on.
            if (run_paused)
                ++paused_polls;
            if (played)
                return;
            played = true;
            // Moving the last tick back by 1000 makes the interval look elapsed, so the pause
            // takes effect in this very poll and not at some later one.
            last_poll_tick = poll_tick_count() - 1000;   // this poll dispatches
            w->Action(10044)->trigger();
            QVERIFY(!w->Action(10044)->isEnabled());
            QVERIFY(w->Action(10045)->isEnabled());
            // The continue arrives as a queued event while the engine waits.
            QTimer::singleShot(50, w.get(), [&] { w->Action(10045)->trigger(); });
        };
        w->Action(10040)->trigger();
        QVERIFY(played);
        QCOMPARE(paused_polls, 0);   // no poll ran while paused: the engine was held
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
    }

    void abortAndPauseThenAbort()
    {
        // Each pass has a new window and a new callback. The second pass aborts from within the
        // pause, where the engine is waiting: the abort alone has to wake it, since no Continue is
        // sent.
        for (bool pause_first : {false, true}) {
            auto w = Make();
            bool played = false;
            hook = [&] {
                if (played)
                    return;
                played = true;
                if (pause_first) {
                    last_poll_tick = poll_tick_count() - 1000;
                    w->Action(10044)->trigger();
                    QTimer::singleShot(20, w.get(), [&] { w->Action(10047)->trigger(); });
                } else {
                    w->Action(10047)->trigger();
                }
            };
            w->Action(10040)->trigger();
            QVERIFY(w->message_pane->AllText().find("**** Analysis finished - abnormal return ****\n") !=
                    std::string::npos);
            QVERIFY(w->Action(10040)->isEnabled());
            QVERIFY(!w->Action(10044)->isEnabled());
            QVERIFY(!w->Action(10045)->isEnabled());
            QVERIFY(w->Popup(0)->menuAction()->isEnabled());
            // The pause flag is global, so it must be back at 0 although the run was aborted while
            // paused; otherwise the next run would start out held.
            QCOMPARE(run_paused, 0);
        }
    }

    // Stop while the second of five files is read: the list holds two files.
    void stopAfterSecondFileAsksOnceAndGreysStop()
    {
        auto w = Make();
        int asked = 0;
        w->ask_yes = [&](const std::string &, const std::string &caption) {
            ++asked;
            // Says yes to the expected caption and no to any other. A wrong question would leave
            // the run going, and f3.c would then turn up in the list.
            return caption == "Stopping analysis and continue with output!";
        };
        bool played = false;
        hook = [&] {
            // Waits for the progress pane to name the second file, so Stop comes while f2.c is
            // read. The engine finishes that file, and the list ends up with f1.c and f2.c.
            if (played || w->progress_pane->model.FileValue().find("f2.c") == std::string::npos)
                return;
            played = true;
            w->Action(10046)->trigger();
            QVERIFY(!w->Action(10046)->isEnabled());
            // Calls the handler directly, because a greyed action ignores trigger. This reaches
            // the handler's own guard against a second Stop, and the count of questions must stay
            // at 1.
            w->OnCommand(10046);   // a second Stop asks nothing
        };
        w->Action(10040)->trigger();
        QVERIFY(played);
        QCOMPARE(asked, 1);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
        std::string list = ReadFile(LIST_FILE);
        QVERIFY(list.find("<f1.c, ") != std::string::npos);
        QVERIFY(list.find("<f2.c, ") != std::string::npos);
        QVERIFY(list.find("f3.c") == std::string::npos);
        QVERIFY(list.find("f5.c") == std::string::npos);
    }

    // GuiDisableStop greys a Stop the user did not touch; Stop then asks nothing.
    void disableStopGreysAnUntouchedStop()
    {
        auto w = Make();
        int asked = 0;
        // The comma expression counts the question and then answers yes, so an unwanted question
        // would also stop the run and be seen twice: in the count and in the missing f5.c.
        w->ask_yes = [&](const std::string &, const std::string &) { return ++asked, true; };
        bool played = false;
        hook = [&] {
            if (played)
                return;
            played = true;
            QVERIFY(w->Action(10046)->isEnabled());
            GuiDisableStop();
            QVERIFY(!w->Action(10046)->isEnabled());
            // Triggering a disabled QAction does nothing, so no question appears and all five
            // files are read, as the entry for f5.c shows.
            w->Action(10046)->trigger();
        };
        w->Action(10040)->trigger();
        QCOMPARE(asked, 0);
        QVERIFY(ReadFile(LIST_FILE).find("<f5.c, ") != std::string::npos);
    }

    void quitDuringRunAborts()
    {
        auto w = Make();
        bool played = false;
        hook = [&] {
            if (played)
                return;
            played = true;
            last_poll_tick = poll_tick_count() - 1000;
            // The event queue takes ownership of the event. It is delivered when the poll
            // dispatches, which the tick set back above brings about, and the engine must then end
            // by its abort path.
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        };
        w->Action(10040)->trigger();
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished - abnormal return ****\n") !=
                std::string::npos);
    }

    void bridgeAgainstRecordingSinks()
    {
        struct Msgs : qt_bridge::MessageSink {
            bool on = true;
            std::string got;
            bool OutputOn() const override { return on; }
            void AddText(const std::string &t, bool tabbed) override { got += (tabbed ? "T:" : "") + t; }
        } msgs;
        struct Prog : qt_bridge::ProgressSink {
            std::string log;
            void SetFile(const std::string &t) override { log += "file " + t + ";"; }
            void SetLine(uint32_t c) override { log += "line " + std::to_string(c) + ";"; }
            void SetPercent(uint32_t p) override { log += "pct " + std::to_string(p) + ";"; }
            void SetFileLabel(const std::string &t) override { log += "flabel " + t + ";"; }
            void SetLineLabel(const std::string &t) override { log += "llabel " + t + ";"; }
            void ResetLabels() override { log += "reset;"; }
            void ClearValues() override { log += "clear;"; }
        } prog;
        // The bridge keeps plain pointers to its sinks. These two live on the stack, so the
        // pointers must be set back to null before the function returns.
        qt_bridge::message_window = &msgs;
        qt_bridge::progress_window = &prog;
        qt_bridge::main_window = nullptr;
        GuiAddMessage("one\n");
        msgs.on = false;
        GuiAddMessage("dropped\n");
        msgs.on = true;
        msg_tabbed_output = 1;
        GuiAddMessage("a\tb\n");
        msg_tabbed_output = 0;
        // "dropped" is missing because output was off at that moment, and is not delivered later.
        // The T: mark shows that the tabbed flag reached the sink with the third message.
        QCOMPARE(msgs.got, std::string("one\nT:a\tb\n"));
        GuiProgressFileLine("x.c", 3);
        GuiProgressLinePercent(4, 50);
        qt_bridge::progress_output_on = 0;
        GuiProgressFile("y.c");
        GuiProgressLine(9);
        GuiProgressSetFileLabel("PP-File: ");
        GuiProgressResetLabels();
        GuiProgressClear();
        qt_bridge::progress_output_on = 1;
        QCOMPARE(prog.log, std::string("file x.c;line 3;line 4;pct 50;flabel PP-File: ;reset;clear;"));
        GuiDisableStop();   // no main window: nothing
        GuiBrowseTree(nullptr, 0);
        qt_bridge::message_window = nullptr;
        qt_bridge::progress_window = nullptr;
    }

    void showOptionsAndBridgeWithoutPanes()
    {
        auto w = Make({"-x"});
        w->options.option_N = 1;
        w->Action(10016)->trigger();
        std::string text = w->message_pane->AllText();
        // Comparing with 0 demands that the pane's text starts here, so no earlier message may
        // stand before the option list.
        QVERIFY(text.find("**** Selected options ****\n-x\n") == 0);
        QVERIFY(text.find("f5.c\n**** End of selected options ****\n") != std::string::npos);
        // Destroying the window must also detach its panes from the bridge, or the three calls
        // below would reach deleted widgets.
        w.reset();
        GuiAddMessage("nobody listens\n");   // no pane: nothing happens
        GuiProgressFile("x.c");
        GuiDisableStop();
    }

    void signOnShowsUntilItsTimer()
    {
        CMainWindow::signon_milliseconds = 30;
        auto w = Make();
        QVERIFY(w->signon_window);
        QCOMPARE(w->signon_window->size(), QSize(380, 380));
        QCOMPARE(w->signon_window->objectName(), QString("SignOn"));
        // Shown only after the main window, so that it lies above it.
        QVERIFY(!w->signon_window->isVisible());
        w->show();
        QVERIFY(w->signon_window->isVisible());
        // Turns the event loop until the 30 millisecond timer has closed the window, so the test
        // needs no fixed wait.
        QTRY_VERIFY(!w->signon_window);
        QCOMPARE(w->signon_timer, 0);
        // The delay is a static member shared by later windows, so the long value is put back.
        CMainWindow::signon_milliseconds = 8000;
    }

    void signOnClosesOnKeyOrMousePressAndOnClose()
    {
        for (int way = 0; way < 3; ++way) {
            auto w = Make();
            w->show();
            QVERIFY(w->signon_window);
            // A QPointer becomes null when its object is deleted. It is needed beside the window's
            // own pointer, which is cleared at once while the sign-on widget itself goes later,
            // through the event loop.
            QPointer<CSignOnWindow> signon = w->signon_window.data();
            if (way == 0)
                QTest::keyClick(w->message_pane->viewport(), Qt::Key_A);
            else if (way == 1)
                QTest::mouseClick(w->message_pane->viewport(), Qt::LeftButton);
            else
                QVERIFY(w->close());
            QVERIFY(!w->signon_window);
            QTRY_VERIFY(signon.isNull());   // deleted when closed
        }
    }

    void batchShowsNoSignOnAndCloses()
    {
        // No command is triggered here: the batch run starts by itself once the waiting macros
        // below turn the event loop.
        auto w = Make({"-BATCH"});
        QVERIFY(!w->signon_window);
        QCOMPARE(w->signon_timer, 0);
        // "Not running" is also true before the run has begun, so lines in the message pane are
        // required as well; without them the wait could end too early.
        QTRY_VERIFY_WITH_TIMEOUT(w->last_result == 0 && !w->running &&
                                     w->message_pane->ring.LineCount() > 0, 20000);
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(QFile::exists(LIST_FILE));
        QVERIFY(!w->message_pane->output_on);   // batch switched both outputs off
        QVERIFY(!w->Action(10050)->isChecked());
        QVERIFY(!w->Action(10048)->isChecked());
    }

    void abortedBatchStaysOpen()
    {
        auto w = Make({"-BATCH"});
        bool played = false;
        hook = [&] {
            if (played)
                return;
            played = true;
            w->Action(10047)->trigger();
        };
        QTRY_VERIFY_WITH_TIMEOUT(played && !w->running, 20000);
        QCOMPARE(w->last_result, 1);
        QCOMPARE(w->batch_mode, 0);
        // Gives a close that might still be queued the chance to happen; checking at once could
        // pass although the window was about to go.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(w->isVisible());
    }

    // Every menu item of the resource with its id, and the accelerators.
    void menuItemsAndIds()
    {
        auto w = Make();
        struct Item { int id; const char *text; };
        const Item items[] = {
            {10000, "&Select Files"}, {10001, "Select &Filelist Files (@file)"},
            {10002, "Select &Optionlist Files ($file)"}, {10003, "Select S&earchlist Files (-S@file)"},
            {10009, "Select F&ilesearchlist Files (-Q@file)"}, {10004, "Select &Definelist Files (-D@file)"},
            {10005, "Select &Undefinelist Files (-U@file)"}, {10025, "&Manual Input"}, {10023, "&Clear Files"},
            {57665, "E&xit"}, {10015, "&Edit Options"}, {10016, "&Show Options"}, {10024, "&Clear Options"},
            {10020, "&Read Init File"}, {10021, "&Write Init File"}, {10026, "Working &Directory"},
            {10022, "&Clear All"}, {10040, "&Analyze"}, {10041, "&Tree View"}, {10042, "&List View"},
            {10044, "&Pause"}, {10045, "&Continue"}, {10046, "S&top"}, {10047, "&Abort"}, {10055, "&Tree View"},
            {10056, "&List View"}, {10058, "&Stop"}, {10057, "&Write Database"}, {10051, "Source &View"},
            {10060, "&Source View Options"}, {10048, "Show &Progress"}, {10049, "Progress Step Size 1"},
            {10050, "Show &Messages"}, {11000, "&Copy Messages"}, {11001, "&Select All Messages"},
            {11002, "&Unselect Messages"}, {11003, "C&lear Messages"}, {10071, "Options (by &Themes)"},
            {10072, "Options (from &A to Z)"}, {10010, "Source Code Viewer Help Files"}, {10073, "&About"},
        };
        // Items are looked up by id because texts repeat: 10041 and 10055 are both "&Tree View".
        // The id must also be stored in the action's data.
        for (const Item &it : items) {
            QAction *a = w->Action(it.id);
            QVERIFY2(a, std::to_string(it.id).c_str());
            QCOMPARE(a->text(), QString(it.text));
            QCOMPARE(a->data().toInt(), it.id);
        }
        // The action's parent is taken as the menu that holds it, which tells the Tree View item
        // of the Analyze and Browse sub-menu from the one of the Browse menu.
        auto *sub = qobject_cast<QMenu *>(w->Action(10041)->parent());
        QVERIFY(sub);
        QCOMPARE(sub->title(), QString("Analyze and &Browse"));
        struct Key { QKeySequence key; int id; };
        const Key keys[] = {
            {QKeySequence(Qt::Key_Home), 11100}, {QKeySequence(Qt::Key_End), 11101},
            {QKeySequence(Qt::Key_Up), 11102}, {QKeySequence(Qt::Key_Down), 11103},
            {QKeySequence(Qt::Key_PageUp), 11104}, {QKeySequence(Qt::Key_PageDown), 11105},
            {QKeySequence(Qt::SHIFT | Qt::Key_Left), 11110}, {QKeySequence(Qt::SHIFT | Qt::Key_Right), 11111},
            {QKeySequence(Qt::Key_Left), 11112}, {QKeySequence(Qt::Key_Right), 11113},
            {QKeySequence(Qt::CTRL | Qt::Key_Left), 11114}, {QKeySequence(Qt::CTRL | Qt::Key_Right), 11115},
            {QKeySequence(Qt::Key_F3), 11150}, {QKeySequence(Qt::Key_F5), 10040},
            {QKeySequence(Qt::CTRL | Qt::Key_C), 11000},
        };
        for (const Key &k : keys)
            QCOMPARE(w->Action(k.id)->shortcut(), k.key);
    }

    // The commands of later work do the least: nothing changes, nothing breaks.
    void laterCommandsDoTheLeast()
    {
        // Every dialog and picker cancelled: the select commands and Working
        // Directory keep everything; an unknown id does nothing.
        auto w = Make();
        QtOptionDialogs::exec_hook = [](QDialog &) { return int(QDialog::Rejected); };
        // The picker is a global shared by all windows, so the earlier one is kept and put back
        // after the loop.
        auto old_folder = pickers::choose_folder;
        pickers::choose_folder = [](QWidget *, const QString &) { return QString(); };
        for (int id : {10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10026, 11150})
            w->OnCommand(id);
        QtOptionDialogs::exec_hook = nullptr;
        pickers::choose_folder = old_folder;
        QCOMPARE(w->file_lists[0], files);
        QVERIFY(w->isEnabled());
        QVERIFY(w->Action(10040)->isEnabled());
    }

    void doubleClickOpensTheMessagesPosition()
    {
        auto w = Make();
        w->resize(600, 400);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->CloseSignOn();
        std::vector<SourcePositionRequest> opened;
        source_position_hook = [&](const SourcePositionRequest &r) { opened.push_back(r); };
        w->options.option_sourceview_courier_font = 1;
        w->options.option_external_sourceview_application = "viewer %s %d";
        w->message_pane->Clear();
        w->message_pane->AddText("/src/a.c(12): warning: x\n", false);
        w->message_pane->AddText("src/b.c:7: error: y\n", false);
        w->message_pane->AddText("no position\n", false);
        // The pane draws one message per text line, so the middle of row n lies at n * lh + lh /
        // 2. The clicks below use this to hit the three messages in turn.
        int lh = w->message_pane->fontMetrics().lineSpacing();
        QWidget *vp = w->message_pane->viewport();
        for (int line = 0; line < 3; ++line)
            QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(20, line * lh + lh / 2));
        // Three double clicks open two positions: "file(12):" and "file:7:" are both understood,
        // and the line without a position is passed over.
        QCOMPARE(opened.size(), size_t(2));
        QCOMPARE(opened[0].file, std::string("/src/a.c"));
        QCOMPARE(opened[0].line, 12);
        QCOMPARE(opened[1].file, std::string("src/b.c"));
        QCOMPARE(opened[1].line, 7);
        QCOMPARE(opened[0].font, 11);
        QCOMPARE(opened[0].application, std::string("viewer %s %d"));
        QVERIFY(opened[0].parent == w->message_pane);
        // Press and double click toggle twice: no line stays selected.
        QCOMPARE(w->message_pane->ring.SelectedText(), std::string());

        // During a run the pane does not follow double clicks.
        bool played = false;
        hook = [&] {
            if (played)
                return;
            played = true;
            QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(20, lh / 2));
        };
        w->Action(10040)->trigger();
        QVERIFY(played);
        // Still two: the click made inside the run added nothing, although the same spot opened a
        // file before.
        QCOMPARE(opened.size(), size_t(2));
    }

    void dragSelectsDownwardOnly()
    {
        auto w = Make();
        w->resize(600, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->CloseSignOn();
        w->message_pane->Clear();
        for (int i = 0; i < 12; ++i)
            w->message_pane->AddText("line " + std::to_string(i) + "\n", false);
        int lh = w->message_pane->fontMetrics().lineSpacing();
        QWidget *vp = w->message_pane->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(20, 5 * lh + 2));
        // The move is built by hand so that it reports the left button as held while no button
        // changed, which is how Qt describes a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 9 * lh + 2), vp->mapToGlobal(QPointF(20, 9 * lh + 2)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(20, 9 * lh + 2));
        QCOMPARE(w->message_pane->ring.SelectedText(), std::string("line 5\nline 6\nline 7\nline 8\nline 9\n"));
        // Clears the first selection; its lines would otherwise still be selected when the upward
        // drag is checked.
        w->message_pane->SelectAll(false);
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(20, 9 * lh + 2));
        QMouseEvent up(QEvent::MouseMove, QPointF(20, 5 * lh + 2), vp->mapToGlobal(QPointF(20, 5 * lh + 2)),
                       Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &up);
        // Dragging from row 9 up to row 5 leaves just the line that was pressed, whereas the
        // downward drag took all five rows.
        QCOMPARE(w->message_pane->ring.SelectedText(), std::string("line 9\n"));
    }

    void sourceViewCommandChecksTheChosenFile()
    {
        auto w = Make();
        std::vector<SourcePositionRequest> opened;
        source_position_hook = [&](const SourcePositionRequest &r) { opened.push_back(r); };
        std::string title;
        std::string answer;
        w->choose_file = [&](const std::string &t, const std::string &) { title = t; return answer; };
        std::vector<std::string> captions;
        w->show_box = [&](const std::string &text, const std::string &caption) {
            boxes.push_back(text);
            captions.push_back(caption);
        };
        w->options.option_external_sourceview = 1;
        // The four answers are played in turn. The empty one ends without a box, a missing file
        // and a pattern each give a box with its own caption, and f3.c alone reaches the source
        // position hook.
        answer = "";          // cancelled
        w->Action(10051)->trigger();
        answer = "missing.c";
        w->Action(10051)->trigger();
        answer = "*.c";
        w->Action(10051)->trigger();
        answer = "f3.c";
        w->Action(10051)->trigger();
        QCOMPARE(title, std::string("File Selection"));
        QCOMPARE(boxes, (std::vector<std::string>{"missing.c", "*.c"}));
        QCOMPARE(captions, (std::vector<std::string>{"Error: File not found", "Error: No file selected"}));
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0].file, std::string("f3.c"));
        QCOMPARE(opened[0].line, 1);
        QCOMPARE(opened[0].external, 0);   // the external viewer is not used here
        QVERIFY(opened[0].parent == w.get());

        // Source View Options: the dialog (cancelled here) marks the options
        // changed; the check mark follows the external viewer switch.
        w->options.options_changed = 0;
        // Opening the dialog is enough to set the change flag, even when it is cancelled, so the
        // flag does not prove that a value differs.
        w->Action(10060)->trigger();
        QCOMPARE(w->options.options_changed, 1);
        QVERIFY(w->Action(10060)->isChecked());
        w->options.option_external_sourceview = 0;
        w->Action(10060)->trigger();
        QVERIFY(!w->Action(10060)->isChecked());
        w->options.options_changed = 0;
    }

    // Pane behaviour that needs the widgets: dropped messages stay dropped,
    // an empty selection leaves the clipboard alone, a longer label moves the
    // value column but not the percentage column.
    void panesOutputSwitchesClipboardAndColumns()
    {
        auto w = Make();
        w->message_pane->Clear();
        GuiAddMessage("kept\n");
        w->Action(10050)->trigger();   // Show Messages off
        QVERIFY(!w->Action(10050)->isChecked());
        GuiAddMessage("dropped\n");
        w->Action(10050)->trigger();
        QCOMPARE(w->message_pane->AllText(), std::string("kept\n"));

        QApplication::clipboard()->setText("before");
        // Unselects first and then copies. With nothing selected the copy must not write an empty
        // string over the clipboard, so "before" survives.
        w->Action(11002)->trigger();
        w->Action(11000)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));
        w->Action(11001)->trigger();
        w->Action(11000)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("kept\n"));

        CProgressWindow *p = w->progress_pane;
        int value_x = p->ValueX(), percent_x = p->PercentX();
        QVERIFY(percent_x > value_x);
        GuiProgressSetLineLabel("Database Records: ");
        QVERIFY(p->ValueX() > value_x);
        // The percentage column keeps its place even with the longer label, so the figures do not
        // jump sideways while labels change during a run.
        QCOMPARE(p->PercentX(), percent_x);
        GuiProgressResetLabels();
        QCOMPARE(p->ValueX(), value_x);

        // Show Progress off: the values stay, labels still change.
        p->SetRunning(true);
        GuiProgressFile("a.c");
        w->Action(10048)->trigger();
        QVERIFY(!w->Action(10048)->isChecked());
        GuiProgressFile("b.c");
        GuiProgressSetFileLabel("PP-File: ");
        // b.c came while the switch was off and is not stored, so a.c remains. The label below did
        // change, since the switch holds back values and not labels.
        QCOMPARE(p->model.FileValue(), std::string("a.c"));
        QCOMPARE(p->model.FileLabel(), std::string("PP-File: "));
        w->Action(10048)->trigger();
        p->SetRunning(false);
    }

    // A right click on a pane during a run shows the status popup: the
    // state line, the two empty sub-menus and the enabled run commands.
    void rightClickDuringRunShowsStatusPopup()
    {
        auto w = Make();
        w->show();
        QStringList texts;
        bool played = false;
        hook = [&] {
            if (played)
                return;
            played = true;
            QTest::mouseClick(w->progress_pane, Qt::RightButton, {}, QPoint(5, 5));
            // The search is recursive and also finds the menus of the menu bar. The popup is the
            // one that is visible and has the window itself as parent.
            QMenu *shown = nullptr;
            for (QMenu *m : w->findChildren<QMenu *>())
                if (m->isVisible() && m->parent() == w.get())
                    shown = m;
            QVERIFY(shown);
            // Turns each entry into text that shows its kind: "-" for a separator, and the number
            // of entries in brackets for a sub-menu, so "Browse[0]" is an empty one.
            for (QAction *a : shown->actions())
                texts << (a->isSeparator() ? QString("-")
                          : a->menu()      ? a->text() + "[" + QString::number(a->menu()->actions().size()) + "]"
                                           : a->text());
            QVERIFY(shown->actions().first()->font().bold());
            shown->close();
        };
        w->Action(10040)->trigger();
        QCOMPARE(texts, QStringList({"Analyzer active", "-", "Analyze and Browse[0]", "Browse[0]", "Pause", "Stop",
                                     "Abort"}));
        // The caller owns the menu that is built, so it is held in a unique_ptr here.
        std::unique_ptr<QMenu> idle(w->BuildStatusPopup());
        QCOMPARE(idle->actions().first()->text(), QString("Inactive"));
        QCOMPARE(idle->actions().last()->text(), QString("Exit"));
    }

    // The end of the desktop session: allowed when idle and saved, refused
    // during a run (with the refusal box) and during a browse session (the
    // view is asked to close, but the program does not close afterwards).
    void endOfSessionAnswers()
    {
        auto w = Make();
        QVERIFY(w->QueryEndSession());
        w->options.files_changed = 1;
        std::string caption;
        w->ask_yes = [&](const std::string &, const std::string &c) { caption = c; return false; };
        QVERIFY(!w->QueryEndSession());
        QCOMPARE(caption, std::string("Selected files may have changed but not saved!"));
        w->ask_yes = [](const std::string &, const std::string &) { return true; };
        QVERIFY(w->QueryEndSession());
        w->options.files_changed = 0;

        // Starts as true, the answer that must not come, so the check also fails when no poll ever
        // played the question.
        bool during_run = true;
        bool played = false;
        hook = [&] {
            if (played)
                return;
            played = true;
            during_run = w->QueryEndSession();
        };
        w->Action(10040)->trigger();
        QVERIFY(!during_run);
        QCOMPARE(boxes, std::vector<std::string>{"Cannot exit - Analysis is still running!"});
#ifndef GENERATOR_ZOK
        hook = nullptr;
        bool during_session = true;
        w->browse_view_factory = [&](CMainWindow &m, bool tree, void **, uint32_t) -> BrowseView * {
            // The factory is still on the stack at this point. The zero timer puts the question
            // off until the session's own event loop runs, when the view is in place.
            QTimer::singleShot(0, w.get(), [&] { during_session = w->QueryEndSession(); });
            return new StandInView(m, tree);
        };
        w->show();
        w->Action(10041)->trigger();
        QVERIFY(!during_session);
        // A normal close during a session sets this flag so that the window closes after the run.
        // The session query must leave it at 0, and the window stays visible.
        QCOMPARE(w->close_after_run, 0);
        QCoreApplication::processEvents();
        QVERIFY(w->isVisible());
#endif
    }

    // "-BATCH" with an INI file: its lists and options are read before the
    // window shows, the run starts with the event loop and writes the list.
    // Lines of any length are drawn beyond their first character, at the
    // start and scrolled to their middle.
    void longLinesAreDrawn()
    {
        auto w = Make();
        w->resize(600, 400);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->CloseSignOn();
        w->message_pane->Clear();
        const int lengths[] = {100, 10000, 15000, 100000, 1000000};
        for (int n : lengths) {
            std::string line;
            // Grows in steps of ten and is cut to n when added, so a length that is no multiple of
            // ten would also come out exact.
            while (static_cast<int>(line.size()) < n)
                line += "0123456789";
            w->message_pane->AddText(line.substr(0, n) + "\n", false);
        }
        int lh = w->message_pane->fontMetrics().lineSpacing();
        int cw = w->message_pane->fontMetrics().averageCharWidth();
        QWidget *vp = w->message_pane->viewport();
        // Counts pixel columns with at least one dark pixel in a text row. It begins three
        // character widths in, past the first glyph, so a line of which just the first character
        // is drawn gives 0; the break keeps a column from counting twice.
        auto inked_beyond_first_glyph = [&](int row) {
            QImage image = vp->grab().toImage();
            int inked = 0;
            for (int x = 3 * cw; x < std::min(image.width(), 40 * cw); ++x)
                for (int y = row * lh; y < (row + 1) * lh && y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) < 128) {
                        ++inked;
                        break;
                    }
            return inked;
        };
        w->message_pane->verticalScrollBar()->setValue(0);
        for (int row = 0; row < 5; ++row)
            QVERIFY2(inked_beyond_first_glyph(row) > 10, qPrintable(QString("line of %1").arg(lengths[row])));
        // Scrolled right to the middle of the longest line: it is drawn there
        // too (the shorter lines have ended).
        QScrollBar *h = w->message_pane->horizontalScrollBar();
        QVERIFY(h->maximum() > 400000);
        h->setValue(500000);
        QVERIFY(inked_beyond_first_glyph(4) > 10);
        // The 100-character line ended long before this scroll position, so its row must be empty.
        // This also shows that the view really moved.
        QCOMPARE(inked_beyond_first_glyph(0), 0);
    }

    // A batch run whose INI file cannot be used never waits for a person:
    // the message goes to the log and standard error, and the run ends.
    void batchWithBadIniFileDoesNotWait()
    {
        {
            // The inner block closes the stream, so the text is on disk before the window's
            // constructor reads the file.
            std::ofstream ini("bad.ini");
            ini << "[FILES]\n1=f1.c\n[OPTIONS]\nworking_directory=/nonexistent/folder\n";
        }
        // Ends the program at once if anything asks or shows a box. In batch mode a prompt would
        // otherwise leave the test hanging with no one to answer.
        struct Refuse : Prompts {
            PromptAnswer AskYesNo(const std::string &, const std::string &) override
            {
                qFatal("a question waits in batch mode");
                return PromptAnswer::Cancel;
            }
            void ShowError(const std::string &, const std::string &) override { qFatal("a box waits in batch mode"); }
        } refuse;
        // The INI file is read inside the constructor, so the prompts are swapped around it alone.
        // The earlier ones go back at once because this object is a local.
        Prompts *before = SetOptionPrompts(&refuse);
        std::vector<std::string> all{"zebwin", "-BATCHbad.ini"};
        auto w = std::make_unique<CMainWindow>(ProgramStrings{PROGRAM, TITLE, ""}, all);
        SetOptionPrompts(before);
        QVERIFY(w->wd_failed);
        QVERIFY(w->message_pane->AllText().find("Error: Cannot change to specified path!\n/nonexistent/folder") !=
                std::string::npos);
        QFile::remove("bad.ini");
    }

    void batchWithIniFile()
    {
        {
            std::ofstream ini("batch.ini");
            ini << "[FILES]\n1=f1.c\n2=f4.c\n[OPTIONS]\noption__cmdline=1\n";
        }
        // The window is built directly because the usual helper would replace the file list that
        // the INI file supplies.
        std::vector<std::string> all{"zebwin", "-BATCHbatch.ini"};
        auto w = std::make_unique<CMainWindow>(ProgramStrings{PROGRAM, TITLE, ""}, all);
        QCOMPARE(w->ini_path, std::string("batch.ini"));
        QCOMPARE(w->file_lists[0], (std::vector<std::string>{"f1.c", "f4.c"}));
        QVERIFY(!w->signon_window);
        QVERIFY(!QFile::exists(LIST_FILE));   // not before the event loop
        QTRY_VERIFY_WITH_TIMEOUT(!w->running && QFile::exists(LIST_FILE) && !w->isVisible(), 20000);
        QCOMPARE(w->last_result, 0);
        std::string list = ReadFile(LIST_FILE);
        QVERIFY(list.find("<f4.c, ") != std::string::npos);
        // f2.c belongs to the suite's general list but not to the INI file; its absence shows that
        // the run used the INI file's list.
        QVERIFY(list.find("<f2.c, ") == std::string::npos);
        QVERIFY(list.find("-cmdline") != std::string::npos);
        QFile::remove("batch.ini");
    }

    // Browse sessions over a stand-in view (the engine hands its items over).
    // The programs' own factory: a tree session shows the tree view over the
    // engine's items; Stop Browse ends the session.
    void treeViewOfTheProgram()
    {
        auto w = Make();
        w->show();
        // Stays at -1 when the view or its control has another type than expected, so the later
        // check for more than 0 rows covers that too.
        int rows = -1;
        bool was_tree = false;
        w->browse_view_factory = [&](CMainWindow &m, bool tree, void **items, uint32_t count) -> BrowseView * {
            // Calls the programs' own factory and passes its view on; the wrapper is there to get
            // a timer running inside the session.
            BrowseView *view = MakeEngineBrowseView(m, tree, items, count);
            QTimer::singleShot(0, w.get(), [&, view] {
                if (auto *tree_view = dynamic_cast<EngineBrowseView *>(view)) {
                    was_tree = tree_view->IsTreeView();
                    if (auto *control = qobject_cast<QTreeView *>(tree_view->control()))
                        rows = control->model()->rowCount();
                }
                w->Action(10058)->trigger();
                // Called even after Stop Browse. Should that command fail, the session would go on
                // and the outer trigger would not return.
                w->EndBrowseSession();
            });
            return view;
        };
        w->Action(10041)->trigger();
        QVERIFY(was_tree);
        QVERIFY(rows > 0);
        QVERIFY(!w->browse_session_active);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
    }

    // Tree and list views switch both ways, through the Browse menu and the
    // views' own commands, and the menu always names the view shown. A list
    // session starts with the list.
    void treeAndListViewsSwitch()
    {
        auto w = Make();
        w->show();
        std::vector<std::string> steps;
        w->browse_view_factory = [&](CMainWindow &m, bool tree, void **items, uint32_t count) -> BrowseView * {
            auto *view = static_cast<EngineBrowseView *>(MakeEngineBrowseView(m, tree, items, count));
            QTimer::singleShot(0, w.get(), [&, view] {
                // Packs view kind, menu state and content into one word group. "10056 list T-
                // rows" means that after command 10056 the list is shown, Tree View is enabled,
                // List View is grey and the control has rows.
                auto state = [&](const char *what) {
                    QTreeView *control = qobject_cast<QTreeView *>(view->control());
                    steps.push_back(std::string(what) + (view->IsTreeView() ? " tree" : " list") +
                                    (w->Action(10055)->isEnabled() ? " T" : " -") +
                                    (w->Action(10056)->isEnabled() ? "L" : "-") +
                                    (control && control->model()->rowCount() > 0 ? " rows" : " empty"));
                };
                state("start");
                w->Action(10056)->trigger();
                state("10056");
                w->Action(10055)->trigger();
                state("10055");
                w->Action(10056)->trigger();
                // Switching views leaves old controls to be deleted later. Deleting them here
                // makes sure that the commands below work on the current control and need nothing
                // of the old ones.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // The list's own Tree View command, then the tree's List View.
                RunEngineViewCommand(view->control(), 11300);
                state("11300");
                RunEngineViewCommand(view->control(), 11200);
                state("11200");
                w->Action(10058)->trigger();
                w->EndBrowseSession();
            });
            return view;
        };
        w->Action(10041)->trigger();
        QCOMPARE(steps, (std::vector<std::string>{"start tree -L rows", "10056 list T- rows", "10055 tree -L rows",
                                                  "11300 tree -L rows", "11200 list T- rows"}));
        QVERIFY(!w->browse_session_active);
        steps.clear();
        w->browse_view_factory = [&](CMainWindow &m, bool tree, void **items, uint32_t count) -> BrowseView * {
            auto *view = static_cast<EngineBrowseView *>(MakeEngineBrowseView(m, tree, items, count));
            QTimer::singleShot(0, w.get(), [&, view] {
                steps.push_back(view->IsTreeView() ? "tree" : "list");
                // Stop Browse from the list's own popup ends the session.
                RunEngineViewCommand(view->control(), 10058);
            });
            return view;
        };
        w->Action(10042)->trigger();
        QCOMPARE(steps, std::vector<std::string>{"list"});
        QVERIFY(!w->browse_session_active);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
    }

    void browseSessionStopBrowse()
    {
        auto w = Make();
        w->show();
        // The window disposes of the view after the session, so a QPointer is used; it turns null
        // by itself and lets the end of the test check the deletion.
        QPointer<StandInView> view;
        uint32_t items = 0;
        bool checked = false;
        w->browse_view_factory = [&](CMainWindow &m, bool tree, void **, uint32_t count) -> BrowseView * {
            items = count;
            view = new StandInView(m, tree);
            QTimer::singleShot(0, w.get(), [&] {
                // The checks sit in a lambda that is called on the spot. A failing QVERIFY leaves
                // just this inner function, so the two lines after it still end the session and
                // the test cannot hang.
                [&] {
                QVERIFY(w->browse_session_active);
                QVERIFY(view->isVisible());
                QVERIFY(w->message_pane->covered);
                QVERIFY(!w->message_pane->isEnabled());
                QVERIFY(!w->Action(10055)->isEnabled());
                QVERIFY(w->Action(10056)->isEnabled());
                QVERIFY(w->Action(10058)->isEnabled());
                QVERIFY(w->Action(10057)->isEnabled());   // the run writes no database
                QVERIFY(w->Popup(4)->menuAction()->isEnabled());
                for (int p : {3, 5, 6})
                    QVERIFY(!w->Popup(p)->menuAction()->isEnabled());
                QVERIFY(!w->Action(11000)->isEnabled());   // Ctrl+C and the scroll keys
                QVERIFY(!w->Action(11102)->isEnabled());   // are the view's
                std::unique_ptr<QMenu> popup(w->BuildStatusPopup());
                QCOMPARE(popup->actions().first()->text(), QString("Analyzer and Browser active"));
                // Switch to the list view and back through the Browse popup.
                w->Action(10056)->trigger();
                QVERIFY(!view->tree);
                QVERIFY(w->Action(10055)->isEnabled());
                QVERIFY(!w->Action(10056)->isEnabled());
                // Write Database: the session's end writes the database named.
                w->options.option_G = 1;
                w->options.option_G_name = "WDB";
                w->Action(10057)->trigger();
                // Comes last, so it stays false if any check above it returned early.
                checked = true;
                }();
                w->Action(10058)->trigger();
                w->EndBrowseSession();   // whatever failed above
            });
            return view.data();
        };
        w->Action(10041)->trigger();
        QVERIFY(checked);
        QVERIFY(items > 0);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
        QVERIFY(!w->browse_session_active);
        QVERIFY(!w->message_pane->covered);
        QVERIFY(w->message_pane->isEnabled());
        QVERIFY(w->Action(10040)->isEnabled());
        QVERIFY(!w->Action(10058)->isEnabled());
        QVERIFY(!w->Action(10057)->isEnabled());
        QVERIFY(w->Popup(4)->menuAction()->isEnabled());
        QVERIFY(w->Action(11102)->isEnabled());
        QCOMPARE(w->windowTitle(), QString(TITLE));
        QTRY_VERIFY(view.isNull());
        QVERIFY(QFile::exists(database_file("WDB", "N.DBF")));
        QVERIFY(!QFile::exists(database_file("KAL", "N.DBF")));
        remove_database("WDB");
    }

    void quitDuringBrowseSessionEndsItAndAborts()
    {
        auto w = Make();
        QPointer<StandInView> view;
        w->browse_view_factory = [&](CMainWindow &m, bool tree, void **, uint32_t) -> BrowseView * {
            view = new StandInView(m, tree);
            QTimer::singleShot(0, w.get(), [] {
                QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
            });
            return view.data();
        };
        w->Action(10042)->trigger();
        QVERIFY(!w->browse_session_active);
        // The flag is global. If it stayed set, the next run would abort at its first poll.
        QCOMPARE(run_abort_requested, 0);   // cleared at the run's end
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished - abnormal return ****\n") !=
                std::string::npos);
        QVERIFY(w->Action(10040)->isEnabled());
    }

    void closeDuringBrowseSessionClosesAfterTheRun()
    {
        auto w = Make();
        w->show();
        QPointer<StandInView> view;
        int requests = 0;
        w->browse_view_factory = [&](CMainWindow &m, bool tree, void **, uint32_t) -> BrowseView * {
            view = new StandInView(m, tree);
            QTimer::singleShot(0, w.get(), [&] {
                QVERIFY(!w->close());   // asks the view to close
                QVERIFY(!w->close());   // a second close: the same, silently
                QCOMPARE(w->close_after_run, 1);
                // A further timer reads the counter after the close requests have been handled.
                // The view may be gone by then, and -1 marks that case.
                QTimer::singleShot(0, w.get(), [&] { requests = view ? view->close_requests : -1; });
            });
            return view.data();
        };
        // After the session, further closes in the same run are silent.
        bool closed_after_session = false;
        hook = [&] {
            // Waits for the part of the run that follows the session: the close is noted, the
            // session is over, but the engine still works on its output.
            if (closed_after_session || !w->close_after_run || w->browse_session_active)
                return;
            closed_after_session = true;
            QVERIFY(!w->close());
        };
        w->Action(10041)->trigger();
        QVERIFY(closed_after_session);
        // A close during a plain run brings up a refusal box; once the close has been noted,
        // repeated attempts must stay silent.
        QVERIFY(boxes.empty());
        QVERIFY(requests >= 1);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
        QCOMPARE(w->close_after_run, 0);
        QTRY_VERIFY(!w->isVisible());
    }

    void browseDatabaseRunsBrowseOnly()
    {
        {
            // The first window lives in its own block and is gone before the second is built,
            // leaving just its database files on disk.
            auto w = Make({"-G"});
            w->Action(10040)->trigger();
        }
        QVERIFY(QFile::exists(database_file("KAL", "N.DBF")));
        QFile::remove(LIST_FILE);
        auto w = Make();
        std::string title, filter;
        w->choose_file = [&](const std::string &t, const std::string &f) {
            title = t;
            filter = f;
            return database_file("KAL", "N.DBF").toStdString();
        };
        QString state_in_run, state_in_session;
        uint32_t items = 0;
        hook = [&] {
            // Takes the state at the first poll. A browse run may be too short to poll at all, so
            // the text can stay empty and is checked at the end only if set.
            if (state_in_run.isEmpty()) {
                std::unique_ptr<QMenu> popup(w->BuildStatusPopup());
                state_in_run = popup->actions().first()->text();
            }
        };
        w->browse_view_factory = [&](CMainWindow &m, bool tree, void **, uint32_t count) -> BrowseView * {
            items = count;
            std::unique_ptr<QMenu> popup(w->BuildStatusPopup());
            state_in_session = popup->actions().first()->text();
            QTimer::singleShot(0, w.get(), [&] { w->Action(10058)->trigger(); });
            return new StandInView(m, tree);
        };
        w->Action(10055)->trigger();
        QCOMPARE(title, std::string("Browse Database"));
        QCOMPARE(filter, std::string("DBF-Files (.dbf)|*.dbf|Browse Info Files (.bsc)|*.bsc||"));
        // The chosen file "KALSN.DBF" is reduced to its base: the kind letter, the table letter
        // and the suffix are cut off, which leaves "KAL". The engine finds the other tables from
        // that.
        QCOMPARE(w->database_name, std::string("KAL"));
        QCOMPARE(state_in_session, QString("Browser active"));
        QVERIFY(items >= 200);
        QCOMPARE(browse_database_only, 0);
        QCOMPARE(browse_tree_requested, 0);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
        QVERIFY(!QFile::exists(LIST_FILE));   // "-N": no list
        if (!state_in_run.isEmpty())
            QCOMPARE(state_in_run, QString("Browser active"));
        remove_database("KAL");
    }

    // A poll reached from a view's handler inside the session never throws
    // across the session's loop; the next poll of the engine ends the run.
    void pollInsideSessionDoesNotThrow()
    {
        auto w = Make();
        bool threw = false, polled = false;
        w->browse_view_factory = [&](CMainWindow &m, bool tree, void **, uint32_t) -> BrowseView * {
            QTimer::singleShot(0, w.get(), [&] {
                // Asks for an abort while a view handler is running. An exception thrown here
                // would have to cross Qt's event loop, so the poll must return normally and leave
                // the abort to the engine's next poll.
                run_abort_requested = 1;
                last_poll_tick = poll_tick_count() - 1000;
                try {
                    poll_gui_events();
                } catch (const RunAbort &) {
                    threw = true;
                }
                polled = true;
                w->EndBrowseSession();
            });
            return new StandInView(m, tree);
        };
        w->Action(10041)->trigger();
        QVERIFY(polled);
        QVERIFY(!threw);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished - abnormal return ****\n") !=
                std::string::npos);
    }

    void noViewEndsTheSessionAtOnce()
    {
        auto w = Make();
        bool session_seen = false;
        w->browse_view_factory = [&](CMainWindow &, bool, void **, uint32_t) -> BrowseView * {
            // Shows that the session is already marked active when the factory is called. With no
            // view to wait for, it must end at once and the run must finish normally.
            session_seen = w->browse_session_active;
            return nullptr;
        };
        w->Action(10041)->trigger();
        QVERIFY(session_seen);
        QVERIFY(!w->browse_session_active);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
        QVERIFY(w->Popup(5)->menuAction()->isEnabled());
    }
};

int main(int argc, char **argv)
{
    // Must exist before the first widget and outlive the test object, so it is declared first and
    // destroyed last.
    QApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window_qt.moc"
