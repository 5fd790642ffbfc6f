// The Options dialog in an offscreen window: its caption, its lines, and
// Edit, Clear, Clear All, OK and Cancel with the yes/no questions played by
// a script.
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QtTest>

#include <deque>
#include <functional>

#include "shell/qt/options_dialog.h"

namespace {

// Exercises the dialog as a user would, with real widgets, mouse clicks and key presses, while a
// scripted object answers its questions. The test class installs that object before every test and
// takes it out afterwards. When a question is asked, its title is noted, an optional hook acts
// while the question is still open, and then the next answer is taken from the queue. Tests check
// the outcome in the options record, which the dialog changes directly, and in the recorded
// titles.
struct ScriptPrompts : Prompts {
    std::deque<PromptAnswer> answers;
    QStringList titles;
    std::function<void()> while_open;
    PromptAnswer AskYesNo(const std::string &title, const std::string &) override
    {
        titles << QString::fromStdString(title);
        // Called before an answer is taken, so a second question asked from the hook would use up
        // the answer meant for the first.
        if (while_open)
            while_open();
        // An unplanned question gets Cancel, so it changes no value, but its title is still
        // recorded and can be counted.
        if (answers.empty())
            return PromptAnswer::Cancel;
        PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const std::string &, const std::string &) override {}
};

// Owns the record that a dialog edits in place. Declare it before the dialog, so that it is
// destroyed after it.
struct Record {
    std::string ini = "unused.INI";
    OptionsRecord record;
    explicit Record(const char *program) { InitOptionsRecord(record, program, ini); }
};

// Buttons carry their numeric id as object name: 1 is OK, 2 is Cancel. The result is null if there
// is no such button.
QPushButton *button(COptionsDialog &d, int id)
{
    return d.findChild<QPushButton *>(QString::number(id));
}

void select(COptionsDialog &d, const QString &syntax)
{
    // The added tab makes the match exact: "-N" alone would stop at "-NOGNUCPP", which comes
    // earlier in the list.
    for (int i = 0; i < d.List()->count(); ++i)
        if (d.List()->item(i)->text().startsWith(syntax + "\t")) {
            d.List()->setCurrentRow(i);
            return;
        }
    QFAIL(qPrintable("no line " + syntax));
}

} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which it calls before and
// after every one of them.
class OptionsDialogTest : public QObject {
    Q_OBJECT
    ScriptPrompts prompts;
    // The prompts that were installed before the test, kept so that cleanup can put them back.
    Prompts *old = nullptr;

private slots:
    void init()
    {
        // Drops answers, titles and hook left by the previous test.
        prompts = ScriptPrompts();
        old = SetOptionPrompts(&prompts);
    }
    // Needed because the installed pointer refers to a member of this object.
    void cleanup() { SetOptionPrompts(old); }

    void captionAndLines()
    {
        Record zeb("ZEBWIN"), zok("ZOKWIN");
        COptionsDialog dz(zeb.record, "OPTIONS"), dk(zok.record, "OPTIONS");
        QCOMPARE(dz.windowTitle(), QString("ZEB Option Selection"));
        QCOMPARE(dk.windowTitle(), QString("ZOK Option Selection"));
        QVERIFY(dz.List()->objectName() == "5020");
        QStringList expected_zeb, expected_zok;
        for (const OptionEntry *e = option_table; e->syntax; ++e) {
            QString line = QString(e->syntax) + "\t" + e->description;
            if ((e->tool_mask & TOOL_ZEB) && e->in_dialog)
                expected_zeb << line;
            if ((e->tool_mask & TOOL_ZOK) && e->in_dialog)
                expected_zok << line;
        }
        QStringList shown_zeb, shown_zok;
        for (int i = 0; i < dz.List()->count(); ++i)
            shown_zeb << dz.List()->item(i)->text();
        for (int i = 0; i < dk.List()->count(); ++i)
            shown_zok << dk.List()->item(i)->text();
        QCOMPARE(shown_zeb, expected_zeb);
        QCOMPARE(shown_zok, expected_zok);
        QCOMPARE(shown_zeb.first(), QString("-Bsizes\tredefine values of basic type/pointer type sizes"));
        QCOMPARE(shown_zok.last(), QString("-??\tdisplay alphabetical sorted help information"));
        QVERIFY(shown_zeb.contains("-b\tgenerate C++ class hierarchy graph"));
        QVERIFY(!shown_zok.contains("-b\tgenerate C++ class hierarchy graph"));
        QVERIFY(shown_zok.contains("-CTAGS[x]\tgenerate CTAGS file"));
        QVERIFY(!shown_zeb.contains("-CTAGS[x]\tgenerate CTAGS file"));
    }

