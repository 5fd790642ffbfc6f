/*
 * Builds the window a generator program runs in, turns menu commands into changes of the options
 * record and file lists, and calls the engine with them. Commands pass through OnCommand;
 * RunAnalysis makes an argument vector and calls engine_main on the same thread, so commands
 * arriving during a run set flags or end the browse session. A browse request comes back through
 * BrowseTree or BrowseList, which lay a view over the panes and block in a nested event loop until
 * the session ends. The menu state object decides what is enabled, and ApplyMenu must follow a
 * change of it. Closing during a browse session is put off until the run has returned.
 */
#include "shell/qtwin/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QTimerEvent>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/engine.h"
#include "core/poll.h"
#include "core/bridge.h"
#include "shell/qt/file_dialog_ext.h"
#include "shell/qt/option_dialogs.h"
#include "shell/qt/options_dialog.h"
#include "shell/options/option_handlers.h"
#include "shell/run/file_select.h"
#include "shell/qtwin/panes.h"
#include "shell/qt/question_box.h"
#include "shell/qtwin/signon_window.h"
#include "shell/qtwin/source_position.h"
#include "shell/qtwin/source_view.h"

// Defined by the engine a program links: whether the run writes a database,
// and the switch that Write Database sets during a browse session.
int dbf_database_enabled();
void dbf_set_database_base(int on, const char *path);

namespace {

// "Text (.x)|*.x|Other|*.y||" as a Qt name filter.
QString QtFilter(const std::string &filter)
{
    // The double bar at the end leaves empty parts that stop the loop. "Text (.x)|*.x|Other|*.y||"
    // splits into "Text (.x)", "*.x", "Other", "*.y" and two empty strings, and comes out as "Text
    // (.x) (*.x);;Other (*.y)".
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        // Qt separates the patterns of one filter by spaces, so "*.asm;*.s" becomes "*.asm *.s".
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns + ")";
    }
    return out.join(";;");
}

// The prompts of an unattended run: every error goes to the messages and to
// standard error, and every question takes Cancel, without a box.
struct BatchPrompts : Prompts {
    explicit BatchPrompts(CMainWindow &window) : window(window) {}
    PromptAnswer AskYesNo(const std::string &title, const std::string &message) override
    {
        // A question is only reported and does not set failed, so a question alone does not end
        // the batch run.
        Report(title + "\n" + message + "\n");
        return PromptAnswer::Cancel;
    }
    void ShowError(const std::string &text, const std::string &caption) override
    {
        // The window's constructor reads this after the INI file was read and turns it into
        // wd_failed.
        failed = true;
        Report(caption + "\n" + text + "\n");
    }
    void Report(const std::string &text)
    {
        // The message pane must exist before the first report; the constructor makes it well
        // before it installs these prompts.
        window.AddMessage(text);
        std::fputs(text.c_str(), stderr);
    }
    CMainWindow &window;
    bool failed = false;
};

}  // namespace

CMainWindow::CMainWindow(const ProgramStrings &strings, std::vector<std::string> words)
    : program_words(std::move(words))
{
    program_name = strings.program_name;
    ini_path = program_name + ".INI";
    window_title = strings.window_title;
    setWindowTitle(QString::fromStdString(window_title));
    // The boxes and the file choice are held as callable members, so the code that asks does not
    // depend on a particular dialog. Their texts are taken as local 8-bit strings, and chosen
    // paths go back in the same encoding.
    ask_yes = [this](const std::string &text, const std::string &caption) {
        return AskYesNoBox(this, QString::fromLocal8Bit(caption.c_str()), QString::fromLocal8Bit(text.c_str()));
    };
    show_box = [this](const std::string &text, const std::string &caption) {
        QMessageBox box(QMessageBox::Warning, QString::fromLocal8Bit(caption.c_str()),
                        QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok, this);
        FitCaption(box);
        box.exec();
    };
    choose_file = [this](const std::string &title, const std::string &filter) {
        return QFileDialog::getOpenFileName(this, QString::fromStdString(title), QString(), QtFilter(filter))
            .toLocal8Bit()
            .toStdString();
    };
    all_files_filter_ = strings.all_files;

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    progress_pane = new CProgressWindow(central);
    message_pane = new CMsgWindow(central);
    layout->addWidget(progress_pane);
    // The stretch of 1 gives the messages the height that the progress pane does not need. A
    // browse view is not part of this layout; it is placed over the central widget by hand.
    layout->addWidget(message_pane, 1);
    setCentralWidget(central);
    // The bridge holds plain pointers to the panes. The destructor sets them back to null.
    qt_bridge::progress_window = progress_pane;
    qt_bridge::message_window = message_pane;
    message_pane->options = &options;

    InitOptionsRecord(options, program_name, ini_path);
    // The record gets the address of the member, so a later change of ini_path by a command or the
    // batch switch is seen through the record too.
    options.ini_path = &ini_path;
    run_paused = run_stop_requested = run_abort_requested = run_abort_lock = msg_tabbed_output = 0;
    browse_tree_requested = browse_list_requested = browse_database_only = 0;
    qt_bridge::progress_output_on = 1;
    // The menus need program_name, and the check marks below need the actions made here, since
    // SetMenuCheck ignores an id without an action.
    BuildMenus();
    SetMenuCheck(CMD_SHOW_PROGRESS, true);
    SetMenuCheck(CMD_SHOW_MESSAGES, true);

    // The program's own switches.
    ProgramSwitches sw = ParseProgramWords(program_words);
    if (sw.has_wd) {
        char buf[4096];
        // Taken before the change of directory, so that the destructor can go back to where the
        // program was started.
        directory_before_wd = getcwd(buf, sizeof buf) ? buf : "";
        if (!sw.wd_directory.empty()) {
            if (ChangeWorkingDirectory(sw.wd_directory.c_str()) == 0) {
                // Set only when the change succeeded; a non-empty value is what tells the
                // destructor to restore the earlier directory.
                wd_directory = sw.wd_directory;
            } else {
                wd_failed = true;
                std::string text = "Error: Cannot change to specified path!\n" + sw.wd_directory + "\n";
                AddMessage(text);
                fputs(text.c_str(), stderr);
            }
        }
    }
    if (sw.batch) {
        batch_mode = 1;
        if (!sw.batch_ini.empty()) {
            ini_path = sw.batch_ini;
            // Nobody is there to answer: what the INI file's reading would
            // ask or show goes to the messages and standard error, and an
            // error ends the batch run as a bad "-WD=" does.
            BatchPrompts batch_prompts(*this);
            // The earlier prompts are put back right after the reading, because batch_prompts ends
            // with this block and must not stay installed.
            Prompts *before = SetOptionPrompts(&batch_prompts);
            ReadIniFile(file_lists, options, *this, this);
            SetOptionPrompts(before);
            if (batch_prompts.failed)
                wd_failed = true;
        }
        // A zero timer fires only once the event loop runs, so the batch starts after this
        // constructor has finished and the caller has shown the window. After a failure no run is
        // scheduled, and main leaves with 1.
        if (!wd_failed)
            QTimer::singleShot(0, this, [this] { StartBatch(); });
    }
    char buf[4096];
    // Read after the -WD switch was applied, so both fields hold the changed directory. Closing
    // goes back to this one first; the destructor then goes back to directory_before_wd.
    options.start_directory = options.working_directory = getcwd(buf, sizeof buf) ? buf : "";
    resize(640, 480);
    qt_bridge::main_window = this;

    // The start-up picture is made now and shown above the main window once
    // that is on the screen (showEvent).
    if (!batch_mode) {
        // The picture is kept only if it could be loaded; otherwise signon_window stays unset and
        // showEvent has nothing to do.
        auto *signon = new CSignOnWindow(this, program_name, window_title);
        if (signon->loaded)
            signon_window = signon;
        else
            delete signon;
    }
#ifndef QT_NO_SESSIONMANAGER
    // When the desktop session ends, a refusal by QueryEndSession is passed on as a cancel of the
    // logout.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!QueryEndSession())
            manager.cancel();
    });
