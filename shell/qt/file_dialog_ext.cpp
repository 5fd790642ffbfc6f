/*
 * Lets the user gather files from several directories and hands them back as one list. The
 * constructor builds the widgets and OnInitDialog copies the target list into selection_, which
 * the selected_ box mirrors. ShowDirectory and FillFiles refill the browsing side, while adding by
 * button, double click or drop goes through AddFile, which checks a path before it enters
 * selection_. The target list is rewritten in accept() alone, so cancelling leaves it as it was.
 */
#include "shell/qt/file_dialog_ext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "shell/qt/qt_text.h"
#include "platform/directory.h"
#include "shell/run/run_model.h"

namespace {

constexpr auto q = &QtText;
constexpr auto s = &StdText;

// Qt stacks override cursors, so each set needs its restore; the destructor gives it on every way
// out of the scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

CFileDialogExt::CFileDialogExt(OptionList &target, OptionsRecord &options, const std::string &initial_name,
                               const std::string &filter, const QString &title, QWidget *parent)
    : QDialog(parent), target_(target), options_(options), filters_(ParseFileFilter(filter))
{
    setObjectName("FILEOPEN");
    setWindowTitle(title.isEmpty() ? QString("File Selection") : title);
    setModal(true);
    start_directory_ = shown_ = CurrentDirectory();
    // A first filter from the initial name ("*.src"), as the old dialog did.
    if (!initial_name.empty() && initial_name.find_first_of("*?") != std::string::npos) {
        FilterEntry e;
        e.label = initial_name;
        // Splits at semicolons and skips empty pieces. For "*.c;*.h" the first round finds semi =
        // 3 and takes "*.c", the second starts at p = 4, takes "*.h" with semi = 7, and p = 8 ends
        // the loop.
        size_t p = 0;
        while (p <= initial_name.size()) {
            size_t semi = initial_name.find(';', p);
            if (semi == std::string::npos)
                semi = initial_name.size();
            if (semi > p)
                e.patterns.push_back(initial_name.substr(p, semi - p));
            p = semi + 1;
        }
        // Only the patterns are compared, in order, not the labels. A new entry goes to the front
        // and so becomes the type chosen at the start; one that is already there keeps its place.
        bool known = false;
        for (const FilterEntry &f : filters_)
            known = known || f.patterns == e.patterns;
        if (!known)
            filters_.insert(filters_.begin(), e);
    }

    auto *grid = new QGridLayout(this);
    // An id of -1 leaves the label without an object name. Other ids become the name in decimal,
    // the form in which Button() looks widgets up.
    auto label = [this](const char *text, int id = -1) {
        auto *l = new QLabel(text, this);
        if (id != -1)
            l->setObjectName(QString::number(id));
        return l;
    };
    auto button = [this](const char *text, int id) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // Buttons in a QDialog are auto-default unless told otherwise, and would then take the
        // Enter key whenever they have the focus.
        b->setAutoDefault(false);
        return b;
    };
    name_ = new QLineEdit(this);
    name_->setObjectName(QString::number(IDC_FILE_NAME));
    files_ = new QListWidget(this);
    files_->setObjectName(QString::number(IDC_FILES));
    files_->setSortingEnabled(true);
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    directory_ = label("", IDC_DIRECTORY);
    directories_ = new QListWidget(this);
    directories_->setObjectName(QString::number(IDC_DIRECTORIES));
    types_ = new QComboBox(this);
    types_->setObjectName(QString::number(IDC_TYPES));
    // The items must stay in the order of filters_, because FillFiles() uses the box's current
    // index as an index into that vector.
    for (const FilterEntry &f : filters_)
        types_->addItem(q(f.label));
    selected_ = new QListWidget(this);
    selected_->setObjectName(QString::number(IDC_SELECTED));
    selected_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    count_ = label("0", IDC_COUNT);
    auto *read_only = new QCheckBox("&Read Only", this);
    read_only->setObjectName(QString::number(IDC_READ_ONLY));
    read_only->hide();   // hide-read-only

