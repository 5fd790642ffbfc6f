// zebwin's main window with the real structure-tree engine, offscreen:
// commands are played through the window's QActions from the core's poll
// hook while engine_main runs.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <functional>

#include "core/poll.h"
#include "shell/bridge.h"
#include "shell/qtwin/main_window.h"
#include "shell/qtwin/panes.h"

namespace {

// Holds the current test's script. The lambdas put here capture locals of a test by reference, so
// a hook left over from a finished test would use dead variables. init() therefore empties it
// before the next test runs.
std::function<void()> hook;
void call_hook()
{
    if (hook)
        hook();
}

// The search resumes one character after the last hit, so overlapping hits count too: "aa" in
// "aaa" gives 2.
int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString start;
    std::vector<std::string> files;

    // Builds a fresh window whose word list starts with the program name, as argv does. Questions
    // are answered yes and message boxes land in boxes, so nothing modal can block the run. The
    // box lambda captures this, which is fine because the windows are locals of the test methods
    // and die before the test object.
    std::unique_ptr<CMainWindow> Make(std::vector<std::string> words = {})
    {
        std::vector<std::string> all{"zebwin"};
        all.insert(all.end(), words.begin(), words.end());
        auto w = std::make_unique<CMainWindow>(ProgramStrings{"ZEBWIN", "ZEBWIN - ZEB for Windows", ""}, all);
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
        // The sources are created and listed under relative names, and ZEB.LST is looked up the
        // same way, so the directory must change before the first file is written.
        QDir::setCurrent(dir.path());
        for (int f = 1; f <= 5; ++f) {
            std::string name = "f" + std::to_string(f) + ".c";
            std::ofstream out(name);
            // The tags carry the file number and the index, from s1_0 to s5_199, so the 1000
            // structs share no name.
            for (int i = 0; i < 200; ++i)
                out << "struct s" << f << "_" << i << " { int a; long b; };\n";
            files.push_back(name);
        }
        poll_test_hook = call_hook;
    }
    // The temporary directory is deleted with the test object, after this slot. Leaving it first
    // matters because some systems refuse to remove a current directory.
    void cleanupTestCase() { QDir::setCurrent(start); }
    void init()
    {
        hook = nullptr;
        boxes.clear();
        // Without this, the listing of an earlier test would satisfy the existence check in
        // runFinishes.
        QFile::remove("ZEB.LST");
    }

    void windowAndMenus()
    {
        auto w = Make();
        QCOMPARE(w->windowTitle(), QString("ZEBWIN - ZEB for Windows"));
        QStringList popups;
        for (int p = 0; p < 8; ++p)
            popups << w->Popup(p)->title();
        QCOMPARE(popups, QStringList({"&Files", "&Options", "&Init", "&Analyze", "&Browse", "I&nfo", "&Messages",
                                      "&Help"}));
        QVERIFY(w->Action(10006));
        QVERIFY(!w->Action(10007));
        QCOMPARE(w->Action(10040)->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(w->Action(11000)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
        // No analysis is running yet, so pause (10044), continue (10045), stop (10046) and abort
        // (10047) must be grey along with the other two.
        for (int id : {10044, 10045, 10046, 10047, 10057, 10058})
            QVERIFY(!w->Action(id)->isEnabled());
        QVERIFY(w->Action(10048)->isChecked());
        QVERIFY(w->Action(10050)->isChecked());
    }

    void runFinishes()
    {
        auto w = Make();
        bool grey_during_run = false;
        // Each poll overwrites the flag, so it holds the state at the last poll. It starts false,
        // so a run without any poll fails the check as well.
        hook = [&] { grey_during_run = !w->Action(10040)->isEnabled() && w->Action(10047)->isEnabled(); };
        // The engine runs inside this call, which returns only when the analysis is over. That is
        // why the results can be checked straight afterwards, and why anything meant to happen
        // during the run has to come from the hook or from queued events.
        w->Action(10040)->trigger();
        QVERIFY(grey_during_run);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
        QVERIFY(QFile::exists("ZEB.LST"));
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
            // Set before the actions are played, so that a poll reached from inside them cannot
            // play the script again.
            once = true;
            w->Action(10040)->trigger();
            // close() returns false when the window refuses. Two refusals must give two boxes,
            // which the comparison after the run counts. A failing QVERIFY in here leaves only the
            // lambda; the run itself goes on.
            QVERIFY(!w->close());
            QVERIFY(!w->close());
        };
        w->Action(10040)->trigger();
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
            // Counted ahead of the played check, because the polls of interest are the ones after
            // the script has been played.
            if (run_paused)
                ++paused_polls;
            if (played)
                return;
            played = true;
            // Puts the last dispatch 1000 ticks into the past, so the pause takes hold within this
            // poll. Otherwise the engine might go on to a later poll with run_paused set, and that
            // poll would be counted.
            last_poll_tick = poll_tick_count() - 1000;   // this poll dispatches
            w->Action(10044)->trigger();
            QVERIFY(!w->Action(10044)->isEnabled());
            QVERIFY(w->Action(10045)->isEnabled());
            // The continue arrives as a queued event while the engine waits.
            QTimer::singleShot(50, w.get(), [&] { w->Action(10045)->trigger(); });
        };
        w->Action(10040)->trigger();
        // Guards the next check, since a run without polls would leave paused_polls at 0 too.
        QVERIFY(played);
        QCOMPARE(paused_polls, 0);   // no poll ran while paused: the engine was held
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
    }