#endif
}

void CMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again, for example after being hidden;
    // signon_shown_ limits the picture to the first.
    if (!signon_window || signon_shown_)
        return;
    signon_shown_ = true;
    signon_timer = startTimer(signon_milliseconds);
    // startTimer returns 0 when no timer could be made. Without one the picture would stay until a
    // key or mouse press, so it is dropped at once.
    if (!signon_timer) {
        CloseSignOn();
        return;
    }
    // Installed on the application object, the filter sees the presses meant for other widgets
    // too, not just those for this window.
    QCoreApplication::instance()->installEventFilter(this);
    signon_window->show();
    signon_window->raise();
    // Once more after the main window was mapped: a window manager puts a
    // newly mapped window on top of the stack.
    QTimer::singleShot(0, this, [this] {
        if (signon_window)
            signon_window->raise();
    });
}

// May be called repeatedly: the timer, a key or mouse press, closeEvent and the destructor all
// come here. Both members are cleared on the way, so a second call does nothing.
void CMainWindow::CloseSignOn()
{
    if (signon_timer) {
        killTimer(signon_timer);
        signon_timer = 0;
    }
    if (signon_window) {
        QCoreApplication::instance()->removeEventFilter(this);
        signon_window->close();
        signon_window = nullptr;
    }
}

void CMainWindow::timerEvent(QTimerEvent *event)
{
    // Timer ids are not zero, so once signon_timer is cleared no event matches it and other timers
    // reach the base class.
    if (event->timerId() == signon_timer) {
        CloseSignOn();
        return;
    }
    QMainWindow::timerEvent(event);
}

bool CMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // While the sign-on shows, any key or mouse press in the program closes
    // it and then goes on as usual.
    if (signon_window) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::KeyPress:
            // After this call signon_window is null, so the filter leaves later events alone. The
            // press itself is passed on below and still reaches its target.
            CloseSignOn();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The view lies outside the layout, so it must be given the central widget's new size here.
    if (browse_view && centralWidget())
        browse_view->setGeometry(centralWidget()->rect());
}

CMainWindow::~CMainWindow()
{
    CloseSignOn();
    // The child panes are destroyed only after this body, by the base class. Clearing the pointers
    // first keeps the bridge from holding widgets that are about to go.
    qt_bridge::main_window = nullptr;
    qt_bridge::message_window = nullptr;
    qt_bridge::progress_window = nullptr;
    if (!wd_directory.empty())
        ChangeWorkingDirectory(directory_before_wd.c_str());
}

// The part after a tab becomes the shortcut: "&Analyze\tF5" gives the label "&Analyze" and the key
// F5. An id added twice, such as 10025 under Files and Options, keeps only its last action in
// actions_, so code that must reach both has to walk the popups.
QAction *CMainWindow::AddItem(QMenu *menu, int id, const char *text)
{
    QString t = QString::fromLatin1(text);
    QString label = t.section('\t', 0, 0), key = t.section('\t', 1);
    QAction *a = menu->addAction(label);
    a->setData(id);
    if (!key.isEmpty())
        a->setShortcut(QKeySequence(key));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = a;
    return a;
}

