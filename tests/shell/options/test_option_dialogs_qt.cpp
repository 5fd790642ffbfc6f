// The option dialogs offscreen: built from their templates, opened by the
// real handlers through the window runner, clicked through a hook; their
// file and folder buttons with scripted pickers; the list-file dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <fstream>
#include <functional>

#include "platform/directory.h"
#include "shell/qt/file_dialog_ext.h"
#include "shell/qt/option_dialogs.h"
#include "shell/qt/options_dialog.h"

namespace {

// Keeps the errors in the order they arrive, as pairs of text and caption, so a test can count
// them and compare the caption. A question is answered with Cancel, the answer that leaves a flag
// as it was.
struct RecordErrors : Prompts {
    std::vector<std::pair<std::string, std::string>> errors;
    PromptAnswer AskYesNo(const std::string &, const std::string &) override { return PromptAnswer::Cancel; }
    void ShowError(const std::string &text, const std::string &caption) override
    {
        errors.emplace_back(text, caption);
    }
};

// Looks a control up by its object name, which is the template id in decimal: 5070 is found as
// "5070". The widget must also be of class W, so a right id with a wrong class gives null as well,
// and the warning names the id before the caller gets that null.
template <class W> W *at(QDialog &d, int id)
{
    W *w = d.findChild<W *>(QString::number(id));
    if (!w)
        qWarning("no control %d", id);
    return w;
}

// click() runs directly connected slots before it returns, so the next line of a step already sees
// what the button did. Qt ignores the call on a disabled button.
void click(QDialog &d, int id)
{
    at<QPushButton>(d, id)->click();
}

// The stream is a temporary and closes at the end of its statement, so the file is complete on
// disk before the caller goes on. Its folder must exist already, as a stream creates no folders.
void touch(const QString &path)
{
    std::ofstream(path.toStdString()) << "x\n";
}

// One options record set up for the named program, edited through its own option rows. The program
// decides which rows FindOption() can return, so a test picks it to suit the option it needs.
struct Rec {
    std::string ini = "unused.INI";
    OptionsRecord r;
    explicit Rec(const char *program = "ZEBWIN") { InitOptionsRecord(r, program, ini); }
    void Edit(const char *syntax)
    {
        // QVERIFY2 returns from Edit() alone: an unknown syntax is recorded as a failure and the
        // handler is not called, but the calling test runs on.
        const OptionEntry *e = FindOption(r, syntax);
        QVERIFY2(e, syntax);
        // The handler finds the dialog runner that init() installed, so the script set before this
        // call plays the user, and the record holds the result when Edit() returns.
        e->handler(r, e, nullptr, OPTION_EDIT, nullptr);
    }
    std::vector<std::string> Words() { return OptionWords(r); }
};

using Words = std::vector<std::string>;

// Checks inside a dialog step (which returns the dialog's result); the test
// looks at the count after the step.
int step_failures = 0;
// Gives the state to print beside a failed step check, and runs only then. A test that wants it
// assigns a lambda over its own locals, and init() empties it before the next test.
std::function<std::string()> debug_text;
// QVERIFY and QCOMPARE end in a bare return, which does not compile in a lambda that returns an
// int. This one counts the failure and lets the step go on to its result; cleanup() turns the
// count into a failed test.
#define STEP_CHECK(cond) \
    do { \
        if (!(cond)) { \
            qWarning("step check failed at line %d: %s", __LINE__, #cond); \
            if (debug_text) \
                qWarning("  %s", debug_text().c_str()); \
            ++step_failures; \
        } \
    } while (0)

} // namespace

// Qt Test runs each private slot but init() and cleanup() as a test, with those two around it. A
// test sets a step with Script() and calls Rec::Edit(); the handler asks the runner for a dialog,
// and the hook plays the step on the real widgets in place of a user.
class OptionDialogsTest : public QObject {
    Q_OBJECT
    QtOptionDialogs runner;
    // Shared by all tests of the object, so init() must clear the errors or one test would count
    // those of another.
    RecordErrors prompts;
    // What was installed before init(). cleanup() puts both pointers back, so the option code does
    // not keep pointing into this object.
    DialogRunner *old_runner = nullptr;
    Prompts *old_prompts = nullptr;
    QTemporaryDir tmp;
    std::vector<QString> opened;   // template names the hook saw