    grid->addWidget(label("File &Name:", 1090), 0, 0);
    grid->addWidget(name_, 1, 0);
    grid->addWidget(files_, 2, 0, 3, 1);
    grid->addWidget(label("&Directories:"), 0, 1);
    grid->addWidget(directory_, 1, 1);
    grid->addWidget(directories_, 2, 1, 3, 1);
    grid->addWidget(label("List Files of &Type:", 1089), 5, 0);
    grid->addWidget(types_, 6, 0);
    auto *add = button("&Add File(s)", IDC_ADD);
    auto *add_all = button("A&dd All Files", IDC_ADD_ALL);
    auto *remove = button("&Remove File(s)", IDC_REMOVE);
    auto *remove_all = button("R&emove All Files", IDC_REMOVE_ALL);
    grid->addWidget(add, 2, 2);
    grid->addWidget(add_all, 3, 2);
    grid->addWidget(remove, 4, 2);
    grid->addWidget(remove_all, 5, 2);
    grid->addWidget(label("Selected Files:"), 7, 0);
    grid->addWidget(count_, 7, 1);
    grid->addWidget(selected_, 8, 0, 1, 2);
    auto *box = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton *ok = box->addButton(QDialogButtonBox::Ok);
    QPushButton *cancel = box->addButton(QDialogButtonBox::Cancel);
    QPushButton *help = box->addButton("&Help", QDialogButtonBox::HelpRole);
    ok->setObjectName("1");
    cancel->setObjectName("2");
    help->setObjectName(QString::number(IDC_HELP));
    help->setEnabled(false);
    grid->addWidget(box, 0, 2, 2, 1);
    grid->addWidget(read_only, 6, 2);

    connect(ok, &QPushButton::clicked, this, &CFileDialogExt::accept);
    connect(cancel, &QPushButton::clicked, this, &CFileDialogExt::reject);
    connect(add, &QPushButton::clicked, this, &CFileDialogExt::OnAddFiles);
    connect(add_all, &QPushButton::clicked, this, &CFileDialogExt::OnAddAllFiles);
    connect(remove, &QPushButton::clicked, this, &CFileDialogExt::OnRemoveFiles);
    connect(remove_all, &QPushButton::clicked, this, &CFileDialogExt::OnRemoveAllFiles);
    connect(files_, &QListWidget::itemDoubleClicked, this, &CFileDialogExt::OnAddFiles);
    connect(selected_, &QListWidget::itemDoubleClicked, this, &CFileDialogExt::OnRemoveFiles);
    // OnAddFiles() reads the name field when no more than one file is selected, so a click has to
    // copy the file's name there. A double click relies on this as well.
    connect(files_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        name_->setText(item->text());
    });
    connect(directories_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        QDir dir(q(shown_));
        // cd() fails for a directory that cannot be entered, and the dialog then stays where it
        // is. The ".." entry goes the same way.
        if (dir.cd(item->text()))
            ShowDirectory(s(dir.absolutePath()));
    });
    // Connected only after the box is filled: the first addItem() already changes the current
    // index and would start FillFiles() too early.
    connect(types_, &QComboBox::currentIndexChanged, this, [this] { FillFiles(); });
    // Must come last, since it uses the lists and looks up the Remove buttons by their object
    // names.
    OnInitDialog();
}

// Searches children at any depth, so buttons inside the button box are found too; null when no
// button bears the id.
QPushButton *CFileDialogExt::Button(int id) const
{
    return findChild<QPushButton *>(QString::number(id));
}

// Works on a copy of the target list, which lets adds and removes go on without touching the
// caller's list before OK.
void CFileDialogExt::OnInitDialog()
{
    selection_ = SelectedFiles(target_);
    selected_->clear();
    for (const std::string &p : selection_.Entries())
        selected_->addItem(q(p));
    SetRemoveEnabled();
    // With a default set here, the button box does not make OK the default when the dialog
    // appears.
    if (QPushButton *cancel = Button(2))
        cancel->setDefault(true);
    name_->setFocus();
    UpdateCount();
    setAcceptDrops(true);
    ShowDirectory(shown_);
}

void CFileDialogExt::showEvent(QShowEvent *event)
{
    // The move comes after the base call; without a parent the dialog stays where Qt places it.
    QDialog::showEvent(event);
    if (QWidget *p = parentWidget())
        move(p->geometry().center() - rect().center());
}