void CMainWindow::BuildMenus()
{
    QMenuBar *bar = menuBar();
    // The Files menu differs by program: ZEBWIN gets the offset name list, the others the library
    // list.
    bool zeb = program_name == "ZEBWIN";
    // The index into popups_ is the number that ApplyMenu passes to menu.PopupEnabled, so the
    // order of the popups here is tied to that numbering.
    QMenu *m = popups_[0] = bar->addMenu("&Files");
    AddItem(m, 10000, "&Select Files");
    AddItem(m, 10001, "Select &Filelist Files (@file)");
    AddItem(m, 10002, "Select &Optionlist Files ($file)");
    AddItem(m, 10003, "Select S&earchlist Files (-S@file)");
    AddItem(m, 10009, "Select F&ilesearchlist Files (-Q@file)");
    AddItem(m, 10004, "Select &Definelist Files (-D@file)");
    AddItem(m, 10005, "Select &Undefinelist Files (-U@file)");
    if (zeb)
        AddItem(m, 10006, "Select Offset&namelist Files (-O@file)");
    else
        AddItem(m, 10007, "Select &Librarylist Files (-LIB@file)");
    AddItem(m, 10025, "&Manual Input");
    AddItem(m, 10023, "&Clear Files");
    m->addSeparator();
    AddItem(m, 57665, "E&xit");
    m = popups_[1] = bar->addMenu("&Options");
    AddItem(m, 10015, "&Edit Options");
    AddItem(m, 10016, "&Show Options");
    AddItem(m, 10025, "&Manual Input");
    AddItem(m, 10024, "&Clear Options");
    m = popups_[2] = bar->addMenu("&Init");
    AddItem(m, 10020, "&Read Init File");
    AddItem(m, 10021, "&Write Init File");
    AddItem(m, 10026, "Working &Directory");
    AddItem(m, 10022, "&Clear All");
    m = popups_[3] = bar->addMenu("&Analyze");
    AddItem(m, 10040, "&Analyze\tF5");
    QMenu *sub = m->addMenu("Analyze and &Browse");
    AddItem(sub, 10041, "&Tree View");
    AddItem(sub, 10042, "&List View");
    m->addSeparator();
    AddItem(m, 10044, "&Pause");
    AddItem(m, 10045, "&Continue");
    AddItem(m, 10046, "S&top");
    AddItem(m, 10047, "&Abort");
    m = popups_[4] = bar->addMenu("&Browse");
    AddItem(m, 10055, "&Tree View");
    AddItem(m, 10056, "&List View");
    AddItem(m, 10058, "&Stop");
    AddItem(m, 10057, "&Write Database");
    m = popups_[5] = bar->addMenu("I&nfo");
    AddItem(m, 10051, "Source &View");
    AddItem(m, 10060, "&Source View Options");
    m->addSeparator();
    AddItem(m, 10048, "Show &Progress")->setCheckable(true);
    AddItem(m, 10049, "Progress Step Size 1")->setCheckable(true);
    AddItem(m, 10050, "Show &Messages")->setCheckable(true);
    actions_[10060]->setCheckable(true);
    m = popups_[6] = bar->addMenu("&Messages");
    AddItem(m, 11000, "&Copy Messages\tCtrl+C");
    AddItem(m, 11001, "&Select All Messages");
    AddItem(m, 11002, "&Unselect Messages");
    AddItem(m, 11003, "C&lear Messages");
    m = popups_[7] = bar->addMenu("&Help");
    AddItem(m, 10071, "Options (by &Themes)");
    AddItem(m, 10072, "Options (from &A to Z)");
    AddItem(m, 10010, "Source Code Viewer Help Files");
    m->addSeparator();
    AddItem(m, 10073, "&About");

    // Accelerators without a menu item.
    struct Key { QKeySequence key; int id; };
    const Key keys[] = {
        {QKeySequence(Qt::Key_Home), 11100}, {QKeySequence(Qt::Key_End), 11101},
        {QKeySequence(Qt::Key_Up), 11102}, {QKeySequence(Qt::Key_Down), 11103},
        {QKeySequence(Qt::Key_PageUp), 11104}, {QKeySequence(Qt::Key_PageDown), 11105},
        {QKeySequence(Qt::SHIFT | Qt::Key_Left), 11110}, {QKeySequence(Qt::SHIFT | Qt::Key_Right), 11111},
        {QKeySequence(Qt::Key_Left), 11112}, {QKeySequence(Qt::Key_Right), 11113},
        {QKeySequence(Qt::CTRL | Qt::Key_Left), 11114}, {QKeySequence(Qt::CTRL | Qt::Key_Right), 11115},
        {QKeySequence(Qt::Key_F3), 11150},
    };
    // These actions sit on the window itself, as a shortcut works only when its action belongs to
    // some widget. They are stored in actions_ like the menu items, so ApplyMenu greys them as
    // well.
    for (const Key &k : keys) {
        auto *a = new QAction(this);
        a->setShortcut(k.key);
        a->setData(k.id);
        int id = k.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(a);
        actions_[id] = a;
    }
    ApplyMenu();
}

