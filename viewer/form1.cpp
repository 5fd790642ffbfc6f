// The viewer's window (see form1.h).
#include "viewer/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

QString qt(const std::string &text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string local(const QString &text)
{
    QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Twips to pixels.
int px(int twips)
{
    return (twips + 7) / 15;
}

template <class W>
W *place(W *widget, int left, int top, int width, int height, bool bold = true)
{
    widget->setGeometry(px(left), px(top), px(width), px(height));
    if (!bold) {
        QFont font = widget->font();
        font.setBold(false);
        widget->setFont(font);
    }
    return widget;
}

QLabel *label(QWidget *parent, const char *text, int left, int top, int width, int height, bool bold = true)
{
    auto *l = place(new QLabel(QString::fromLatin1(text), parent), left, top, width, height, bold);
    // Names from the database are shown as they are, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QPushButton *button(QWidget *parent, const char *text, int left, int top, int width, int height)
{
    return place(new QPushButton(QString::fromLatin1(text), parent), left, top, width, height);
}

// A list that is filled inside a handler: Qt lays a list out again after
// every new entry, but only when control is back in the event loop, and
// paints nothing meanwhile. A fill makes the window work now and then
// (the libraries' pump, the repaint during a fill), so the layout is made
// before each paint and the entries show as they arrive.
class FillingList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        executeDelayedItemsLayout();
        QListWidget::paintEvent(event);
    }
};

}  // namespace

Form1::Form1(const std::string &start_folder, const std::string &library_folder) : model(library_folder)
{
    setObjectName("Form1");
    setWindowTitle("VORNVW32 - Navigator Viewer 1.0");
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(px(8505), px(6420));
    move(px(1365), px(1620));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font("MS Sans Serif");
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);

    Label8 = label(this, "VORN-Type", 120, 120, 1095, 255);
    static const int option_left[NAV_TOOL_COUNT] = {1320, 2040, 2760, 3480, 4920, 4200};
    for (int t = 0; t < NAV_TOOL_COUNT; ++t) {
        Option[t] = place(new QRadioButton(nav_tool_info(t).caption, this), option_left[t], 120, 735, 255);
        Option[t]->setObjectName(QString("Option%1").arg(t + 1));
        connect(Option[t], &QRadioButton::toggled, this, [this, t](bool on) {
            if (on)
                model.SetOption(t);
        });
    }
    Command1 = button(this, "E&xit", 6615, 105, 1815, 500);
    Label2 = label(this, "Database:", 120, 480, 855, 255);
    Label1 = label(this, "", 1080, 480, 5415, 255);
    File1 = place(new QListWidget(this), 120, 720, 2655, 1425, false);
    Drive1 = place(new QComboBox(this), 2880, 720, 3615, 315);
    Dir1 = place(new QListWidget(this), 2880, 1080, 3615, 1155);
    Label11 = label(this, "Select database from file dialog", 6600, 720, 1455, 495);
    Command7 = button(this, "Sto&p Action", 6600, 1335, 1815, 375);
    Command2 = button(this, "&Search Item", 6600, 1815, 1815, 375);
    Label3 = label(this, "Search for", 120, 2280, 975, 255);
    Text1 = place(new QLineEdit(this), 1080, 2280, 5415, 285, false);
    Command6 = button(this, "Get &Called Items", 6600, 2280, 1815, 375);
    Label4 = label(this, "File/Line", 120, 2640, 975, 255);
    Label7 = label(this, "", 1080, 2640, 5415, 260, false);
    Label7->setFrameShape(QFrame::Box);
    Command8 = button(this, "Get Ca&lling Items", 6600, 2760, 1815, 375);
    Label5 = label(this, "Items", 120, 3000, 6375, 255);
    List1 = place(new FillingList(this), 120, 3240, 6375, 1425, false);
    Command4 = button(this, "Get &All Items", 6600, 3240, 1815, 375);
    Command5 = button(this, "Get &Defined Items", 6600, 3720, 1815, 375);
    Label9 = label(this, "Double click on item to get location", 6600, 4200, 1815, 495);
    Label6 = label(this, "Files", 120, 4680, 6375, 255);
    List2 = place(new FillingList(this), 120, 4920, 6375, 1425, false);
    Command3 = button(this, "Get &Files", 6600, 4920, 1815, 375);
    Label10 = label(this, "Double click on file to show file contents", 6600, 5400, 1815, 495);
    const char *names[] = {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8",
                           "Label9", "Label10", "Label11"};
    QLabel *labels[] = {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10, Label11};
    for (size_t i = 0; i < std::size(labels); ++i)
        labels[i]->setObjectName(names[i]);
    Command1->setObjectName("Command1");
    Command2->setObjectName("Command2");
    Command3->setObjectName("Command3");
    Command4->setObjectName("Command4");
    Command5->setObjectName("Command5");
    Command6->setObjectName("Command6");
    Command7->setObjectName("Command7");
    Command8->setObjectName("Command8");
    File1->setObjectName("File1");
    Dir1->setObjectName("Dir1");
    Drive1->setObjectName("Drive1");
    List1->setObjectName("List1");
    List2->setObjectName("List2");
    Text1->setObjectName("Text1");
    Drive1->addItem("/");
    // Entries of one height: laying out a long list is a short loop.
    for (QListWidget *list : {List1, List2})
        list->setUniformItemSizes(true);
    FitTexts();

    show_box = [this](const std::string &text, const std::string &title) {
        QMessageBox::critical(this, qt(title), qt(text));
    };
    model.changed = [this] {
        Sync();
        PaintDuringFill();
    };
    model.exit_program = [this] { EndProgram(0); };
    model.fatal = [this](const std::string &text) {
        if (show_box)
            show_box(text, "VORNVW32");
        EndProgram(1);
    };

    connect(Command1, &QPushButton::clicked, this, [this] { model.Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { model.Command2_Click(); Sync(); });
    connect(Command3, &QPushButton::clicked, this, [this] { model.Command3_Click(); Sync(); });
    connect(Command4, &QPushButton::clicked, this, [this] { model.Command4_Click(); Sync(); });
    connect(Command5, &QPushButton::clicked, this, [this] { model.Command5_Click(); Sync(); });
    connect(Command6, &QPushButton::clicked, this, [this] { model.Command6_Click(); Sync(); });
    connect(Command7, &QPushButton::clicked, this, [this] { model.Command7_Click(); Sync(); });
    connect(Command8, &QPushButton::clicked, this, [this] { model.Command8_Click(); Sync(); });
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString &text) { model.Text1 = local(text); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        model.List1_DblClick(List1->row(item));
        Sync();
    });
    connect(List2, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        model.List2_DblClick(List2->row(item));
        Sync();
    });
    connect(Drive1, &QComboBox::activated, this, [this](int index) {
        model.Drive1 = local(Drive1->itemText(index));
        model.Drive1_Change();
        Sync();
    });
    connect(Dir1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        model.SetDir1Path(local(item->data(Qt::UserRole).toString()));
        Sync();
    });
    // A click on a file name chooses the database.
    connect(File1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        model.SetFile1FileName(local(item->text()));
        model.File1_Click();
        Sync();
    });

    model.Form1_Load(start_folder);
    Sync();
}