    // Drawn, every description starts at the same x, clear of the widest
    // syntax ("-NOCPPONCE", "-NOGNUCPP", "-CSSSRC=x" among them).
    void descriptionsStartAtOneColumn()
    {
        for (const char *program : {"ZEBWIN", "ZOKWIN"}) {
            Record r(program);
            COptionsDialog d(r.record, "OPTIONS");
            // Tall enough to bring many rows into the picture at once; rows that do not fit are
            // skipped below.
            d.resize(900, 2000);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QListWidget *list = d.List();
            // Taken from the viewport, because visualItemRect gives viewport coordinates.
            QImage image = list->viewport()->grab().toImage();
            QFontMetrics metrics(list->font());
            QList<int> starts;
            for (int i = 0; i < list->count(); ++i) {
                QRect row = list->visualItemRect(list->item(i));
                if (!image.rect().contains(row))
                    continue;
                // True if column x of this row has a dark pixel. This relies on dark text over a
                // light background.
                auto ink = [&](int x) {
                    for (int y = row.top(); y <= row.bottom(); ++y)
                        if (qGray(image.pixel(x, y)) < 128)
                            return true;
                    return false;
                };
                int left = 0;
                while (left < image.width() && !ink(left))
                    ++left;
                QString syntax = list->item(i)->text().section('\t', 0, 0);
                // The end of the syntax is computed from the font, since a gap between two letters
                // would look like the end if only pixels were searched.
                int syntax_end = left + metrics.horizontalAdvance(syntax);
                int start = syntax_end + 1;
                while (start < image.width() && !ink(start))
                    ++start;
                // At least one average character of space must separate the two texts, even for
                // the widest syntax.
                QVERIFY2(start - syntax_end >= metrics.averageCharWidth(), qPrintable(syntax + " touches"));
                starts << start;
            }
            // Guards against a pass on too few rows, as those outside the picture were left out.
            QVERIFY(starts.size() > 20);
            int low = *std::min_element(starts.begin(), starts.end());
            int high = *std::max_element(starts.begin(), starts.end());
            // Two pixels of play, because the first dark pixel of a letter depends on its shape
            // and not only on where the text starts.
            QVERIFY2(high - low <= 2, qPrintable(QString("descriptions from x %1 to %2").arg(low).arg(high)));
        }
    }