    // Plays the next dialog: the step changes controls and answers.
    void Script(std::function<int(QDialog &)> step)
    {
        // The step is captured by value, as the lambda passed in is often a temporary. The hook
        // stays in place until the next Script() or cleanup(), so several dialogs opened in a row
        // would all play the same step.
        QtOptionDialogs::exec_hook = [this, step](QDialog &d) {
            opened.push_back(d.objectName() + "/" + d.windowTitle());
            return step(d);
        };
    }

private slots:
    // Runs before every test. The setters hand back the previous runner and prompts, which are
    // kept for cleanup().
    void init()
    {
        step_failures = 0;
        debug_text = nullptr;
        old_runner = SetOptionDialogRunner(&runner);
        old_prompts = SetOptionPrompts(&prompts);
        prompts.errors.clear();
        opened.clear();
    }
    void cleanup()
    {
        // Step checks only count, so this comparison is what makes the test that has just run
        // fail.
        QCOMPARE(step_failures, 0);
        SetOptionDialogRunner(old_runner);
        SetOptionPrompts(old_prompts);
        QtOptionDialogs::exec_hook = nullptr;
    }

    // Every template builds; its caption, ids and texts are those of the
    // table below (a sample of every kind of control).
    void templatesAsData()
    {
        // A template added or removed changes this number, so the count has to be changed along
        // with the table.
        STEP_CHECK((DialogTemplates().size()) == (size_t(49)));
        for (const DialogTemplate &t : DialogTemplates()) {
            // One dialog class serves for all templates here: the caption, object name and
            // controls are expected to follow from template_name alone.
            DialogRequest req;
            req.dialog_class = "CBox1Dialog";
            req.template_name = t.name;
            std::unique_ptr<COptionTemplateDialog> d(MakeOptionDialog(req, nullptr));
            STEP_CHECK(d);
            STEP_CHECK((d->windowTitle()) == (QString(t.caption)));
            STEP_CHECK((d->objectName()) == (QString(t.name)));
            // A control with id -1 is not looked up; any other id in the template must lead to a
            // widget in the built dialog.
            for (const TemplateControl &c : t.controls)
                if (c.id != -1)
                    QVERIFY2(d->Control(c.id), t.name);
            STEP_CHECK(d->Control(1) && d->Control(2));
        }
        // A null text means that the control has none. Both sides turn null into an empty string
        // before they are compared, so null and "" count as equal.
        struct Row { const char *templ, *caption; int id; const char *text; };
        const Row rows[] = {
            {"OPTION_CS", "File Contents Table (option -C[s])", 5071, "Sort list by line numbers"},
            {"OPTION_L", "Output Redirection (option -LL+)", 5192, "write to screen and log file"},
            {"OPTION__G", "Database Reading (option -g[name])", 5042, "File Select Box ..."},
            {"OPTION_CSSSRC", "Cascaded style sheet (CSS) file (option -CSSSRC=x)", 5512, "File Select Box ..."},
            {"OPTION_I", "Scan Include Files (option -I[path])", 5092, "Directory Box ..."},
            {"OPTION_Q", "Specify Filesearch Items (option -Qname)", 5371, "File Dialog ..."},
            {"OPTION__MANUAL", "Manual Input", 101, "Manual Command Line Input (only one item per line!)"},
            {"OPTION_HELPFILE", "Descition for Help Files", 5480, nullptr},
            {"OPTION_EXTERNALSOURCEVIEW", "Source View", 5462, "Use Courier Font (default: IBM Terminal Font)"},
            {"OPTION_B", "Type Sizes (option -B)", 5050, "Specify Type Sizes"},
            {"OPTION__LIMITS", "Metrics Limits", 5422, "Comment portion [%] per file (-lcpfile#) >="},
            {"OPTION_E_BUILTIN", "Specifiy Builtin Functions (option -Ename)", 5110, nullptr},
        };
        for (const Row &row : rows) {
            const DialogTemplate *t = FindDialogTemplate(row.templ);
            QVERIFY2(t, row.templ);
            STEP_CHECK((QString(t->caption)) == (QString(row.caption)));
            // Without this flag a row whose id is missing from the template would pass, because
            // the loop would have nothing to compare.
            bool found = false;
            for (const TemplateControl &c : t->controls)
                if (c.id == row.id) {
                    found = true;
                    STEP_CHECK((QString(c.text ? c.text : "")) == (QString(row.text ? row.text : "")));
                }
            QVERIFY2(found, row.templ);
        }
        // Names are matched with their case: "OPTION_CS" is in the table, the same name in small
        // letters must give null.
        STEP_CHECK(!FindDialogTemplate("option_cs"));
    }