// The form's places are those of the original form; where this system's
// fonts make a text wider than its place, the controls move so that every
// text is shown whole: a caption on the left of a row pushes the row's
// other controls right (they give up that width), a hint in the button
// column grows downwards into the free room below it, and a button text
// that does not fit widens the button column and the window.
void Form1::FitTexts()
{
    auto text_width = [](QWidget *w, const QString &text) {
        return QFontMetrics(w->font()).horizontalAdvance(QString(text).remove('&')) + 2 * w->contentsMargins().left() + 4;
    };
    // Button column: the widest button text, with the button's frame.
    int column = 0;
    for (QPushButton *b : {Command1, Command2, Command3, Command4, Command5, Command6, Command7, Command8})
        column = std::max(column, b->sizeHint().width());
    int widen = std::max(0, column - Command1->width());
    if (widen > 0) {
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->x() >= Command1->x() - 1 && w != Command1) {
                if (w->x() >= px(6600) - 1)
                    w->resize(w->width() + widen, w->height());
            }
        Command1->resize(Command1->width() + widen, Command1->height());
        setFixedSize(width() + widen, height());
    }
    // A caption and the controls right of it on its row.
    struct Row {
        QLabel *caption;
        std::vector<QWidget *> others;
        bool shrink;   // the others give up the width (else they only move)
    };
    std::vector<QWidget *> options(std::begin(Option), std::end(Option));
    Row rows[] = {
        {Label8, options, false},
        {Label2, {Label1}, true},
        {Label3, {Text1}, true},
        {Label4, {Label7}, true},
    };
    for (Row &row : rows) {
        int needed = text_width(row.caption, row.caption->text());
        int room = row.others.front()->x() - row.caption->x() - 2;
        if (needed > row.caption->width())
            row.caption->resize(needed, row.caption->height());
        int shift = std::max(0, needed - room);
        for (QWidget *w : row.others) {
            w->move(w->x() + shift, w->y());
            if (row.shrink)
                w->resize(w->width() - shift, w->height());
        }
    }
    // Radio buttons whose caption does not fit grow; those right of them move.
    int shift = 0;
    for (QRadioButton *o : Option) {
        o->move(o->x() + shift, o->y());
        int grow = std::max(0, o->sizeHint().width() - o->width());
        o->resize(o->width() + grow, o->height());
        shift += grow;
    }
    // Hints and captions above lists: as high as their wrapped text.
    for (QLabel *l : {Label9, Label10, Label11}) {
        QRect room = l->contentsRect();
        int needed = QFontMetrics(l->font())
                         .boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap | Qt::AlignLeft, l->text())
                         .height();
        if (needed > room.height())
            l->resize(l->width(), l->height() + needed - room.height());
    }
}

