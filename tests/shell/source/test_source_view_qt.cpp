// The source view offscreen with the real structure-tree engine: loads and
// their windows, a close and requests during a load, the external viewer
// and the help viewer through a recorder, Developer Studio's "not found",
// and the link pane's look-ups, tips, double clicks and popups over the
// model of a browse session.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <fstream>

#include "shell/qt/options_dialog.h"
#include "shell/qtwin/main_window.h"
#include "shell/qtwin/panes.h"
#include "shell/qtwin/source_position.h"
#include "shell/qtwin/source_view.h"

namespace {

class StandInView : public BrowseView {
public:
    explicit StandInView(CMainWindow &main) : main_(main) {}
    bool IsTreeView() const override { return true; }
    void CloseBrowseView() override { main_.EndBrowseSession(); }
    void SwitchView() override {}

private:
    CMainWindow &main_;
};

void write(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string PaneText(int line)
{
    return source_view->pane->lines[static_cast<size_t>(line)].text;
}

// The viewport point of a text column of a pane line.
QPoint At(int line, size_t column)
{
    CMsgLinkWindow *pane = source_view->pane;
    QFontMetrics fm(pane->font());
    const std::string &t = pane->lines[static_cast<size_t>(line)].text;
    int x = fm.horizontalAdvance(QString::fromLatin1(t.substr(0, column).c_str())) + 2;
    int y = (line - pane->verticalScrollBar()->value()) * fm.lineSpacing() + fm.lineSpacing() / 2;
    return QPoint(x, y);
}

} // namespace

int browse_session_active_now();

class SourceViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString start;
    std::vector<QStringList> started;
    std::vector<std::string> boxes;
    std::string big;
    bool session_checks_done = false;

    std::unique_ptr<CMainWindow> Make()
    {
        auto w = std::make_unique<CMainWindow>(
            ProgramStrings{"ZEBWIN", "ZEBWIN - ZEB for Windows", "All Files (*.*)|*.*||"},
            std::vector<std::string>{"zebwin"});
        w->show_box = [](const std::string &, const std::string &) {};
        return w;
    }
    SourcePositionRequest Request(const std::string &file, int line)
    {
        SourcePositionRequest r;
        r.file = file;
        r.line = line;
        r.colour = 1;
        return r;
    }
    void CloseView()
    {
        if (source_view) {
            source_view->close();
            QTRY_VERIFY(source_view.isNull());
        }
    }