    // Each class opens from the fields, OK writes through the handler,
    // Cancel keeps every field.
    void openOkCancel()
    {
        // The same record goes through all the steps, so each expected list also holds the results
        // of the steps before it. The HTML path is set without its flag and therefore shows in
        // none of the lists.
        Rec o;
        o.r.option_C = 1;
        o.r.option_HTML_path = "old";
        o.r.list_D = {"A", "B"};
        o.r.option_T_type = "BC31";
        struct Step {
            const char *syntax, *dialog_class;
            std::function<void(QDialog &)> check_and_change;
            Words want;
        };
        const Step steps[] = {
            {"-C[s]", "CSelect2Dialog", [](QDialog &d) {
                 // The dialog opens with the stored flags, the main one on and the modifier off.
                 // Ticking 5071 then turns -C into -Cs.
                 STEP_CHECK(at<QCheckBox>(d, 5070)->isChecked());
                 STEP_CHECK(!at<QCheckBox>(d, 5071)->isChecked());
                 at<QCheckBox>(d, 5071)->setChecked(true);
             }, {"-Cs", "-DA", "-DB", "-TBC31"}},
            {"-D[..]", "CBox1Dialog", [](QDialog &d) {
                 STEP_CHECK((at<QPlainTextEdit>(d, 5120)->toPlainText()) == (QString("A\nB\n")));
                 // Lines are trimmed and inner blanks shrink to one, so the first becomes "X Y".
                 // The blank line and the second A are dropped, which leaves -DX Y and -DA in
                 // place of A and B.
                 at<QPlainTextEdit>(d, 5120)->setPlainText("  X   Y  \nA\n\nA\n");
             }, {"-Cs", "-DX Y", "-DA", "-TBC31"}},
            {"-Ttype,m", "CComboText2Dialog", [](QDialog &d) {
                 STEP_CHECK((at<QComboBox>(d, 5210)->currentText()) == (QString("BC31")));
                 // An empty model is shown as "[not defined]". Choosing LARGE puts it after the
                 // type, so -TBC31 becomes -TBC31,LARGE.
                 STEP_CHECK((at<QComboBox>(d, 5211)->currentText()) == (QString("[not defined]")));
                 at<QComboBox>(d, 5211)->setCurrentText("LARGE");
             }, {"-Cs", "-DX Y", "-DA", "-TBC31,LARGE"}},
            {"-dn", "CNumberInputSelectDialog", [](QDialog &d) {
                 STEP_CHECK(!at<QCheckBox>(d, 5230)->isChecked());
                 STEP_CHECK((at<QLineEdit>(d, 5231)->text()) == (QString("0")));
                 // The number counts only with its box ticked, so the step sets both to get -d4.
                 at<QCheckBox>(d, 5230)->setChecked(true);
                 at<QLineEdit>(d, 5231)->setText("4");
             }, {"-Cs", "-DX Y", "-DA", "-TBC31,LARGE", "-d4"}},
        };
        debug_text = [&] {
            std::string all;
            for (const std::string &w : o.Words())
                all += "<" + w + ">";
            return all + " CSS " + o.r.option_CSSLST;
        };
        for (const Step &s : steps) {
            // Capturing the loop variable by reference is fine here, since Edit() plays the dialog
            // to its end before the loop moves on.
            Script([&](QDialog &d) {
                // The handlers ask for different dialog classes, yet the runner answers each with
                // this one widget class, filled from a template.
                STEP_CHECK((QString(d.metaObject()->className())) == (QString("COptionTemplateDialog")));
                s.check_and_change(d);
                return int(QDialog::Accepted);
            });
            o.Edit(s.syntax);
            STEP_CHECK((o.Words()) == (s.want));
        }
        // Cancel after changes keeps everything.
        Words before = o.Words();
        for (const char *syntax : {"-C[s]", "-D[..]", "-Ttype,m", "-dn", "-HTML[x]", "-Bsizes", "-llpfile#",
                                   "-Wlevel", "-L[L+]", "-P[name]", "-I[path]", "-Q[..]", "-e[char]"}) {
            // A syntax that the program has no row for is passed over here, because Edit() would
            // report it as a failure.
            const OptionEntry *e = FindOption(o.r, syntax);
            if (!e)
                continue;
            // Changes every check box, line edit and text box and then rejects. A handler that
            // wrote to the record before OK would show up in the comparison after the loop.
            Script([](QDialog &d) {
                for (QCheckBox *b : d.findChildren<QCheckBox *>())
                    b->setChecked(!b->isChecked());
                for (QLineEdit *e : d.findChildren<QLineEdit *>())
                    e->setText("9");
                for (QPlainTextEdit *e : d.findChildren<QPlainTextEdit *>())
                    e->setPlainText("Z\n");
                return int(QDialog::Rejected);
            });
            o.Edit(syntax);
        }
        STEP_CHECK((o.Words()) == (before));
        // The path adds no word while its flag is off, so comparing the words would not notice a
        // change to it.
        STEP_CHECK((o.r.option_HTML_path) == (std::string("old")));
        // Makes sure the loop did not pass over too many rows: four dialogs came from the steps
        // above, so at least seven of the thirteen syntaxes must have opened one.
        STEP_CHECK(opened.size() > 10);
    }

