// The main window of a generator program: menus, the two panes, the run
// control around engine_main.
#pragma once
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/options/ini_frame.h"
#include "shell/options/options.h"
#include "shell/qtbridge/bridge_sinks.h"
#include "shell/run/run_model.h"

class CMsgWindow;
class CProgressWindow;
class CSignOnWindow;
class CMainWindow;
class QAction;
class QEventLoop;

// A browse view as the main window sees it: it covers the panes for the
// length of a session. CloseBrowseView is MSG_CLOSE_BROWSE_VIEW: the view
// closes and ends the session (EndBrowseSession).
class BrowseView : public QWidget {
public:
    using QWidget::QWidget;
    virtual bool IsTreeView() const = 0;
    virtual void CloseBrowseView() = 0;
    // Becomes the other kind of view (tree <-> list).
    virtual void SwitchView() = 0;
};
// Makes the view of a session over the engine's items; null when no view
// can be made (the session then ends at once and the engine goes on).
using BrowseViewFactory =
    std::function<BrowseView *(CMainWindow &main, bool tree, void **items, uint32_t count)>;

// The strings that tell the programs apart.
struct ProgramStrings {
    std::string program_name;   // 3000
    std::string window_title;   // 3001
    std::string all_files;      // 3003
};

class CMainWindow : public QMainWindow, public qt_bridge::MainSink, public OutputSwitches {
public:
    CMainWindow(const ProgramStrings &strings, std::vector<std::string> program_words);
    ~CMainWindow() override;

    int running = 0;
    int batch_mode = 0;
    int close_after_run = 0;
    int browse_session_active = 0;
    int last_result = 0;
    bool wd_failed = false;
    std::string ini_path, program_name, window_title, database_name;
    std::string directory_before_wd, wd_directory;
    std::vector<std::string> program_words;
    OptionsRecord options;
    FileLists file_lists;
    CMsgWindow *message_pane = nullptr;
    CProgressWindow *progress_pane = nullptr;
    MenuModel menu;

    // Questions asked by the run control (yes/no); tests answer them.
    std::function<bool(const std::string &text, const std::string &caption)> ask_yes;
    std::function<void(const std::string &text, const std::string &caption)> show_box;
    // The single-file dialog of Source View and Browse: the chosen path, or
    // "" when cancelled; tests answer it.
    std::function<std::string(const std::string &title, const std::string &filter)> choose_file;

    // The start-up picture: shown for signon_milliseconds, not in batch mode.
    static inline int signon_milliseconds = 8000;
    QPointer<CSignOnWindow> signon_window;
    int signon_timer = 0;
    bool signon_shown_ = false;
    void CloseSignOn();

    // Browse sessions.
    BrowseViewFactory browse_view_factory;
    QPointer<BrowseView> browse_view;
    void BrowseInView(bool tree, void **items, uint32_t count);
    void PumpBrowseMessages();
    // Ends the session's loop (Stop Browse, the view's close, a quit).
    void EndBrowseSession();
    // The view switched between tree and list: the Browse menu follows.
    void BrowseViewSwitched();
    // Answer to the end of the desktop session: false refuses it.
    bool QueryEndSession();

    void OnCommand(int id);
    QAction *Action(int id) const;
    QMenu *Popup(int position) const { return popups_[static_cast<size_t>(position)]; }
    void RunAnalysis();
    void StartBatch();
    QMenu *BuildStatusPopup();

    // MainSink
    void DisableStop() override;
    void BrowseTree(BrowseItem **items, uint32_t count) override;
    void BrowseList(BrowseItem **items, uint32_t count) override;
    // OutputSwitches
    int ProgressOutputOn() override;
    void SetProgressOutputOn(int on) override;
    void ShowProgressOutput(int on) override;
    int MessageOutputOn() override;
    void EnableMessageOutput(int on) override;
    void AddMessage(const std::string &text) override;
    void RemoveLastMessageLine() override;
    void SetMenuCheck(int command_id, bool checked) override;
    void DelayWithPump(unsigned milliseconds) override;
    bool QuitDuringBrowse() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenus();
    void ApplyMenu();
    QAction *AddItem(QMenu *menu, int id, const char *text);
    void HelpRun(int OptionsRecord::*field);
    void BrowseCommand(bool tree);
    void SourceViewCommand();
    void SourceViewOptionsCommand();
    bool CheckFileExists(const std::string &path);
    void SelectListFiles(int command);
    void ClearFiles();
    void ClearOptions();
    void ReadIniCommand();
    void WriteIniCommand();
    int ConfirmCloseWhileRunning();
    QEventLoop *browse_loop_ = nullptr;
    std::string all_files_filter_;
    std::map<int, QAction *> actions_;
    std::array<QMenu *, 8> popups_{};
};