void CFileDialogExt::ShowDirectory(const std::string &directory)
{
    // shown_ has to be set first, because FillFiles() lists that directory and AddFile() passes it
    // to QualifyName().
    shown_ = directory;
    directory_->setText(q(shown_));
    directories_->clear();
    QDir dir(q(shown_));
    if (!dir.isRoot())
        directories_->addItem("..");
    for (const QString &d : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        directories_->addItem(d);
    FillFiles();
}

void CFileDialogExt::FillFiles()
{
    files_->clear();
    int index = types_->currentIndex();
    // Stands in when no type is chosen, as with an empty filter list, where currentIndex() is -1.
    std::vector<std::string> patterns{"*.*"};
    if (index >= 0 && index < static_cast<int>(filters_.size()))
        patterns = filters_[static_cast<size_t>(index)].patterns;
    QDir dir(q(shown_));
    for (const QString &f : dir.entryList(QDir::Files, QDir::Name))
        if (MatchesFilter(s(f), patterns))
            files_->addItem(f);
}

void CFileDialogExt::SetRemoveEnabled()
{
    bool any = selected_->count() > 0;
    Button(IDC_REMOVE)->setEnabled(any);
    Button(IDC_REMOVE_ALL)->setEnabled(any);
}

// Returns false when the name cannot be qualified, the check gives a caption, or the path is
// already held. The path is taken by value, so the caller's string stays as it is. The count label
// is not refreshed here; callers do that once after their last file.
bool CFileDialogExt::AddFile(std::string path)
{
    // QualifyName, then the file check with its message box.
    if (!QualifyName(shown_, path))
        return false;
    // An empty caption means the file passed; otherwise the caption names the trouble and the path
    // is the message text.
    std::string caption = FileCheckCaption(path);
    if (!caption.empty()) {
        OptionPrompts().ShowError(path, caption);
        return false;
    }
    if (!selection_.Add(path))
        return false;   // held already, byte for byte
    // Rebuilding the box from selection_ keeps both in the same order, but drops any highlighting
    // in the box.
    selected_->clear();
    for (const std::string &p : selection_.Entries())
        selected_->addItem(q(p));
    SetRemoveEnabled();
    return true;
}

void CFileDialogExt::UpdateCount()
{
    count_->setText(QString::number(selected_->count()));
}

void CFileDialogExt::OnAddFiles()
{
    QList<QListWidgetItem *> chosen = files_->selectedItems();
    // Two or more selected files are added from the list; otherwise the name field counts, which
    // may hold a typed name that is not in the list.
    if (chosen.size() > 1) {
        WaitCursor wait;
        std::vector<std::string> names;
        // Walking the rows adds the files in displayed order, whatever order they were selected
        // in. The names are copied first, as AddFile() may put up an error box between two files.
        for (int i = 0; i < files_->count(); ++i)
            if (files_->item(i)->isSelected())
                names.push_back(s(files_->item(i)->text()));
        for (const std::string &n : names)
            AddFile(n);
    } else {
        std::string name = s(name_->text());
        // Leaves before files_changed is set, as nothing was asked for.
        if (name.empty())
            return;
        AddFile(name);
    }
    UpdateCount();
    options_.files_changed = 1;
}

// Takes what FillFiles() let through, so files hidden by the chosen type are not added.
void CFileDialogExt::OnAddAllFiles()
{
    {
        WaitCursor wait;
        std::vector<std::string> names;
        for (int i = 0; i < files_->count(); ++i)
            names.push_back(s(files_->item(i)->text()));
        for (const std::string &n : names)
            AddFile(n);
    }
    UpdateCount();
    options_.files_changed = 1;
}

void CFileDialogExt::OnRemoveFiles()
{
    // selectedItems() returns a list of its own, so deleting items does not upset the loop.
    // Deleting an item also takes it out of the box, and its text must be read for selection_
    // before that.
    for (QListWidgetItem *item : selected_->selectedItems()) {
        selection_.Remove(s(item->text()));
        delete item;
    }
    SetRemoveEnabled();
    UpdateCount();
    options_.files_changed = 1;
}

void CFileDialogExt::OnRemoveAllFiles()
{
    selection_.Clear();
    selected_->clear();
    SetRemoveEnabled();
    UpdateCount();
    options_.files_changed = 1;
}

void CFileDialogExt::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only if the drag was accepted on entry, so drags without URLs end here.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CFileDialogExt::dropEvent(QDropEvent *event)
{
    {
        WaitCursor wait;
        for (const QUrl &url : event->mimeData()->urls())
            if (url.isLocalFile())
                AddFile(s(url.toLocalFile()));
    }
    event->acceptProposedAction();
    UpdateCount();
    options_.files_changed = 1;
}

void CFileDialogExt::accept()
{
    // Only the box counts: a name typed but not added is not taken over.
    target_.clear();
    for (int i = 0; i < selected_->count(); ++i)
        target_.push_back(s(selected_->item(i)->text()));
    name_->setText("____0815.xyz");
    setAcceptDrops(false);
    QDialog::accept();
}

void CFileDialogExt::reject()
{
    setAcceptDrops(false);
    QDialog::reject();
}