    // The type sizes and limits dialogs on real widgets: a limit the kind
    // does not offer is disabled with its label.
    void sizesAndLimits()
    {
        Rec o("ZEBWIN");
        // The ten sizes fill fields 5051 to 5060 in order, so 5058 shows 10 and the two after the
        // star go to 5059 and 5060. Field 5051 holds 0, and an emptied field is written as 0, so
        // clearing it gives the same text back.
        o.r.option_B_name = "0,1,2,4,4,4,8,10*4,4";
        Script([](QDialog &d) {
            STEP_CHECK((at<QLineEdit>(d, 5058)->text()) == (QString("10")));
            at<QLineEdit>(d, 5051)->clear();
            return int(QDialog::Accepted);
        });
        o.Edit("-Bsizes");
        STEP_CHECK((o.r.option_B_name) == (std::string("0,1,2,4,4,4,8,10*4,4")));
        Script([](QDialog &d) {
            // In these pairs the label's id is the field's id plus 10: 5411 goes with 5421, 5414
            // with 5424. Both of a pair must be in the same state.
            STEP_CHECK(!at<QLineEdit>(d, 5411)->isEnabled());
            STEP_CHECK(!at<QLabel>(d, 5421)->isEnabled());
            STEP_CHECK(at<QLineEdit>(d, 5414)->isEnabled());
            STEP_CHECK(at<QLabel>(d, 5424)->isEnabled());
            at<QLineEdit>(d, 5412)->setText("250");
            return int(QDialog::Accepted);
        });
        o.Edit("-llpfile#");
        // This limit is a percentage, so the 250 typed into 5412 is cut down to 100.
        STEP_CHECK((o.r.option__lcpfile) == (std::string("100")));
    }