    void SessionChecks(const std::string &src)
    {
        OpenSourcePosition(Request(src, 1));
        CMsgLinkWindow *pane = source_view->pane;
        QCOMPARE(PaneText(6), std::string("  7      struct node *head;"));
        std::string file;
        unsigned line = 0;
        QPoint on_node = At(6, 19);
        void *found = pane->FindItemAt(on_node, file, line, false, false);
        QVERIFY2(found, ("word '" + pane->word_under_mouse + "' at " + std::to_string(on_node.x()) + "," +
                         std::to_string(on_node.y()) + " session " + std::to_string(browse_session_active_now()))
                            .c_str());
        QCOMPARE(file, src);
        QCOMPARE(line, 1u);
        QCOMPARE(pane->word_under_mouse, std::string("node"));
        QVERIFY(!pane->FindItemAt(At(6, 2), file, line, false, false));   // the number
        QTest::mouseMove(pane->viewport(), on_node);
        QCOMPARE(pane->GetTipText(), src + ", 1");
        // A double click leaves the line's selection as it was.
        bool before = pane->lines[6].selected;
        QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, on_node);
        QCOMPARE(source_view->target, 1u);
        OpenSourcePosition(Request(src, 7));
        QCOMPARE(source_view->pane->lines[6].selected, before);
        // The popup on "node": the recent positions, the relations,
        // the help files, the moves.
        std::unique_ptr<QMenu> menu(pane->BuildPopup(At(6, 19)));
        QStringList texts;
        std::function<void(QMenu *)> walk = [&](QMenu *m) {
            for (QAction *a : m->actions()) {
                if (a->menu())
                    walk(a->menu());
                else if (!a->isSeparator())
                    texts << a->text();
            }
        };
        walk(menu.get());
        QVERIFY(texts.contains("Using Types..."));
        QVERIFY(texts.contains("libc"));
        QVERIFY(texts.contains("other.txt"));
        QVERIFY(texts.contains("Top\tCtrl+Home"));
        QVERIFY(texts.contains("types.c, 7"));
        // Using Types: the dialog lists the users sorted; OK on "struct list"
        // loads its definition.
        QString title;
        QStringList entries;
        QtOptionDialogs::exec_hook = [&](QDialog &d) {
            auto *list = d.findChild<QListWidget *>("5470");
            title = d.windowTitle();
            for (int i = 0; i < list->count(); ++i)
                entries << list->item(i)->text();
            list->setCurrentRow(0);
            d.accept();
            return int(QDialog::Accepted);
        };
        pane->OnCommand(11018);
        QtOptionDialogs::exec_hook = nullptr;
        QCOMPARE(title, QString("Using Types"));
        QCOMPARE(entries, (QStringList{"struct list", "struct node"}));   // sorted
        QCOMPARE(source_view->target, 6u);
        // Help through the viewer of $VORHELP, the word as key.
        qputenv("VORHELP", "helpview --key %k %s");
        pane->BuildPopup(At(6, 19))->deleteLater();
        pane->OnCommand(11040);
        QCOMPARE(started.back(), (QStringList{"helpview", "--key", "node", "/usr/share/help/libc.hlp"}));
        qunsetenv("VORHELP");
        pane->OnCommand(11040);
        QCOMPARE(boxes.back(), std::string("Source View Error: No help viewer is available (set VORHELP)"));
        size_t count = started.size();
        pane->OnCommand(11041);   // neither .hlp nor .chm: nothing
        QCOMPARE(started.size(), count);
        // A blank area of a file that defines types.
        std::unique_ptr<QMenu> blank(pane->BuildPopup(At(4, 0)));
        texts.clear();
        walk(blank.get());
        QVERIFY(texts.contains("Defined Types..."));
        session_checks_done = true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        start = QDir::currentPath();
        QDir::setCurrent(dir.path());
        CMainWindow::signon_milliseconds = 0;
        source_start_process = [this](const QStringList &words, QString *error) {
            started.push_back(words);
            if (words.value(0) == "no-such-viewer") {
                *error = "execvp: No such file or directory";
                return false;
            }
            return true;
        };
        source_view_box = [this](const std::string &text, const std::string &title) {
            boxes.push_back(title + ": " + text);
        };
        std::string text;
        for (int i = 1; i <= 1200; ++i)
            text += "int v" + std::to_string(i) + ";\n";
        write("f1200.c", text);
        big = (dir.path() + "/big.c").toStdString();
        std::string many;
        for (int i = 0; i < 300000; ++i)
            many += "static int x" + std::to_string(i) + " = 1; /* c */\n";
        write(big, many);
    }
    void cleanupTestCase() { QDir::setCurrent(start); }
    void init()
    {
        started.clear();
        boxes.clear();
        source_position_hook = nullptr;
    }
    void cleanup() { CloseView(); }

    // Line 1 shows lines 1 to 500 of the requested file, also when a view
    // shows another file; line 1000 shows 900 to 1200 scrolled to 95.
    void windowsOfALoad()
    {
        auto w = Make();
        OpenSourcePosition(Request("f1200.c", 1000));
        QVERIFY(source_view);
        QCOMPARE(source_view->windowTitle(), QString("ZEBWIN: f1200.c"));
        QCOMPARE(PaneText(0), std::string(" 900  int v900;"));
        QCOMPARE(source_view->pane->lines.size(), size_t(301));
        QCOMPARE(source_view->pane->verticalScrollBar()->value(), 95);
        QVERIFY(source_view->testAttribute(Qt::WA_ShowWithoutActivating));
        write("other.c", "int other;\n");
        OpenSourcePosition(Request("other.c", 1));
        QCOMPARE(source_view->path, std::string("other.c"));
        QCOMPARE(PaneText(0), std::string("  1  int other;"));
        OpenSourcePosition(Request("f1200.c", 1));
        QCOMPARE(source_view->pane->lines.size(), size_t(500));
        QCOMPARE(PaneText(499), std::string("500  int v500;"));
        QCOMPARE(source_recent.Count(), size_t(3));
        source_view->GoBottom();
        QCOMPARE(source_view->pane->lines.back().text, std::string("1200  int v1200;"));
        OpenSourcePosition(Request("missing.c", 4));
        QCOMPARE(PaneText(0), std::string("Error: Cannot open file 'missing.c'"));
    }

    // A close while a load pumps events hides the view at once; it goes
    // when the load has returned. F5 and further requests are dropped.
    void closeAndRequestsDuringALoad()
    {
        auto w = Make();
        w->file_lists[0] = {"f1200.c"};
        OpenSourcePosition(Request("f1200.c", 10));
        QPointer<CSourceView> view = source_view;
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            QVERIFY(source_loading);
            w->OnCommand(CMD_ANALYZE);   // F5
            QCOMPARE(w->running, 0);
            OpenSourcePosition(Request("other.c", 1));
            view->close();
            QVERIFY(!view->isVisible());
        });
        view->LoadFile(big, 299990, 0, 0);
        QVERIFY(ran);
        QVERIFY(!source_loading);
        QTRY_VERIFY(view.isNull());
        QCOMPARE(source_recent.Count(), size_t(2));
        QVERIFY(w->message_pane->AllText().find("ZEB.LST") == std::string::npos);
    }

    // The external viewer gets the path as one word whatever it holds; a
    // viewer that cannot start gets its reason in the message pane.
    void externalViewer()
    {
        auto w = Make();
        const std::string path = "/tmp/a dir/x;y $(touch z) 'q\".c";
        SourcePositionRequest r = Request(path, 0);
        r.external = 1;
        r.application = "view --line=%d \"%s\"";
        OpenSourcePosition(r);
        QVERIFY(!source_view);
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started[0], (QStringList{"view", "--line=1", QString::fromStdString(path)}));
        r.application = "no-such-viewer";
        r.line = 7;
        OpenSourcePosition(r);
        QCOMPARE(started[1], (QStringList{"no-such-viewer", QString::fromStdString(path)}));
        QVERIFY(w->message_pane->AllText().find("Source View Error: execvp: No such file or directory") !=
                std::string::npos);
    }

    // Developer Studio: the message pane line always, the box only during
    // a browse session.
    void developerStudioNotFound()
    {
        auto w = Make();
        SourcePositionRequest r = Request("f1200.c", 3);
        r.external = r.devstudio = 1;
        OpenSourcePosition(r);
        QVERIFY(w->message_pane->AllText().find("Source View Error: MS Developer Studio not found") !=
                std::string::npos);
        QVERIFY(boxes.empty());
        w->browse_session_active = 1;
        OpenSourcePosition(r);
        w->browse_session_active = 0;
        QCOMPARE(boxes, std::vector<std::string>{"Source View Error: MS Developer Studio not found"});
        QVERIFY(!source_view);
    }

    // The link pane over the model of a browse session: the tip of a type
    // name, the double click that follows it, the popup's relations, the
    // call dialog loading its choice, help through $VORHELP; after the
    // run the handles are forgotten.
    void linkPaneInABrowseSession()
    {
        const std::string src = (dir.path() + "/types.c").toStdString();
        write(src, "struct node {\n    int v;\n    struct node *next;\n};\n\nstruct list {\n"
                   "    struct node *head;\n};\n");
        auto w = Make();
        w->file_lists[0] = {src};
        w->options.help_files = {"libc;/usr/share/help/libc.hlp", "/p/other.txt"};
        bool checked = false;
        w->browse_view_factory = [&](CMainWindow &main, bool, void **, uint32_t) -> BrowseView * {
            auto *view = new StandInView(main);
            QTimer::singleShot(0, [&, view] {
                SessionChecks(src);
                checked = true;
                view->CloseBrowseView();
            });
            return view;
        };
        w->OnCommand(CMD_ANALYZE_TREE);
        QVERIFY(checked);
        QCOMPARE(session_checks_done, true);
        QVERIFY(source_view);
        QVERIFY(!source_view->pane->tip_item && !source_view->pane->clicked_item);
    }
};

int browse_session_active_now()
{
    auto *m = dynamic_cast<CMainWindow *>(qt_bridge::main_window);
    return m ? m->browse_session_active : -1;
}

QTEST_MAIN(SourceViewTest)
#include "test_source_view_qt.moc"