Form1::~Form1()
{
    model.changed = nullptr;
    model.exit_program = nullptr;
    model.fatal = nullptr;
}

void Form1::EndProgram(int status)
{
    // A handler below may still be waiting in a library call: the window
    // hides now and the program ends when the event loop gets control.
    ending_ = true;
    exit_status = status;
    model.Busy = 0;
    hide();
    QCoreApplication::exit(status);
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (!ending_)
        model.Command1_Click();
    event->accept();
}

void Form1::FillDir1()
{
    Dir1->clear();
    QListWidgetItem *current = nullptr;
    for (const DirEntry &entry : model.Dir1Entries()) {
        auto *item = new QListWidgetItem(style()->standardIcon(entry.open ? QStyle::SP_DirOpenIcon
                                                                          : QStyle::SP_DirClosedIcon),
                                         QString(entry.depth * 2, ' ') + qt(entry.label), Dir1);
        item->setData(Qt::UserRole, qt(entry.path));
        if (entry.open)
            current = item;
    }
    if (current)
        Dir1->setCurrentItem(current);
    shown_dir_ = model.Dir1;
}

void Form1::FillFile1()
{
    File1->clear();
    for (const std::string &name : model.File1Entries()) {
        auto *item = new QListWidgetItem(qt(name), File1);
        if (name == model.File1FileName)
            File1->setCurrentItem(item);
    }
    shown_file_folder_ = model.File1;
}

void Form1::SyncList(QListWidget *widget, const std::vector<std::string> &list, unsigned generation,
                     unsigned &shown_generation)
{
    if (shown_generation != generation || static_cast<size_t>(widget->count()) > list.size()) {
        widget->clear();
        shown_generation = generation;
    }
    for (size_t i = static_cast<size_t>(widget->count()); i < list.size(); ++i)
        widget->addItem(qt(list[i]));
}

void Form1::PaintDuringFill()
{
    // A fill runs inside an event handler; the libraries let the window
    // work now and then, but the lists are painted here, a few times a
    // second, so that their entries show as they arrive.
    if (model.Busy != -1 || !isVisible())
        return;
    if (painted_.isValid() && painted_.elapsed() < 150)
        return;
    painted_.start();
    for (QWidget *w : {static_cast<QWidget *>(List1->viewport()), static_cast<QWidget *>(List2->viewport()),
                       static_cast<QWidget *>(Label5), static_cast<QWidget *>(Label6), static_cast<QWidget *>(Label7)})
        w->repaint();
}

void Form1::Sync()
{
    if (shown_dir_ != model.Dir1)
        FillDir1();
    if (shown_file_folder_ != model.File1)
        FillFile1();
    for (int t = 0; t < NAV_TOOL_COUNT; ++t)
        if (Option[t]->isChecked() != model.Option[t]) {
            QSignalBlocker block(Option[t]);
            Option[t]->setChecked(model.Option[t]);
        }
    auto set = [](QLabel *l, const std::string &text) {
        QString q = qt(text);
        if (l->text() != q)
            l->setText(q);
    };
    set(Label1, model.Label1);
    set(Label5, model.Label5);
    set(Label6, model.Label6);
    set(Label7, model.Label7);
    if (local(Text1->text()) != model.Text1) {
        QSignalBlocker block(Text1);
        Text1->setText(qt(model.Text1));
    }
    SyncList(List1, model.List1, model.List1Generation, list1_generation_);
    SyncList(List2, model.List2, model.List2Generation, list2_generation_);
}