QAction *CMainWindow::Action(int id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainWindow::ApplyMenu()
{
    // Three passes, each overriding the one before: single commands first, then the popups, then
    // the scroll keys of a browse session. Entries of a submenu such as "Analyze and Browse" are
    // reached by the first pass only, because the second skips actions that carry a menu.
    for (auto &[id, a] : actions_)
        a->setEnabled(menu.Enabled(id));
    for (int p = 0; p < 8; ++p) {
        bool on = menu.PopupEnabled(p);
        popups_[static_cast<size_t>(p)]->menuAction()->setEnabled(on);
        // A grey popup's shortcuts are grey too.
        for (QAction *a : popups_[static_cast<size_t>(p)]->actions())
            if (!a->menu() && !a->isSeparator())
                a->setEnabled(on && menu.Enabled(a->data().toInt()));
    }
    // An enabled shortcut would take Home, End and the arrow keys before the browse view gets
    // them. Numbers in the range without an action, such as 11106, are passed over.
    if (browse_session_active)
        for (int id = 11100; id <= 11115; ++id)
            if (QAction *a = Action(id))
                a->setEnabled(false);
}

void CMainWindow::OnCommand(int id)
{
    // The check is needed even though Qt does not trigger grey items: the status popup makes its
    // own actions for the same ids, and other methods call this directly. An id without an action
    // is let through.
    if (QAction *a = Action(id); a && !a->isEnabled())
        return;
    switch (id) {
    case CMD_ANALYZE:
        // Flags left from an earlier browse command would make this plain run a browse run, so
        // they are cleared first.
        browse_tree_requested = browse_list_requested = browse_database_only = 0;
        browse_session_active = 0;
        RunAnalysis();
        break;
    case CMD_ANALYZE_TREE:
    case CMD_ANALYZE_LIST:
        // Exactly one of the two flags is set. RunAnalysis returns only when the run and its
        // browse session are over, so the flags can be cleared right after it.
        browse_tree_requested = id == CMD_ANALYZE_TREE;
        browse_list_requested = id == CMD_ANALYZE_LIST;
        browse_database_only = 0;
        browse_session_active = 0;
        RunAnalysis();
        browse_tree_requested = browse_list_requested = 0;
        break;
    case CMD_PAUSE:
        if (running && !run_paused) {
            // engine_main is still on the stack when this arrives, so pausing means setting a flag
            // and updating the menu, not waiting here.
            run_paused = 1;
            menu.Paused();
            ApplyMenu();
        }
        break;
    case CMD_CONTINUE:
        if (running && run_paused) {
            run_paused = 0;
            menu.Continued();
            ApplyMenu();
        }
        break;
    case CMD_STOP:
        // The flag is tested before asking, so a second Stop shows no further box. The menu and
        // flag change only after a yes.
        if (running && !run_stop_requested && ask_yes("Are you sure?", "Stopping analysis and continue with output!")) {
            menu.StopChosen();
            ApplyMenu();
            run_stop_requested = 1;
        }
        break;
    case CMD_ABORT:
        if (running && ask_yes("Are you sure?", "Aborting analysis and output!")) {
            // With batch_mode cleared, RunAnalysis does not close the window at its end unless a
            // close is already pending, and main then returns 0 instead of the run's status.
            batch_mode = 0;
            run_abort_requested = 1;
            // Abort replaces an earlier Stop, so that only one of the two requests is pending.
            run_stop_requested = 0;
        }
        break;
    case CMD_STOP_BROWSE:
        EndBrowseSession();
        break;
    case CMD_BROWSE_TREE:
    case CMD_BROWSE_LIST:
        BrowseCommand(id == CMD_BROWSE_TREE);
        break;
    case CMD_WRITE_DATABASE:
        // Whatever the dialog's answer: the engine writes when the session ends.
        HandleDatabaseOption(options, nullptr, nullptr, OPTION_EDIT, this);
        dbf_set_database_base(options.option_G, options.option_G_name.c_str());
        break;
    case CMD_SOURCE_VIEW: SourceViewCommand(); break;
    case CMD_SOURCE_VIEW_OPTIONS: SourceViewOptionsCommand(); break;
    case CMD_SHOW_OPTIONS: {
        std::vector<std::string> words;
        // The same builder as in RunAnalysis, here with 1 instead of 0, so the list shown comes
        // from the same options and file lists as a run's.
        BuildArgumentList(words, program_words, 1, options, file_lists);
        AddMessage(ShowOptionsText(words));
        break;
    }
    case CMD_EDIT_OPTIONS: {
        COptionsDialog dialog(options, "OPTIONS", this);
        dialog.exec();
        break;
    }
    case CMD_MANUAL_INPUT:
        HandleManualInput(options, nullptr, nullptr, OPTION_EDIT, this);
        // Set whatever the dialog answered; QueryEndSession asks before leaving while it is set.
        options.options_changed = 1;
        break;
    case CMD_SELECT_FILES:
    case CMD_SELECT_FILELIST:
    case CMD_SELECT_OPTIONLIST:
    case CMD_SELECT_SEARCHLIST:
    case CMD_SELECT_DEFINELIST:
    case CMD_SELECT_UNDEFINELIST:
    case CMD_SELECT_OFFSETNAMELIST:
    case CMD_SELECT_LIBRARYLIST:
    case CMD_SELECT_BUILTINLIST:
    case CMD_SELECT_FILESEARCHLIST:
    case CMD_HELP_FILES:
        SelectListFiles(id);
        break;
    case CMD_CLEAR_FILES: ClearFiles(); break;
    case CMD_CLEAR_OPTIONS: ClearOptions(); break;
    case CMD_CLEAR_ALL:
        ClearFiles();
        ClearOptions();
        break;
    case CMD_READ_INI: ReadIniCommand(); break;
    case CMD_WRITE_INI: WriteIniCommand(); break;
    case CMD_WORKING_DIRECTORY: {
        // Kept because the field is overwritten before SetWorkingDirectory is called, which needs
        // the old value as well.
        std::string previous = options.working_directory;
        QString folder = pickers::choose_folder(this, "Working Directory");
        if (!folder.isEmpty()) {
            options.working_directory = folder.toLocal8Bit().toStdString();
            SetWorkingDirectory(options, previous);
        }
        break;
    }
    case CMD_SHOW_PROGRESS: {
        // The pane's model, the bridge's flag and the check mark hold the same state and must
        // change together. Qt has already flipped the mark on a click, but not when StartBatch
        // calls this, so it is set from the real state.
        int on = !progress_pane->model.output_on;
        qt_bridge::progress_output_on = on;
        progress_pane->ShowOutput(on);
        SetMenuCheck(CMD_SHOW_PROGRESS, on);
        break;
    }
    case CMD_PROGRESS_STEP:
        progress_pane->model.count_step_10 = !progress_pane->model.count_step_10;
        // The item reads "Step Size 1", so its mark is the opposite of count_step_10: switching
        // from 10 to 1 sets it.
        SetMenuCheck(CMD_PROGRESS_STEP, !progress_pane->model.count_step_10);
        break;
    case CMD_SHOW_MESSAGES:
        message_pane->EnableOutput(!message_pane->output_on);
        SetMenuCheck(CMD_SHOW_MESSAGES, message_pane->output_on);
        break;
    case CMD_COPY_MESSAGES: message_pane->CopySelection(); break;
    case CMD_SELECT_ALL_MESSAGES: message_pane->SelectAll(true); break;
    case CMD_UNSELECT_MESSAGES: message_pane->SelectAll(false); break;
    case CMD_CLEAR_MESSAGES: message_pane->Clear(); break;
    // Help is an ordinary run with one option switched on; the member pointer tells HelpRun which
    // one.
    case CMD_HELP_THEMES: HelpRun(&OptionsRecord::option__question_mark); break;
    case CMD_HELP_ATOZ: HelpRun(&OptionsRecord::option__double_question_mark); break;
    case CMD_HELP: show_box("See VOR.DOC for more information", "Help currently not implemented!"); break;
    case CMD_ABOUT:
        QMessageBox::about(this, "About", QString::fromStdString(program_name + "\n" + window_title +
                                                                 "\nVersion 1.0"));
        break;
    case CMD_EXIT: close(); break;
    default:
        // The accelerators without a menu item end here, and the pane tells the scroll keys apart
        // by their id.
        if (id >= 11100 && id <= 11115)
            message_pane->ScrollCommand(id);
        break;
    }
}

void CMainWindow::SelectListFiles(int command)
{
    ListSelection sel;
    // A command without a list selection leaves everything as it was.
    if (!ListSelectionOf(command, all_files_filter_, &sel))
        return;
    // A negative list number stands for the help files, which live in the options record and not
    // in file_lists.
    OptionList &list = sel.list >= 0 ? file_lists[static_cast<size_t>(sel.list)] : options.help_files;
    CFileDialogExt dialog(list, options, sel.initial, sel.filter, QString::fromStdString(sel.title), this);
    if (QtOptionDialogs::exec_hook) {
        // A scripted dialog ends through OK or Cancel as a click would.
        int r = QtOptionDialogs::exec_hook(dialog);
        // A hook may already have pressed OK itself; accept is called only if the dialog does not
        // yet hold that result, so it is not accepted twice.
        if (r == QDialog::Accepted && dialog.result() != QDialog::Accepted)
            dialog.accept();
        else if (r != QDialog::Accepted)
            dialog.reject();
    } else {
        dialog.exec();
    }
    // The help files get a description before each file.
    if (sel.list < 0 && dialog.result() == QDialog::Accepted && !options.help_files.empty())
        HandleHelpFiles(options, nullptr, nullptr, OPTION_EDIT, this);
}

void CMainWindow::ClearFiles()
{
    // Empties the lists of file_lists only; the help files belong to the options record and are
    // not touched here.
    for (OptionList &l : file_lists)
        l.clear();
}

void CMainWindow::ClearOptions()
{
    ResetAllOptions(options);
    // After the reset both outputs are on again, and the flag, panes and check marks are brought
    // to that state together.
    qt_bridge::progress_output_on = 1;
    progress_pane->ShowOutput(true);
    message_pane->EnableOutput(true);
    SetMenuCheck(CMD_SHOW_PROGRESS, true);
    SetMenuCheck(CMD_SHOW_MESSAGES, true);
}

void CMainWindow::ReadIniCommand()
{
    FilePick pick;
    pick.title = "Read Init File";
    pick.initial = QString::fromLocal8Bit(ini_path.c_str());
    pick.filter = ini_file_filter;
    QString chosen = pickers::choose_file(this, pick);
    if (chosen.isEmpty())
        return;
    // The name is taken over before the check, so even a file that fails it is proposed the next
    // time. A cancelled dialog leaves the old name.
    ini_path = chosen.toLocal8Bit().toStdString();
    if (!CheckFileExists(ini_path))
        return;
    // Clearing comes before reading so that settings of the old state do not mix with those of the
    // file, and only after the check, so that a bad name costs nothing.
    OnCommand(CMD_CLEAR_ALL);
    ReadIniFile(file_lists, options, *this, this);
}

void CMainWindow::WriteIniCommand()
{
    FilePick pick;
    pick.title = "Write Init File";
    pick.initial = QString::fromLocal8Bit(ini_path.c_str());
    pick.filter = ini_file_filter;
    pick.save = true;
    QString chosen = pickers::choose_file(this, pick);
    if (chosen.isEmpty())
        return;
    // From here on this is the current INI file, also proposed by the next read.
    ini_path = chosen.toLocal8Bit().toStdString();
    WriteIniFile(file_lists, options, *this, this);
}

bool CMainWindow::CheckFileExists(const std::string &path)
{
    // An empty caption means the file passed. Otherwise the caption names the trouble and the path
    // is the text of the box.
    std::string caption = FileCheckCaption(path);
    if (caption.empty())
        return true;
    show_box(path, caption);
    return false;
}

void CMainWindow::BrowseCommand(bool tree)
{
    // With a view open the command changes the kind of view inside the running session. Asking for
    // the kind already shown does nothing, and no new run is started in either case.
    if (browse_view) {
        if (tree != browse_view->IsTreeView()) {
            browse_view->SwitchView();
            // A switch that failed leaves the view shown in the menu.
            BrowseViewSwitched();
        }
        return;
    }
    browse_tree_requested = tree;
    browse_list_requested = !tree;
    // Makes RunAnalysis build its words from database_name through BrowseOnlyVector instead of
    // from the file lists.
    browse_database_only = 1;
    browse_session_active = 0;
    database_name.clear();
    // Browse info files are offered only when the tool mask has one of these two bits.
    std::string filter = (options.tool_mask & (TOOL_ZOK | TOOL_ZEB))
                             ? "DBF-Files (.dbf)|*.dbf|Browse Info Files (.bsc)|*.bsc||"
                             : "DBF-Files (.dbf)|*.dbf||";
    std::string path = choose_file("Browse Database", filter);
    if (!path.empty()) {
        database_name = path;
        if (CheckFileExists(path)) {
            // Only after the check on the full path is it reduced to the form that
            // BrowseOnlyVector takes.
            database_name = DatabaseNameOfPath(path);
            RunAnalysis();
        }
    }
    // Reached after a cancel and a failed check too, so no browse request is left over for a later
    // run.
    browse_tree_requested = browse_list_requested = browse_database_only = 0;
}

void CMainWindow::SourceViewCommand()
{
    std::string path = choose_file("File Selection", "Source Files (.c;.cpp;.h;.hpp)|*.c;*.cpp;*.cxx;*.cc;*.h;*.hpp|" +
                                                         all_files_filter_);
    // A cancelled choice gives an empty path and ends quietly; a bad file has already shown its
    // box.
    if (path.empty() || !CheckFileExists(path))
        return;
    SourcePositionRequest r;
    r.parent = this;
    r.file = path;
    r.line = 1;
    r.external = 0;
    r.colour = options.option_sourceview_color;
    r.font = options.option_sourceview_courier_font ? 11 : 10;
    r.devstudio = options.option_external_sourceview_devstudio;
    r.application = options.option_external_sourceview_application;
    OpenSourcePosition(r);
}

void CMainWindow::SourceViewOptionsCommand()
{
    HandleSourceView(options, nullptr, nullptr, OPTION_EDIT, this);
    options.options_changed = 1;
    // Follows the option as it stands after the dialog, which also corrects the flip Qt made on
    // the click.
    SetMenuCheck(CMD_SOURCE_VIEW_OPTIONS, options.option_external_sourceview != 0);
}

void CMainWindow::HelpRun(int OptionsRecord::*field)
{
    if (running)
        return;
    // The option is on just for this one run. The run ends before OnCommand returns, so the user's
    // value can be put back directly; during another run the method leaves at once, as it would
    // change the record under that run.
    int saved = options.*field;
    options.*field = 1;
    OnCommand(CMD_ANALYZE);
    options.*field = saved;
}

void CMainWindow::RunAnalysis()
{
    // A source view load is on the stack: no run inside it.
    if (running || source_loading)
        return;
    // Set before anything that can handle events, so a command arriving during the run cannot
    // start a second one.
    running = 1;
    message_pane->follow_double_click = false;
    progress_pane->SetRunning(true);
    menu.Running();
    ApplyMenu();
    message_pane->ScrollToEnd();
    // A stop or abort left from an earlier run would end this one at its start.
    run_paused = run_stop_requested = run_abort_requested = run_abort_lock = msg_tabbed_output = 0;

    std::vector<std::string> words;
    if (browse_database_only)
        words = BrowseOnlyVector(database_name, options, program_words);
    else
        BuildArgumentList(words, program_words, 0, options, file_lists);
    std::vector<char *> argv;
    // engine_main takes writable strings, so each word is copied. The vector ends with a null
    // pointer that the count leaves out: 3 words give a count of 3 and 4 entries.
    for (const std::string &w : words)
        argv.push_back(strdup(w.c_str()));
    argv.push_back(nullptr);
    int result = engine_main(static_cast<int>(words.size()), argv.data());
    // The last entry is null, which free accepts.
    for (char *p : argv)
        free(p);
    // Kept for main, which makes the exit status of a batch run from it after the window has
    // closed.
    last_result = result;

    run_paused = run_stop_requested = run_abort_requested = run_abort_lock = 0;
    AddMessage(RunEndLine(result));
    menu.RunEnded();
    ApplyMenu();
    running = 0;
    // The model under the source view's handles is gone.
    SourceViewForgetItems();
    progress_pane->SetRunning(false);
    progress_pane->ClearValues();
    message_pane->follow_double_click = true;
    // The close is posted, not called, because a run can have been started deep inside a command
    // handler; by the time it arrives running is 0 and closeEvent no longer refuses. The request
    // is already queued when close_after_run is cleared.
    if (batch_mode || close_after_run)
        QTimer::singleShot(0, this, [this] { close(); });
    close_after_run = 0;
}

void CMainWindow::StartBatch()
{
    browse_tree_requested = browse_list_requested = browse_database_only = 0;
    browse_session_active = 0;
    // Switching the output on and then sending the toggling command leaves it off, whatever it was
    // before, with pane and check mark in step. The progress output below is treated the same way.
    message_pane->EnableOutput(true);
    OnCommand(CMD_SHOW_MESSAGES);
    progress_pane->model.output_on = true;
    qt_bridge::progress_output_on = 1;
    OnCommand(CMD_SHOW_PROGRESS);
    showMinimized();
    RunAnalysis();
}

void CMainWindow::DisableStop()
{
    menu.StopChosen();
    // Greys this one item at once without a full ApplyMenu; the rest of the menu follows the
    // changed state at the next one.
    if (QAction *a = Action(CMD_STOP))
        a->setEnabled(false);
}

void CMainWindow::BrowseTree(BrowseItem **items, uint32_t count)
{
    // The view factory takes untyped items, hence the cast; tree and list differ only in the flag.
    BrowseInView(true, reinterpret_cast<void **>(items), count);
}
void CMainWindow::BrowseList(BrowseItem **items, uint32_t count)
{
    BrowseInView(false, reinterpret_cast<void **>(items), count);
}

void CMainWindow::BrowseInView(bool tree, void **items, uint32_t count)
{
    // From here until the loop returns the session owns the window: the flag makes ApplyMenu grey
    // the scroll keys and makes a close go to the view. It must be set before PumpBrowseMessages,
    // which returns at once without it.
    browse_session_active = 1;
    menu.BrowseSession(tree, dbf_database_enabled() != 0);
    ApplyMenu();
    // The panes lie under the view, so they are marked covered and take no input until the session
    // ends.
    message_pane->covered = true;
    progress_pane->model.covered = true;
    message_pane->setEnabled(false);
    progress_pane->setEnabled(false);

    // Without a view (none can be made yet) the session ends at once.
    BrowseView *view = browse_view_factory ? browse_view_factory(*this, tree, items, count) : nullptr;
    if (view) {
        browse_view = view;
        // A factory may give the view another parent; it must be a child of the central widget for
        // the geometry below to fit.
        if (view->parentWidget() != centralWidget())
            view->setParent(centralWidget());
        view->setGeometry(centralWidget()->rect());
        view->show();
        view->raise();
        PumpBrowseMessages();
        // The member is tested again instead of using the local pointer, since handlers ran in the
        // loop meanwhile. deleteLater leaves the view alive until control is back in an event
        // loop, so a handler of it can still finish.
        if (browse_view) {
            browse_view->hide();
            browse_view->deleteLater();
        }
        browse_view = nullptr;
    }

    // Also reached when no view was made, so menus and panes are restored on both paths.
    browse_session_active = 0;
    menu.BrowseEnded();
    ApplyMenu();
    message_pane->covered = false;
    progress_pane->model.covered = false;
    message_pane->setEnabled(true);
    progress_pane->setEnabled(true);
    message_pane->viewport()->update();
    progress_pane->update();
    // Puts back the program's title in case the session changed it.
    setWindowTitle(QString::fromStdString(window_title));
}

void CMainWindow::PumpBrowseMessages()
{
    if (!browse_session_active)
        return;
    // The loop is entered from the engine: polls reached from the view's
    // handlers must not throw across it.
    PollDispatchScope scope;
    qt_bridge::WatchQuitRequests();
    QEventLoop loop;
    // Published so that EndBrowseSession can end the loop from any handler.
    browse_loop_ = &loop;
    // A view may clear the session flag itself: look at it now and then.
    QTimer check;
    // A flag cleared without EndBrowseSession is noticed after about 200 milliseconds at the
    // latest, as long as events are handled.
    check.setInterval(200);
    connect(&check, &QTimer::timeout, &loop, [this, &loop] {
        if (!browse_session_active)
            loop.quit();
    });
    check.start();
    // quit has no effect on a loop that has not started, so a session ended during the set-up must
    // be caught by the flag.
    if (browse_session_active)
        loop.exec();
    // The loop is a local object; the pointer must not outlive it.
    browse_loop_ = nullptr;
}

void CMainWindow::BrowseViewSwitched()
{
    if (!browse_view || !browse_session_active)
        return;
    // The kind is read from the view itself, so a switch that did not happen keeps the menu as it
    // was.
    menu.ViewSwitched(browse_view->IsTreeView());
    ApplyMenu();
}

void CMainWindow::EndBrowseSession()
{
    // The flag goes first: it ends the session even when no loop is running yet, and the quit then
    // wakes a running one.
    browse_session_active = 0;
    if (browse_loop_)
        browse_loop_->quit();
}

bool CMainWindow::QuitDuringBrowse()
{
    // False tells the caller that no browse loop was there to end and that nothing was changed.
    if (!browse_loop_)
        return false;
    // The abort request is already waiting when the engine gets control back from the browse
    // session.
    run_abort_requested = 1;
    EndBrowseSession();
    return true;
}

int CMainWindow::ConfirmCloseWhileRunning()
{
    if (!browse_session_active) {
        // With a close already pending the refusal is silent, so repeated tries do not pile up
        // boxes.
        if (!close_after_run)
            show_box("Cannot exit - Analysis is still running!", window_title);
        return 0;
    }
    if (browse_view) {
        // The view is asked to close only after the present event has been handled. It may be
        // destroyed before then, so the queued call holds a guarded pointer and tests it.
        QPointer<BrowseView> view = browse_view;
        QMetaObject::invokeMethod(
            view, [view] { if (view) view->CloseBrowseView(); }, Qt::QueuedConnection);
    } else {
        EndBrowseSession();
    }
    // 1 means the session is on its way to end and the close may be repeated after the run; 0
    // means the close is refused.
    return 1;
}

bool CMainWindow::QueryEndSession()
{
    // When idle, the answer is true unless something was changed and the user says no. With
    // options_changed set, a yes gives true and a no gives false; with nothing changed no box
    // appears.
    if (!running && !browse_session_active)
        return !((options.options_changed || options.files_changed) &&
                 !ask_yes("Continue with exit procedure?",
                          DiscardCaption(options.options_changed, options.files_changed)));
    // During a run the request is refused in both cases. A browse session is still asked to end,
    // but the window stays open afterwards because the pending close is dropped.
    if (ConfirmCloseWhileRunning())
        close_after_run = 0;
    return false;
}

int CMainWindow::ProgressOutputOn() { return qt_bridge::progress_output_on; }
// Changes just the flag in the bridge; the pane itself is switched by ShowProgressOutput.
void CMainWindow::SetProgressOutputOn(int on) { qt_bridge::progress_output_on = on; }
void CMainWindow::ShowProgressOutput(int on) { progress_pane->ShowOutput(on != 0); }
int CMainWindow::MessageOutputOn() { return message_pane->output_on; }
void CMainWindow::EnableMessageOutput(int on) { message_pane->EnableOutput(on != 0); }
void CMainWindow::AddMessage(const std::string &text) { message_pane->AddText(text, false); }
void CMainWindow::RemoveLastMessageLine() { message_pane->ring.RemoveLastLine(); }
void CMainWindow::SetMenuCheck(int id, bool checked)
{
    if (QAction *a = Action(id)) {
        // An action shows a mark only when it is checkable. setChecked does not emit triggered, so
        // OnCommand is not entered again from here.
        a->setCheckable(true);
        a->setChecked(checked);
    }
}
void CMainWindow::DelayWithPump(unsigned milliseconds)
{
    // The pane keeps its notice for the whole delay while events go on.
    QEventLoop loop;
    // The loop is also the timer's context object, so the call cannot reach it after it is gone.
    // Commands can be handled during the delay, so the caller's state may have changed afterwards.
    QTimer::singleShot(static_cast<int>(milliseconds), &loop, &QEventLoop::quit);
    loop.exec();
}

void CMainWindow::closeEvent(QCloseEvent *event)
{
    switch (DecideClose(running, browse_session_active, close_after_run, options.options_changed,
                        options.files_changed)) {
    case CloseDecision::RefuseWithBox:
    case CloseDecision::Refuse:
    case CloseDecision::Defer:
        // All three decisions ignore the event now. If the session can be ended, close_after_run
        // makes RunAnalysis close the window once the engine has returned.
        if (ConfirmCloseWhileRunning())
            close_after_run = 1;
        event->ignore();
        return;
    case CloseDecision::AskDiscard:
        // A no keeps the window and everything in it; a yes goes on to the common clean-up below.
        if (!ask_yes("Continue with exit procedure?",
                     DiscardCaption(options.options_changed, options.files_changed))) {
            event->ignore();
            return;
        }
        break;
    case CloseDecision::Close:
        break;
    }
    // Leaves a directory chosen by the Working Directory command. It is done while the record
    // still holds its values, before the reset.
    ChangeWorkingDirectory(options.start_directory.c_str());
    ResetAllOptions(options);
    // Takes the picture, its timer and the application-wide filter away if the window is closed
    // early.
    CloseSignOn();
    event->accept();
}

QMenu *CMainWindow::BuildStatusPopup()
{
    // The window is the parent, so an unused popup lives as long as the window unless the caller
    // has it deleted sooner.
    auto *popup = new QMenu(this);
    StatusState st{running != 0, browse_database_only != 0, browse_tree_requested != 0, browse_list_requested != 0};
    // The bold first line only tells the state of the run; it has no command and no handler.
    QAction *first = popup->addAction(QString::fromStdString(StatusLine(st)));
    QFont f = first->font();
    f.setBold(true);
    first->setFont(f);
    QMenu *sub = nullptr;
    auto texts = std::map<int, const char *>{
        {CMD_ANALYZE, "Analyze\tF5"}, {CMD_ANALYZE_TREE, "Tree View"}, {CMD_ANALYZE_LIST, "List View"},
        {CMD_BROWSE_TREE, "Tree View"}, {CMD_BROWSE_LIST, "List View"}, {CMD_PAUSE, "Pause"},
        {CMD_CONTINUE, "Continue"}, {CMD_STOP, "Stop"}, {CMD_ABORT, "Abort"}, {CMD_EXIT, "Exit"}};
    bool first_done = false;
    // Positive numbers are commands, the others build the structure: 0 is a separator, -1 and -2
    // open a submenu, -3 goes back to the top level. The row -1, CMD_ANALYZE_TREE, -3, CMD_EXIT
    // would put "Tree View" into the submenu and "Exit" below it.
    for (int item : StatusPopupItems(menu)) {
        if (item == 0) {
            if (first_done)
                popup->addSeparator();
            else
                popup->addSeparator();
            first_done = true;
        } else if (item == -1) {
            sub = popup->addMenu("Analyze and Browse");
        } else if (item == -2) {
            sub = popup->addMenu("Browse");
        } else if (item == -3) {
            sub = nullptr;
        } else {
            // Each command that StatusPopupItems can return needs an entry in texts, or its item
            // has no text.
            QAction *a = (sub ? sub : popup)->addAction(QString::fromLatin1(texts[item]));
            a->setData(item);
            // Goes through OnCommand, so a command whose menu item has turned grey since the popup
            // opened is ignored.
            connect(a, &QAction::triggered, this, [this, item] { OnCommand(item); });
        }
    }
    return popup;
}

void CMainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        QMenu *popup = BuildStatusPopup();
        // popup returns at once while the menu is still open, so the menu has to delete itself
        // when it closes.
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->popup(event->globalPosition().toPoint());
        return;
    }
    QMainWindow::mousePressEvent(event);
}
