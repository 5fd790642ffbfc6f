// The file-list, INI and working-directory commands of the real main window,
// offscreen, with the file and folder pickers and the dialogs scripted.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "platform/directory.h"
#include "shell/qt/file_dialog_ext.h"
#include "shell/qt/option_dialogs.h"
#include "shell/qt/options_dialog.h"
#include "shell/qtwin/main_window.h"
#include "shell/qtwin/panes.h"

namespace {

struct Boxes : Prompts {
    std::vector<std::string> captions;
    PromptAnswer AskYesNo(const std::string &, const std::string &) override { return PromptAnswer::Yes; }
    void ShowError(const std::string &, const std::string &caption) override { captions.push_back(caption); }
};

void write(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

bool PaneHolds(CMainWindow &w, const std::string &text)
{
    const MessageRing &ring = w.message_pane->ring;
    for (int i = 0; i < ring.LineCount(); ++i)
        if (ring.Line(i).text.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

class IniCommandsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString start;
    Boxes boxes;
    QtOptionDialogs runner;
    QString next_file, next_folder;
    std::vector<QString> pick_titles;

    std::unique_ptr<CMainWindow> Make()
    {
        auto w = std::make_unique<CMainWindow>(
            ProgramStrings{"ZEBWIN", "ZEBWIN - ZEB for Windows", "All Files (*.*)|*.*||"},
            std::vector<std::string>{"zebwin"});
        w->show_box = [this](const std::string &, const std::string &caption) { boxes.captions.push_back(caption); };
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        start = QDir::currentPath();
        QDir::setCurrent(dir.path());
        CMainWindow::signon_milliseconds = 0;
        SetOptionPrompts(&boxes);
        SetOptionDialogRunner(&runner);
        pickers::choose_file = [this](QWidget *, const FilePick &p) {
            pick_titles.push_back(p.title);
            return next_file;
        };
        pickers::choose_folder = [this](QWidget *, const QString &title) {
            pick_titles.push_back(title);
            return next_folder;
        };
        for (const char *n : {"a.c", "b.c", "l.src", "o.cmd", "h.hlp"})
            write(n, "x\n");
    }
    void cleanupTestCase() { QDir::setCurrent(start); }
    void init()
    {
        boxes.captions.clear();
        pick_titles.clear();
        QtOptionDialogs::exec_hook = nullptr;
    }

    // 10000-10010: each opens the list-file dialog on its list with its
    // title; OK replaces the list. 10010 then asks for the descriptions.
    void selectCommands()
    {
        auto w = Make();
        std::vector<QString> titles;
        const std::string here = QDir::currentPath().toStdString();
        QtOptionDialogs::exec_hook = [&](QDialog &d) {
            titles.push_back(d.windowTitle());
            if (auto *f = qobject_cast<CFileDialogExt *>(&d)) {
                f->FileName()->setText("a.c");
                f->findChild<QPushButton *>("5000")->click();
                return int(QDialog::Accepted);
            }
            // the descriptions of the help files
            auto *lines = d.findChild<QPlainTextEdit *>("5480");
            lines->setPlainText("Help;" + lines->toPlainText());
            return int(QDialog::Accepted);
        };
        const int commands[] = {10000, 10001, 10002, 10003, 10009, 10004, 10005, 10006, 10007, 10008};
        for (int i = 0; i < 10; ++i) {
            w->OnCommand(commands[i]);
            QVERIFY2(w->file_lists[static_cast<size_t>(i)] == OptionList{here + "/a.c"},
                     qPrintable(QString::number(commands[i]) + " " +
                                QString::fromStdString(w->file_lists[static_cast<size_t>(i)].empty()
                                                           ? std::string("(empty)")
                                                           : w->file_lists[static_cast<size_t>(i)][0])));
        }
        QCOMPARE(titles[1], QString("Filelist File Selection (@file)"));
        QCOMPARE(titles[4], QString("Filesearchlist File Selection (-Q@file)"));
        w->OnCommand(10010);
        QCOMPARE(titles.back(), QString("Descition for Help Files"));
        QCOMPARE(w->options.help_files, OptionList{"Help;" + here + "/a.c"});
        QCOMPARE(w->options.files_changed, 1);
        // Clear Files empties the ten lists, not the help files, and leaves
        // the change flag alone.
        w->options.files_changed = 0;
        w->OnCommand(10023);
        for (const OptionList &l : w->file_lists)
            QVERIFY(l.empty());
        QCOMPARE(w->options.help_files.size(), size_t(1));
        QCOMPARE(w->options.files_changed, 0);
    }

    // Read Init File clears everything before it reads: INI A, then INI B
    // gives exactly B's lists and options.
    void readIniAThenB()
    {
        write("A.INI", "[FILES]\n1=a.c\n2=b.c\n[DEFINELIST FILES]\n1=d.lst\n[OPTIONS]\noption_Cpp=1\n"
                       "option_W=3\noption_J=xyz\noutputflag=1\nmessageflag=1\n[OPTION -D]\n1=FOO\n");
        write("B.INI", "[FILES]\n1=b.c\n[OPTIONS]\noption_F=1\noutputflag=1\nmessageflag=1\n");
        auto w = Make();
        next_file = "A.INI";
        w->OnCommand(10020);
        QCOMPARE(w->ini_path, std::string("A.INI"));
        QCOMPARE(w->file_lists[0], (OptionList{"a.c", "b.c"}));
        QCOMPARE(w->options.option_W, 3);
        QCOMPARE(w->options.list_D, OptionList{"FOO"});
        next_file = "B.INI";
        w->OnCommand(10020);
        QCOMPARE(w->file_lists[0], OptionList{"b.c"});
        QVERIFY(w->file_lists[5].empty());
        QCOMPARE(w->options.option_Cpp, 0);
        QCOMPARE(w->options.option_W, 6);
        QVERIFY(w->options.option_J.empty());
        QVERIFY(w->options.list_D.empty());
        QCOMPARE(w->options.option_F, 1);
        QCOMPARE(pick_titles, (std::vector<QString>{"Read Init File", "Read Init File"}));
        // A name that does not exist: the box, nothing read.
        next_file = "none.ini";
        w->OnCommand(10020);
        QCOMPARE(boxes.captions, std::vector<std::string>{"Error: File not found"});
        QCOMPARE(w->options.option_F, 1);
    }

    // Write Init File, then read it back: lists, options and keys return;
    // both change flags are 0 after the write. Clear Options resets the
    // options and switches both outputs on; Clear All does both.
    void writeReadClear()
    {
        auto w = Make();
        w->file_lists[1] = {"l.src"};
        w->options.option_Cpp = 1;
        w->options.files_changed = w->options.options_changed = 1;
        next_file = "W.INI";
        w->OnCommand(10021);
        QCOMPARE(pick_titles.back(), QString("Write Init File"));
        QCOMPARE(w->options.files_changed + w->options.options_changed, 0);
        w->OnCommand(10024);
        QCOMPARE(w->options.option_Cpp, 0);
        QCOMPARE(w->file_lists[1], OptionList{"l.src"});
        QVERIFY(w->message_pane->output_on);
        QVERIFY(w->Action(10048)->isChecked() && w->Action(10050)->isChecked());
        w->OnCommand(10022);
        QVERIFY(w->file_lists[1].empty());
        w->OnCommand(10020);
        QCOMPARE(w->file_lists[1], OptionList{"l.src"});
        QCOMPARE(w->options.option_Cpp, 1);
    }

    // A file without "messageflag": the notice stays in the message pane
    // for its 1.5 seconds, then goes; the message output is then off.
    void noticeStaysForItsDelay()
    {
        write("N.INI", "[FILES]\n1=a.c\n");
        auto w = Make();
        next_file = "N.INI";
        bool seen_late = false;
        QElapsedTimer clock;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            if (clock.elapsed() > 1000 && PaneHolds(*w, "Message Info disabled!"))
                seen_late = true;
        });
        clock.start();
        probe.start(100);
        w->OnCommand(10020);
        probe.stop();
        QVERIFY(clock.elapsed() >= 1400);
        QVERIFY(seen_late);
        QVERIFY(!PaneHolds(*w, "Message Info disabled!"));
        QVERIFY(!w->message_pane->output_on);
        QVERIFY(!w->Action(10050)->isChecked());
    }

    // Working Directory: a chosen folder becomes current and is kept as the
    // system reports it; a cancelled browse changes nothing.
    void workingDirectory()
    {
        auto w = Make();
        QDir().mkpath("wd");
        const std::string before = CurrentDirectory();
        next_folder = "wd";
        w->OnCommand(10026);
        QCOMPARE(pick_titles.back(), QString("Working Directory"));
        QCOMPARE(CurrentDirectory(), before + "/wd");
        QCOMPARE(w->options.working_directory, before + "/wd");
        QCOMPARE(w->options.options_changed, 0);
        next_folder.clear();
        w->OnCommand(10026);
        QCOMPARE(w->options.working_directory, before + "/wd");
        next_folder = "/no/such/dir";
        w->OnCommand(10026);
        QCOMPARE(boxes.captions, std::vector<std::string>{"Error: Cannot change to specified path!"});
        QCOMPARE(w->options.working_directory, before + "/wd");
        QVERIFY(QDir::setCurrent(QString::fromStdString(before)));
    }
};

QTEST_MAIN(IniCommandsTest)
#include "test_ini_commands_qt.moc"