    void abortAndPauseThenAbort()
    {
        // The first round aborts straight from the hook. The second pauses first and aborts from a
        // timer, because the hook gets no further call while the engine is held.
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
            // After an abort the menus must be back in their idle state. run_paused does not
            // belong to the window, so a value left over from the pause would reach the next
            // window's run.
            QVERIFY(w->Action(10040)->isEnabled());
            QVERIFY(!w->Action(10044)->isEnabled());
            QVERIFY(!w->Action(10045)->isEnabled());
            QVERIFY(w->Popup(0)->menuAction()->isEnabled());
            QCOMPARE(run_paused, 0);
        }
    }

    void stopAsksOnceAndGreysStop()
    {
        auto w = Make();
        int asked = 0;
        w->ask_yes = [&](const std::string &, const std::string &caption) {
            ++asked;
            // Yes is given only to the expected caption. Any other question is declined, and the
            // check that Stop turns grey would then fail.
            return caption == "Stopping analysis and continue with output!";
        };
        bool played = false;
        hook = [&] {
            if (played)
                return;
            played = true;
            w->Action(10046)->trigger();
            QVERIFY(!w->Action(10046)->isEnabled());
            // Calls the command handler directly, because triggering a greyed action does nothing
            // and would not show whether the handler itself holds back.
            w->OnCommand(10046);   // a second Stop asks nothing
        };
        w->Action(10040)->trigger();
        QCOMPARE(asked, 1);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
    }

    void quitDuringRunAborts()
    {
        auto w = Make();
        bool played = false;
        hook = [&] {
            if (played)
                return;
            played = true;
            // The quit event is only posted, so it has no effect until events are dispatched; this
            // makes the current poll do that.
            last_poll_tick = poll_tick_count() - 1000;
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
        // The sinks are locals of this test, so the bridge's pointers must be cleared again at the
        // end or later tests would write through dangling pointers.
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
        // Position 0 means the pane held nothing before the listing. The command line word comes
        // right after the heading, and the file list closes the listing with f5.c, its last entry.
        QVERIFY(text.find("**** Selected options ****\n-x\n") == 0);
        QVERIFY(text.find("f5.c\n**** End of selected options ****\n") != std::string::npos);
        // Destroys the window and its panes. The calls below are harmless only if the bridge no
        // longer points at them.
        w.reset();
        GuiAddMessage("nobody listens\n");   // no pane: nothing happens
        GuiProgressFile("x.c");
        GuiDisableStop();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MainWindowTest test;
    // The QApplication has to exist before the tests create widgets. The result of qExec becomes
    // the exit code, so failed tests make the program fail.
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window_qt.moc"
