// Pictures of zebwin's windows, offscreen: a finished run on the sample
// project, a paused run with its progress pane, the status popup during that
// pause and when idle, and the Options dialog. The PNGs go to the folder in
// KAL_SCREENSHOT_DIR (the build folder's "screenshots" by default); each
// picture is checked for what must be visible in it.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <functional>
#include <set>

#include "core/poll.h"
#include "core/bridge.h"
#include "shell/qt/options_dialog.h"
#include "shell/qtwin/main_window.h"
#include "shell/qtwin/panes.h"

namespace {

// Drives the real main window into a few fixed states, saves each as a PNG and fails when the
// picture lacks the expected content. Each test builds its own window, triggers menu commands and
// counts colours in the grabbed image as a sign that something was drawn. An analysis runs inside
// the trigger call, so the paused picture is taken through this hook, which the engine's poll
// calls while the run is still on the stack. The suite setup must come first: it creates the
// sources, the current directory and the output folder.
std::function<void()> hook;
void call_hook()
{
    // The poll hook stays installed for the whole suite, but a callback is set in one test.
    // Calling an empty std::function would throw into the engine.
    if (hook)
        hook();
}

// Distinct colours in a part of the picture: a blank area has one.
int Colours(const QImage &image, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    // Pixels outside the image cannot be read, so the area is clipped first. An area wholly
    // outside leaves nothing to loop over and gives 0, which differs from the 1 of a blank area.
    area = area.intersected(image.rect());
    std::set<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

}  // namespace

class Screenshots : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The earlier current directory is kept so that cleanup can leave the temporary folder before
    // its destructor removes it.
    QString start, out;

    // The words come without a program name, which is inserted in front. Both callbacks return at
    // once, because no one could answer a box offscreen, and the fixed size makes the later width
    // check of 820 hold.
    std::unique_ptr<CMainWindow> Make(std::vector<std::string> words)
    {
        words.insert(words.begin(), "zebwin");
        auto w = std::make_unique<CMainWindow>(ProgramStrings{"ZEBWIN", "ZEBWIN - ZEB for Windows", ""}, words);
        w->ask_yes = [](const std::string &, const std::string &) { return true; };
        w->show_box = [](const std::string &, const std::string &) {};
        w->resize(820, 520);
        w->show();
        return w;
    }

    // A failed write is a warning and not a test failure; the grabbed image is returned either
    // way, so the content checks still run.
    QImage Save(QWidget *widget, const char *name)
    {
        QPixmap shot = widget->grab();
        QString path = out + "/" + name;
        if (!shot.save(path, "PNG"))
            qWarning("cannot write %s", qPrintable(path));
        return shot.toImage();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        out = qEnvironmentVariable("KAL_SCREENSHOT_DIR", KAL_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(out));
        start = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // The sample project, copied so that the messages show short names.
        QDir().mkpath("include");
        for (const char *f : {"list.c", "shapes.c", "include/geom.h", "include/list.h"})
            QVERIFY(QFile::copy(QString(KAL_SOURCE_DIR "/samples/") + f, f));
        // Larger sources for a run that is paused half-way.
        for (int f = 1; f <= 4; ++f) {
            std::ofstream src("module" + std::to_string(f) + ".c");
            for (int i = 0; i < 3000; ++i)
                src << "struct rec" << f << "_" << i << " { int key; long value; struct rec" << f << "_" << i
                    << " *next; };\n";
        }
        poll_test_hook = call_hook;
    }
    void cleanupTestCase()
    {
        poll_test_hook = nullptr;
        QDir::setCurrent(start);
    }

    void finishedRunOnSamples()
    {
        auto w = Make({"-Iinclude", "list.c", "shapes.c"});
        w->Action(10040)->trigger();
        std::string text = w->message_pane->AllText();
        QVERIFY(text.find("**** Analysis finished ****\n") != std::string::npos);
        QVERIFY(QFile::exists("ZEB.LST"));
        QImage image = Save(w.get(), "zebwin_finished.png");
        QCOMPARE(image.width(), 820);
        // Text in the message pane; the progress pane is blank after a run.
        QRect msgs = w->message_pane->geometry().translated(w->centralWidget()->pos());
        QVERIFY(Colours(image, msgs) > 2);
        // The pane's geometry is shifted by the central widget's position to match the coordinates
        // of the window picture.
        QRect progress = w->progress_pane->geometry().translated(w->centralWidget()->pos());
        QCOMPARE(Colours(image, progress), 1);
    }