    void editByButtonAndDoubleClick()
    {
        Record zeb("ZEBWIN");
        COptionsDialog d(zeb.record, "OPTIONS");
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(button(d, COptionsDialog::IDC_EDIT), Qt::LeftButton);   // nothing selected
        QVERIFY(prompts.titles.isEmpty());
        QCOMPARE(zeb.record.options_changed, 0);

        select(d, "-C++");
        // The selected line leads back to the table entry itself, so pointers can be compared.
        QCOMPARE(d.GetSelectedOption(), FindOption(zeb.record, "-C++"));
        prompts.answers = {PromptAnswer::Yes};
        QTest::mouseClick(button(d, COptionsDialog::IDC_EDIT), Qt::LeftButton);
        // The question is the row's description with a capital first letter and a question mark.
        QCOMPARE(prompts.titles, QStringList{"Scan C++ source code?"});
        QCOMPARE(zeb.record.option_Cpp, 1);
        QCOMPARE(zeb.record.options_changed, 1);

        select(d, "-N");
        QListWidgetItem *item = d.List()->currentItem();
        QRect rect = d.List()->visualItemRect(item);
        prompts.answers = {PromptAnswer::Yes};
        // A double click as the system delivers it: press, release, double click.
        QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(d.List()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(zeb.record.option_N, 1);
        QCOMPARE(prompts.titles.last(), QString("Do not write output file?"));

        // Cancel keeps the value.
        prompts.answers = {PromptAnswer::Cancel};
        // "-N" is still the current line, so Edit applies to it without selecting again.
        QTest::mouseClick(button(d, COptionsDialog::IDC_EDIT), Qt::LeftButton);
        QCOMPARE(zeb.record.option_N, 1);
    }

    void clearAndClearAll()
    {
        Record zeb("ZEBWIN");
        zeb.record.option_N = 1;
        zeb.record.option_Cpp = 1;
        zeb.record.help_files = {"a;b"};
        zeb.record.manual_input = {"-x"};
        zeb.record.option_sourceview_color = 0;
        COptionsDialog d(zeb.record, "OPTIONS");
        d.show();
        select(d, "-N");
        QTest::mouseClick(button(d, COptionsDialog::IDC_CLEAR), Qt::LeftButton);
        QCOMPARE(zeb.record.option_N, 0);
        // Clear touches only the selected row; the other option keeps its 1 until Clear All.
        QCOMPARE(zeb.record.option_Cpp, 1);
        QCOMPARE(zeb.record.options_changed, 1);
        QTest::mouseClick(button(d, COptionsDialog::IDC_CLEAR_ALL), Qt::LeftButton);
        QCOMPARE(zeb.record.option_Cpp, 0);
        QVERIFY(zeb.record.help_files.empty());
        QVERIFY(zeb.record.manual_input.empty());
        QCOMPARE(zeb.record.option_sourceview_color, 1);
    }

    void buttonsIgnoredWhileBusy()
    {
        Record zeb("ZEBWIN");
        zeb.record.option_N = 1;
        COptionsDialog d(zeb.record, "OPTIONS");
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        select(d, "-C++");
        prompts.answers = {PromptAnswer::Yes};
        // The hook runs inside the outer Edit click, while its question is open. None of these
        // inputs may close the dialog, reset a field or ask again.
        prompts.while_open = [&] {
            QVERIFY(d.Busy());
            QTest::mouseClick(button(d, 1), Qt::LeftButton);   // OK
            QTest::mouseClick(button(d, 2), Qt::LeftButton);   // Cancel
            QTest::mouseClick(button(d, COptionsDialog::IDC_CLEAR_ALL), Qt::LeftButton);
            QTest::mouseClick(button(d, COptionsDialog::IDC_EDIT), Qt::LeftButton);
            // Escape normally rejects a QDialog, so it has to be held back like the two buttons.
            QTest::keyClick(&d, Qt::Key_Escape);
        };
        QTest::mouseClick(button(d, COptionsDialog::IDC_EDIT), Qt::LeftButton);
        // The hook refers to the local dialog, and the clicks that follow are meant to work
        // normally.
        prompts.while_open = nullptr;
        QVERIFY(d.isVisible());
        QCOMPARE(prompts.titles.size(), 1);
        QCOMPARE(zeb.record.option_N, 1);
        // The single scripted Yes reached the outer question, so the edit finished as usual.
        QCOMPARE(zeb.record.option_Cpp, 1);

        QTest::mouseClick(button(d, 1), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // OK has hidden the dialog, so it is shown again for Cancel.
        d.show();
        QTest::mouseClick(button(d, 2), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(zeb.record.option_Cpp, 1);   // Cancel undoes nothing
    }

    // The program's runner opens the row's own dialog from its template;
    // Cancel keeps the fields.
    void programRunnerOpensTheRowsDialog()
    {
        Record zeb("ZEBWIN");
        zeb.record.option_C = 1;
        QtOptionDialogs dialogs;
        DialogRunner *previous = SetOptionDialogRunner(&dialogs);
        QString seen;
        // Stands in for running the dialog: it notes the caption and returns Rejected at once, so
        // the test does not wait for a user.
        QtOptionDialogs::exec_hook = [&](QDialog &d) {
            seen = d.windowTitle();
            return int(QDialog::Rejected);
        };
        const OptionEntry *row = FindOption(zeb.record, "-C[s]");
        // Calls the handler directly, without the Options dialog around it.
        row->handler(zeb.record, row, nullptr, OPTION_EDIT, nullptr);
        // The hook is static and refers to a local string, so it must not stay set after this
        // test.
        QtOptionDialogs::exec_hook = nullptr;
        // The runner is a local object too, so the previous one goes back before it is destroyed.
        SetOptionDialogRunner(previous);
        QCOMPARE(seen, QString("File Contents Table (option -C[s])"));
        QCOMPARE(zeb.record.option_C, 1);
    }

    void warningLevelLoweredForOtherKinds()
    {
        Record zav("ZAVWIN"), zok("ZOKWIN");
        // Set before the dialogs are built, because building one is what adjusts the level: ZAVWIN
        // drops from 6 to 4, ZOKWIN may keep 6.
        zav.record.option_W = 6;
        zok.record.option_W = 6;
        COptionsDialog a(zav.record, "OPTIONS"), b(zok.record, "OPTIONS");
        QCOMPARE(zav.record.option_W, 4);
        QCOMPARE(zok.record.option_W, 6);
        QCOMPARE(a.windowTitle(), QString("ZEB Option Selection"));
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "test_options_dialog_qt.moc"