    // The buttons of the dialogs with scripted pickers.
    void fileAndFolderButtons()
    {
        STEP_CHECK(tmp.isValid());
        // The folder name has a blank on purpose: plain paths must keep it, and the style sheet's
        // URL must encode it.
        QDir(tmp.path()).mkpath("db dir");
        QString table = tmp.path() + "/db dir/KALFN.DBF", bsc = tmp.path() + "/db dir/proj.bsc";
        QString css = tmp.path() + "/db dir/my style.css";
        touch(table);
        touch(bsc);
        touch(css);
        // The answer of both scripted pickers. They hold it by reference, so setting it before
        // Edit() decides what the next click on a file or folder button gets.
        QString next;
        std::vector<QString> titles;
        pickers::choose_file = [&](QWidget *, const FilePick &p) {
            titles.push_back(p.title);
            return next;
        };
        pickers::choose_folder = [&](QWidget *, const QString &title) {
            titles.push_back(title);
            return next;
        };
        Rec o("ZOKWIN");
        debug_text = [&] { return o.r.option_CSSLST; };
        const std::string dir = (tmp.path() + "/db dir/").toStdString();
        struct Pick { QString file; std::string want; };
        // A picked .DBF table is shortened to the name of its database, so KALFN.DBF gives KAL
        // behind the folder. A .bsc file is kept whole.
        for (const Pick &p : {Pick{table, dir + "KAL"}, Pick{bsc, dir + "proj.bsc"}}) {
            next = p.file;
            Script([](QDialog &d) {
                at<QCheckBox>(d, 5040)->setChecked(true);
                click(d, 5042);
                return int(QDialog::Accepted);
            });
            o.Edit("-g[name]");
            STEP_CHECK((o.r.option__g_name) == (p.want));
        }
        next = css;
        Script([](QDialog &d) {
            click(d, 5512);
            return int(QDialog::Accepted);
        });
        o.Edit("-CSSLST=x");
        // The picked file is stored as a file URL, with each blank as %20. The line after it
        // decodes the URL again and must arrive at the very file that was picked.
        QCOMPARE(o.r.option_CSSLST, ("file://" + tmp.path() + "/db%20dir/my%20style.css").toStdString());
        STEP_CHECK(QUrl(QString::fromStdString(o.r.option_CSSLST)).toLocalFile() == css);

        next = tmp.path() + "/db dir";
        Script([](QDialog &d) {
            click(d, 5092);
            click(d, 5092);   // the same folder twice: once
            return int(QDialog::Accepted);
        });
        o.Edit("-I[path]");
        STEP_CHECK((o.r.list_I) == (OptionList{(tmp.path() + "/db dir").toStdString()}));
        next = table;
        Script([](QDialog &d) {
            click(d, 5371);
            return int(QDialog::Accepted);
        });
        o.Edit("-Q[..]");
        // The picker's answer goes into the list as a whole path, with no change to it.
        STEP_CHECK((o.r.list_Q) == (OptionList{table.toStdString()}));
        // A cancelled picker changes nothing.
        next.clear();
        Script([](QDialog &d) {
            click(d, 5371);
            return int(QDialog::Accepted);
        });
        o.Edit("-Q[..]");
        // The list still holds the table from the edit before; an empty answer from the picker
        // must not become an entry.
        STEP_CHECK((o.r.list_Q.size()) == (size_t(1)));
        // Each click asks a picker, including the second one for the same folder and the cancelled
        // one: two for the database, one for the style sheet, two for the folder and two for the
        // file search.
        QCOMPARE(titles, (std::vector<QString>{"File Selection", "File Selection", "File Selection",
                                               "Include Path", "Include Path", "Filesearch Selection",
                                               "Filesearch Selection"}));
    }

