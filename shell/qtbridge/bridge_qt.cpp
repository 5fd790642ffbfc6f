// Window form of the shell's services: messages and progress go to the panes
// of the main window, the poll dispatches Qt's events on the one thread.
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <unistd.h>

#include "core/poll.h"
#include "core/bridge.h"
#include "shell/qtbridge/bridge_sinks.h"


namespace qt_bridge {
MessageSink *message_window = nullptr;
ProgressSink *progress_window = nullptr;
MainSink *main_window = nullptr;
// Gates the file, line and percent values. Label changes, resets and clearing go through even when
// it is 0.
int progress_output_on = 1;

// Without an application object no box can be shown, so the question is answered Yes and other
// kinds OK, and the caller goes on. With one, anything but Yes counts as No.
static int qt_message_box(const char *text, const char *title, int kind)
{
    if (!QCoreApplication::instance())
        return kind == GUI_BOX_YESNO ? GUI_ANSWER_YES : GUI_ANSWER_OK;
    if (kind == GUI_BOX_YESNO) {
        auto b = QMessageBox::question(nullptr, QString::fromLocal8Bit(title), QString::fromLocal8Bit(text),
                                       QMessageBox::Yes | QMessageBox::No);
        return b == QMessageBox::Yes ? GUI_ANSWER_YES : GUI_ANSWER_NO;
    }
    QMessageBox::critical(nullptr, QString::fromLocal8Bit(title), QString::fromLocal8Bit(text));
    return GUI_ANSWER_OK;
}
int (*message_box)(const char *, const char *, int) = qt_message_box;
}  // namespace qt_bridge

using namespace qt_bridge;

namespace {

// Takes a quit request off the queue while a run is on the stack: the run is
// aborted instead of the event loop being left under the engine.
class QuitWatcher : public QObject {
public:
    // Set by the filter and cleared by GuiDispatchPending, so a quit request is reported once.
    bool seen = false;
    // Sees the events of the whole application, hence the narrow test: just a Quit sent to the
    // application object while an abort point is set is swallowed by returning true. At other
    // times the quit passes and takes its normal effect.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && run_abort_point_set) {
            // When a browse session takes the request, seen stays false and the poll does not
            // report it as well.
            if (main_window && main_window->QuitDuringBrowse())
                return true;
            seen = true;
            return true;
        }
        return false;
    }
};

// Creates the filter on the first call made after the application exists; earlier calls return
// null and a later one tries again. The static pointer keeps a second filter from being installed.
QuitWatcher *watcher()
{
    static QuitWatcher *w = nullptr;
    if (!w && QCoreApplication::instance()) {
        w = new QuitWatcher;
        QCoreApplication::instance()->installEventFilter(w);
    }
    return w;
}

}  // namespace

void qt_bridge::WatchQuitRequests() { watcher(); }

// A null text is dropped here, while the progress calls below turn null into an empty text.
void GuiAddMessage(const char *text)
{
    if (message_window && text && message_window->OutputOn())
        message_window->AddText(text, msg_tabbed_output != 0);
}

void GuiProgressFile(const char *text)
{
    if (progress_window && progress_output_on)
        progress_window->SetFile(text ? text : "");
}
void GuiGcppProgressFile(const char *text) { GuiProgressFile(text); }
void GuiProgressFileLine(const char *text, uint32_t line)
{
    if (progress_window && progress_output_on) {
        progress_window->SetFile(text ? text : "");
        progress_window->SetLine(line);
    }
}
void GuiProgressLine(uint32_t line)
{
    if (progress_window && progress_output_on)
        progress_window->SetLine(line);
}
void GuiProgressPercent(uint32_t percent)
{
    if (progress_window && progress_output_on)
        progress_window->SetPercent(percent);
}
void GuiProgressLinePercent(uint32_t count, uint32_t percent)
{
    if (progress_window && progress_output_on) {
        progress_window->SetLine(count);
        progress_window->SetPercent(percent);
    }
}
void GuiGcppProgressLinePercent(uint32_t count, uint32_t percent) { GuiProgressLinePercent(count, percent); }
void GuiProgressSetFileLabel(const char *text)
{
    if (progress_window)
        progress_window->SetFileLabel(text ? text : "");
}
void GuiProgressSetLineLabel(const char *text)
{
    if (progress_window)
        progress_window->SetLineLabel(text ? text : "");
}
void GuiProgressResetLabels()
{
    if (progress_window)
        progress_window->ResetLabels();
}
void GuiProgressClear()
{
    if (progress_window)
        progress_window->ClearValues();
}
void GuiDisableStop()
{
    if (main_window)
        main_window->DisableStop();
}
void GuiBrowseTree(BrowseItem **items, uint32_t count)
{
    if (main_window)
        main_window->BrowseTree(items, count);
}
void GuiBrowseList(BrowseItem **items, uint32_t count)
{
    if (main_window)
        main_window->BrowseList(items, count);
}

int ChangeWorkingDirectory(const char *path)
{
    if (!path)
        return -1;
    // An empty path means "stay here" and succeeds; chdir itself would fail on it.
    if (!*path)
        return 0;
    return chdir(path) == 0 ? 0 : -1;
}

// Runs the waiting events inside the caller's stack, so their handlers may call back into the
// shell during a run. True tells the caller that a quit was held back since the last call; without
// an application it is false.
bool GuiDispatchPending()
{
    // Must precede processEvents, or a quit dispatched by the first poll would not be caught.
    QuitWatcher *w = watcher();
    if (!w)
        return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    bool quit = w->seen;
    w->seen = false;
    return quit;
}

void GuiWaitForEvent()
{
    if (!QCoreApplication::instance()) {
        // With no event loop, no event can end the pause, so it is lifted here to keep a caller
        // that loops on run_paused from waiting forever.
        run_paused = 0;
        return;
    }
    // Blocks until there is something to process. A quit caught by the filter meanwhile stays in
    // seen for the next GuiDispatchPending.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int GuiMessageBox(const char *text, const char *title, int kind)
{
    // Null texts become empty ones, so a replacement behind message_box does not receive null from
    // here.
    return message_box(text ? text : "", title ? title : "", kind);
}
