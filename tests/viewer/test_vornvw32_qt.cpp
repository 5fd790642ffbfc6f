// The viewer's window offscreen, with the real libraries: the database is
// chosen with a click in the file list, the tool with an option button, and
// the lists fill from the buttons; a double click shows a location and the
// contents of a file; a library that cannot be bound ends the program with
// its message.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "viewer/form1.h"

namespace {

std::vector<std::string> Entries(QListWidget *list)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->item(i)->text().toStdString());
    return entries;
}

QListWidgetItem *Find(QListWidget *list, const QString &text)
{
    auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void Click(QListWidget *list, QListWidgetItem *item, bool twice = false)
{
    list->scrollToItem(item);
    QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

struct ViewerWindow : ::testing::Test {
    ScratchDir scratch{"vornvw32", "ftree_reports/c"};
    std::string dir = scratch.path().string();
    std::vector<std::string> boxes;

    void SetUp() override
    {
        for (auto [generator, words] :
             {std::pair<const char *, std::vector<std::string>>{"zok", {"-G", "-N", "main.c", "util.c"}},
              {"zeb", {"-G", "-N", "main.c", "util.c"}}}) {
            std::vector<std::string> argv = {built_program(generator)};
            argv.insert(argv.end(), words.begin(), words.end());
            ProgramRun run = run_program(argv, {"ZEB", "ZOK"});
            ASSERT_EQ(run.status, 0) << run.out << run.err;
        }
        nav_host_pump = [] { QCoreApplication::processEvents(); };
    }
    void TearDown() override { nav_host_pump = nullptr; }

    std::unique_ptr<Form1> Open()
    {
        auto form = std::make_unique<Form1>(dir, TEST_BIN_DIR);
        form->show_box = [this](const std::string &text, const std::string &) { boxes.push_back(text); };
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
};

TEST_F(ViewerWindow, FormAndControls)
{
    auto form = Open();
    EXPECT_EQ(form->size(), QSize(567, 428));
    EXPECT_EQ(form->Command1->text(), "E&xit");
    EXPECT_EQ(form->Command7->text(), "Sto&p Action");
    EXPECT_EQ(form->Command8->text(), "Get Ca&lling Items");
    EXPECT_EQ(form->Label5->text(), "Items");
    EXPECT_EQ(form->Label6->text(), "Files");
    EXPECT_EQ(form->Label10->text(), "Double click on file to show file contents");
    // The option buttons from left to right: ZOK, ZEB, ZAV, ZIR, ZAP, ZUM.
    std::vector<std::pair<int, std::string>> order;
    for (QRadioButton *b : form->Option)
        order.push_back({b->x(), b->text().toStdString()});
    std::sort(order.begin(), order.end());
    std::string captions;
    for (auto &o : order)
        captions += o.second + " ";
    EXPECT_EQ(captions, "ZOK ZEB ZAV ZIR ZAP ZUM ");
    EXPECT_TRUE(form->Option[0]->isChecked());
    EXPECT_EQ(form->findChild<QListWidget *>("File1"), form->File1);
    // The file list shows the tables of both databases.
    EXPECT_TRUE(Find(form->File1, "KALFN.DBF"));
    EXPECT_TRUE(Find(form->File1, "KALSS.DBF"));
    EXPECT_FALSE(Find(form->File1, "main.c"));
}

TEST_F(ViewerWindow, ListsOfAFunctionDatabase)
{
    auto form = Open();
    Click(form->File1, Find(form->File1, "KALFN.DBF"));
    EXPECT_EQ(form->Label1->text().toStdString(), dir + "/KALFN.DBF");
    QTest::mouseClick(form->Command3, Qt::LeftButton);
    EXPECT_EQ(Entries(form->List2), (std::vector<std::string>{dir + "/main.c", dir + "/util.c"}));
    EXPECT_EQ(form->Label6->text(), "2 files");
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    EXPECT_EQ(form->List1->count(), 18);
    EXPECT_EQ(form->Label5->text(), "18 items");
    QTest::mouseClick(form->Command5, Qt::LeftButton);
    EXPECT_EQ(form->Label5->text(), "11 defined items");
    QTest::keyClicks(form->Text1, "report");
    QTest::mouseClick(form->Command6, Qt::LeftButton);
    EXPECT_EQ(Entries(form->List1), (std::vector<std::string>{"helper", "show", "add", "helper"}));
    EXPECT_EQ(form->Label5->text(), "4 called items");
    form->Text1->clear();
    QTest::keyClicks(form->Text1, "add");
    QTest::mouseClick(form->Command8, Qt::LeftButton);
    EXPECT_EQ(Entries(form->List1), (std::vector<std::string>{"busy", "main", "report"}));
    EXPECT_EQ(form->Label5->text(), "3 calling items");
    // A double click on a name: its location, and the name as the item.
    Click(form->List1, Find(form->List1, "main"), true);
    EXPECT_EQ(form->Text1->text(), "main");
    EXPECT_EQ(form->Label7->text().toStdString(), dir + "/main.c 26");
    form->Text1->setText("SHOW");
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    EXPECT_EQ(form->Label7->text().toStdString(), dir + "/util.c 10");
    // A double click on a file: the names defined in it.
    Click(form->List2, Find(form->List2, QString::fromStdString(dir + "/util.c")), true);
    EXPECT_EQ(Entries(form->List1),
              (std::vector<std::string>{"add", "busy", "empty", "helper", "report", "show", "unused"}));
    EXPECT_EQ(form->Label5->text().toStdString(), " 7 defined items in " + dir + "/util.c");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ViewerWindow, ToolChoiceAndDirectoryList)
{
    auto form = Open();
    // A table of the structure database is no function database.
    Click(form->File1, Find(form->File1, "KALSS.DBF"));
    QTest::mouseClick(form->Command5, Qt::LeftButton);
    EXPECT_EQ(form->Label5->text(), "0 defined items");
    QTest::mouseClick(form->Option[NAV_TOOL_ZEB], Qt::LeftButton);
    EXPECT_EQ(form->model.ChosenTool(), NAV_TOOL_ZEB);
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    EXPECT_EQ(Entries(form->List1),
              (std::vector<std::string>{"not_a_function", "NOWHERE", "QUIET", "SHOUT", "show", "unused"}));
    QTest::mouseClick(form->Option[NAV_TOOL_ZOK], Qt::LeftButton);
    Click(form->File1, Find(form->File1, "KALFN.DBF"));
    QTest::mouseClick(form->Command5, Qt::LeftButton);
    EXPECT_EQ(form->Label5->text(), "11 defined items");
    // Into the parent folder with a double click in the directory list.
    std::string parent = scratch.path().parent_path().string();
    QListWidgetItem *up = nullptr;
    for (int i = 0; i < form->Dir1->count(); ++i)
        if (form->Dir1->item(i)->data(Qt::UserRole).toString().toStdString() == parent)
            up = form->Dir1->item(i);
    ASSERT_TRUE(up);
    Click(form->Dir1, up, true);
    EXPECT_EQ(form->model.File1, parent);
    EXPECT_FALSE(Find(form->File1, "KALSS.DBF"));
    EXPECT_TRUE(boxes.empty());
}

// A list that grows inside a fill handler shows its entries whenever it is
// painted, before the fill gives control back to the event loop: each new
// entry used to throw away the list's layout, so a window system painting
// it meanwhile got an empty list.
TEST_F(ViewerWindow, EntriesArePaintedWhileAListFills)
{
    auto form = Open();
    Click(form->File1, Find(form->File1, "KALFN.DBF"));
    QTest::mouseClick(form->Command3, Qt::LeftButton);
    auto ink = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    };
    struct Seen {
        int entries;
        int dark;
    };
    std::vector<Seen> seen;
    auto shown = form->model.changed;
    form->model.changed = [&] {
        shown();
        if (form->model.Busy == -1 && form->List1->count() > 0)
            seen.push_back({form->List1->count(), ink(form->List1->viewport()->grab().toImage())});
    };
    Click(form->List2, Find(form->List2, QString::fromStdString(dir + "/util.c")), true);
    ASSERT_EQ(form->List1->count(), 7);
    ASSERT_FALSE(seen.empty());
    for (const Seen &s : seen)
        EXPECT_GT(s.dark, 20 * s.entries) << "with " << s.entries << " entries";
}

// The four tools whose libraries are not delivered: the message names the
// library, and the program ends with status 1.
TEST_F(ViewerWindow, LibraryThatIsMissing)
{
    auto form = Open();
    Click(form->File1, Find(form->File1, "KALFN.DBF"));
    QTest::mouseClick(form->Option[NAV_TOOL_ZAV], Qt::LeftButton);
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Cannot load the library libzavn32.so of ZAV: ", 0), 0u) << boxes[0];
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->exit_status, 1);
}

// Names from the database are shown as plain text: a source named
// "<b>bold.c" is not set in bold.
TEST_F(ViewerWindow, LabelsShowPlainText)
{
    write_file(scratch.path() / "<b>bold.c", "int bold(void) { return 1; }\n");
    ProgramRun run = run_program({built_program("zok"), "-G", "-N", "main.c", "<b>bold.c"}, {"ZOK"});
    ASSERT_EQ(run.status, 0) << run.out;
    auto form = Open();
    Click(form->File1, Find(form->File1, "KALFN.DBF"));
    form->Text1->setText("bold");
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    EXPECT_EQ(form->Label7->text().toStdString(), dir + "/<b>bold.c 1");
    for (QLabel *label : form->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// Every fixed text of the form is shown whole in the fonts of this system,
// and no other control covers it.
TEST_F(ViewerWindow, EveryTextIsWhole)
{
    auto form = Open();
    for (QLabel *l : {form->Label2, form->Label3, form->Label4, form->Label8, form->Label9, form->Label10,
                      form->Label11}) {
        QRect room = l->contentsRect();
        QRect needed = QFontMetrics(l->font()).boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, l->text());
        EXPECT_LE(needed.width(), room.width()) << l->text().toStdString();
        EXPECT_LE(needed.height(), room.height()) << l->text().toStdString();
        // A caption on one line does not wrap.
        if (l != form->Label9 && l != form->Label10 && l != form->Label11) {
            EXPECT_EQ(needed.height(), QFontMetrics(l->font()).height()) << l->text().toStdString();
        }
        QRect text = needed.translated(l->geometry().topLeft());
        for (QWidget *w : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(w == l || !w->geometry().intersects(text))
                << w->objectName().toStdString() << " covers " << l->text().toStdString();
    }
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
        EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
        EXPECT_TRUE(form->rect().contains(b->geometry())) << b->text().toStdString();
    }
}

TEST_F(ViewerWindow, ExitButton)
{
    auto form = Open();
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->exit_status, 0);
}

}  // namespace

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