    void pausedRunAndStatusPopup()
    {
        auto w = Make({"module1.c", "module2.c", "module3.c", "module4.c"});
        bool paused = false, shot = false;
        std::string file, count, percent;
        QImage window, popup;
        QStringList popup_items;
        hook = [&] {
            if (paused)
                return;
            const ProgressModel &m = w->progress_pane->model;
            // Each module has 3000 one-line structs, so a count of 1500 in module2.c lies half-way
            // through the second of four files.
            if (m.FileValue().find("module2.c") == std::string::npos || m.LastCount() < 1500)
                return;
            // Set before anything else, since the condition above still holds at later polls of
            // module2.c and would pause the run again.
            paused = true;
            last_poll_tick = poll_tick_count() - 1000;   // this poll dispatches
            w->Action(10044)->trigger();
            // Taken while the engine waits in its pause.
            QTimer::singleShot(0, w.get(), [&] {
                // The values are copied during the pause because the model moves on as soon as the
                // run continues.
                file = m.FileValue();
                count = m.CountValue();
                percent = m.PercentValue();
                window = Save(w.get(), "zebwin_paused.png");
                QMenu *menu = w->BuildStatusPopup();
                menu->popup(w->mapToGlobal(QPoint(200, 200)));
                for (QAction *a : menu->actions())
                    popup_items << a->text();
                popup = Save(menu, "zebwin_status_popup_paused.png");
                menu->close();
                delete menu;
                shot = true;
                // Must be reached at the end of the callback: the engine waits until Continue
                // arrives, and the outer trigger returns after that.
                w->Action(10045)->trigger();
            });
        };
        w->Action(10040)->trigger();
        // The callback refers to locals of this test, so it is dropped as soon as the run is over.
        hook = nullptr;
        QVERIFY(shot);
        QVERIFY(w->message_pane->AllText().find("**** Analysis finished ****\n") != std::string::npos);
        QVERIFY(file.find("module2.c") != std::string::npos);
        QVERIFY(!count.empty());
        QVERIFY2(percent.size() >= 4 && percent.front() == '(' && percent.back() == ')', percent.c_str());
        QRect progress = w->progress_pane->geometry().translated(w->centralWidget()->pos());
        QVERIFY(Colours(window, progress) > 2);
        // State line, the two sub-menus and the run commands of a paused run.
        QCOMPARE(popup_items, QStringList({"Analyzer active", "", "Analyze and Browse", "Browse", "Continue", "Stop",
                                           "Abort"}));
        QVERIFY(Colours(popup) > 2);
    }

    void idleStatusPopup()
    {
        auto w = Make({});
        QMenu *menu = w->BuildStatusPopup();
        menu->popup(w->mapToGlobal(QPoint(100, 100)));
        QStringList items;
        for (QAction *a : menu->actions())
            items << a->text();
        QImage image = Save(menu, "zebwin_status_popup_idle.png");
        menu->close();
        delete menu;
        QCOMPARE(items, QStringList({"Inactive", "", "Analyze\tF5", "Analyze and Browse", "Browse", "", "Exit"}));
        QVERIFY(Colours(image) > 2);
    }

    void optionsDialog()
    {
        auto w = Make({});
        // Declared after its parent window, so it is destroyed first; otherwise the parent would
        // delete a child that lives on the stack.
        COptionsDialog dialog(w->options, "OPTIONS", w.get());
        dialog.show();
        QCoreApplication::processEvents();
        QVERIFY(dialog.List()->count() > 10);
        dialog.List()->setCurrentRow(0);
        QImage image = Save(&dialog, "zebwin_options_dialog.png");
        QVERIFY(Colours(image) > 2);
        dialog.reject();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Screenshots test;
    return QTest::qExec(&test, argc, argv);
}

#include "screenshots_qt.moc"