    // The list-file dialog: adds from the name field and the file box,
    // refuses a missing name, keeps one of each path (byte for byte), takes
    // drops, removes; Cancel keeps the list but sets files_changed; the
    // process's current directory never changes.
    void fileDialogExt()
    {
        QTemporaryDir d;
        QDir(d.path()).mkpath("sub");
        // "a.c" and "A.C" have to be two files, so this test needs a file system that tells upper
        // and lower case apart.
        for (const char *n : {"a.c", "A.C", "b.cpp", "n.h", "sub/s.c"})
            touch(d.path() + "/" + n);
        const std::string cwd = CurrentDirectory();
        std::string ini = "x.ini";
        OptionsRecord options;
        InitOptionsRecord(options, "ZEBWIN", ini);
        // No file is created for this entry. The dialog must keep it all the same, since it only
        // checks names that are being added.
        OptionList list{"/old/file.c"};
        {
            CFileDialogExt dlg(list, options, "*.c;*.cpp;*.cc;*.cxx",
                               "C Files (.c)|*.c|All Files (*.*)|*.*||", "File Selection", nullptr);
            STEP_CHECK((dlg.objectName()) == (QString("FILEOPEN")));
            STEP_CHECK((dlg.Selected()->count()) == (1));
            STEP_CHECK(at<QPushButton>(dlg, 5002)->isEnabled());
            dlg.ShowDirectory(d.path().toStdString());
            QStringList shown;
            for (int i = 0; i < dlg.Files()->count(); ++i)
                shown << dlg.Files()->item(i)->text();
            // Sorting makes the comparison independent of the order in the list box. Capitals sort
            // first, so A.C comes before a.c; n.h matches none of the patterns.
            shown.sort();
            QCOMPARE(shown, (QStringList{"A.C", "a.c", "b.cpp"}));   // "*.c" ignores case
            dlg.FileName()->setText("a.c");
            click(dlg, 5000);
            dlg.FileName()->setText("a.c");
            click(dlg, 5000);   // the same path: not again
            dlg.FileName()->setText("missing.c");
            click(dlg, 5000);
            STEP_CHECK((prompts.errors.size()) == (size_t(1)));
            STEP_CHECK((prompts.errors[0].second) == (std::string("Error: File not found")));
            // A pattern is not taken as the name of a missing file: it gets an error of its own
            // and adds nothing.
            dlg.FileName()->setText("*.c");
            click(dlg, 5000);
            STEP_CHECK((prompts.errors.back().second) == (std::string("Error: No file selected")));
            // The label counts the old entry and a.c. The repeated name, the missing one and the
            // pattern added nothing.
            STEP_CHECK((at<QLabel>(dlg, 5005)->text()) == (QString("2")));
            // A drop of two files, one of them a directory.
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(d.path() + "/n.h"), QUrl::fromLocalFile(d.path() + "/sub")});
            // The events are sent straight to the dialog, as there is no real drag. The enter
            // event must be accepted, because Qt delivers a drop only to a widget that took the
            // enter.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &drop);
            debug_text = [&] {
                std::string all;
                for (int i = 0; i < dlg.Selected()->count(); ++i)
                    all += "<" + dlg.Selected()->item(i)->text().toStdString() + ">";
                return all;
            };
            click(dlg, 5001);   // A.C, a.c (held) and b.cpp
            // The old entry, a.c, the dropped n.h, A.C and b.cpp make five. The dropped folder
            // adds neither itself nor the s.c inside it.
            STEP_CHECK((dlg.Selected()->count()) == (5));
            STEP_CHECK((at<QLabel>(dlg, 5005)->text()) == (QString("5")));
            STEP_CHECK((dlg.Selected()->item(0)->text()) == (QString("/old/file.c")));
            STEP_CHECK((CurrentDirectory()) == (cwd));
            // Checked while the dialog is still open: the flag is set by the changes themselves
            // and does not wait for OK.
            STEP_CHECK((options.files_changed) == (1));
            dlg.reject();
        }
        STEP_CHECK((list) == (OptionList{"/old/file.c"}));
        // Cleared so that the check after the second dialog shows a flag set by that dialog and
        // not the one left from the first.
        options.files_changed = 0;
        {
            CFileDialogExt dlg(list, options, "*.*", "All Files (*.*)|*.*||", "", nullptr);
            dlg.ShowDirectory(d.path().toStdString());
            auto *dirs = at<QListWidget>(dlg, 1121);
            QList<QListWidgetItem *> sub = dirs->findItems("sub", Qt::MatchExactly);
            STEP_CHECK((sub.size()) == (1));
            // Emits the signal that a real double click would cause. The shown folder and its
            // label must both move to sub, while the process stays where it was.
            emit dirs->itemDoubleClicked(sub[0]);
            STEP_CHECK((dlg.ShownDirectory()) == ((d.path() + "/sub").toStdString()));
            STEP_CHECK((at<QLabel>(dlg, 1088)->text()) == (d.path() + "/sub"));
            STEP_CHECK((CurrentDirectory()) == (cwd));
            dlg.Files()->item(0)->setSelected(true);
            dlg.FileName()->setText("s.c");
            click(dlg, 5000);
            // Only the selected row is removed by 5002. The newly added s.c stays and is all that
            // accept() writes back to the list.
            dlg.Selected()->item(0)->setSelected(true);   // "/old/file.c"
            click(dlg, 5002);
            dlg.accept();
        }
        STEP_CHECK((list) == (OptionList{(d.path() + "/sub/s.c").toStdString()}));
        STEP_CHECK((options.files_changed) == (1));
        {
            CFileDialogExt dlg(list, options, "", "All Files (*.*)|*.*||", "", nullptr);
            // 5003 empties the whole selection, and with nothing left to remove the button 5002
            // must become disabled.
            click(dlg, 5003);
            STEP_CHECK(!at<QPushButton>(dlg, 5002)->isEnabled());
            dlg.accept();
        }
        STEP_CHECK(list.empty());
        STEP_CHECK((CurrentDirectory()) == (cwd));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(OptionDialogsTest)
#include "test_option_dialogs_qt.moc"
