// The source view: a top-level window with a numbered, coloured window of
// lines of one source file around a target line, and its link pane, which
// looks identifiers up in the engine's model (tips, double clicks, the
// relation dialogs), and offers the recent positions, help files and moves.
#pragma once
#include <QAbstractScrollArea>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "shell/source/source_window.h"

struct BrowseItem;
struct FileRecord;
class CSourceView;
class QListWidget;

// Program-wide state of the one source view.
extern QPointer<CSourceView> source_view;
extern int source_loading;
extern RecentPositions source_recent;
// Starts a program without a shell, the words as its argument vector;
// false with the reason when it cannot start. Tests record the calls.
extern std::function<bool(const QStringList &words, QString *error)> source_start_process;
// The message box of the source view ("Source View Error"); tests record it.
extern std::function<void(const std::string &text, const std::string &title)> source_view_box;

// The position under the mouse: the engine's handles that tips and clicks
// use. The end of a run frees the model under them: the main window calls
// SourceViewForgetItems then.
void SourceViewForgetItems();

class CMsgLinkWindow : public QAbstractScrollArea {
public:
    CMsgLinkWindow(CSourceView *parent, const QFont &font);
    ~CMsgLinkWindow() override;

    struct PaneLine {
        std::string text;
        std::vector<ColourSpan> spans;
        bool selected = false;
    };
    std::vector<PaneLine> lines;
    bool colour_on = true;
    std::string word_under_mouse;
    BrowseItem *item_under_mouse = nullptr, *tip_item = nullptr, *clicked_item = nullptr;
    FileRecord *include_under_mouse = nullptr, *tip_include = nullptr, *clicked_file = nullptr;

    void Clear();
    void AddLine(std::string text, std::vector<ColourSpan> spans);
    void ShowLine(int line);
    void CopySelection();
    void SelectAll(bool selected);
    // The look-up at a point of the viewport: the item (definition mode) or
    // the include file (include mode) under it, with its file and line.
    void *FindItemAt(QPoint point, std::string &file, unsigned &line, bool toggle, bool include_mode);
    std::string GetTipText() const;
    void ForgetItems();
    void OnCommand(int id);
    // The popup at a viewport point (tests call it and pick an action).
    QMenu *BuildPopup(QPoint point);
    int LineFromPoint(int y) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    bool viewportEvent(QEvent *) override;

private:
    void UpdateScrollBars();
    int LineHeight() const;
    CSourceView *view_;
    size_t longest_ = 0;
    QPoint click_point_;
};

// The list of one relation of an item (or of the items a file defines).
class CCallDialog : public QDialog {
public:
    enum { IDC_LIST = 5470 };
    CCallDialog(BrowseItem *item, FileRecord *file, int relation, QPoint position, QWidget *parent);
    QListWidget *List() const { return list_; }
    std::string result;
    static QString Title(int relation, bool type_tool);

public slots:
    void accept() override;   // OnOK

protected:
    void showEvent(QShowEvent *) override;

private:
    QListWidget *list_;
    QPoint position_;
};

class CSourceView : public QWidget {
public:
    CSourceView(QWidget *owner, const std::string &title_prefix, bool colour, bool courier);
    ~CSourceView() override;

    CMsgLinkWindow *pane = nullptr;
    std::string path;
    unsigned target = 1, first = 1, last = 1, current = 1, end_of_file_line = 0;
    bool colour_on = true;
    uint32_t tool_mask = 0;
    std::vector<std::string> help_files;
    void SetLook(bool colour, bool courier);

    void LoadFile(const std::string &file, unsigned target_line, unsigned before, unsigned after);
    void GoTop();
    void GoUp();
    void GoDown();
    void GoBottom();
    // The window size and its context (a fifth of it).
    static constexpr unsigned SIZE = 500, CONTEXT = 100;

protected:
    void closeEvent(QCloseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;

private:
    std::string title_prefix_;
    QPointer<QWidget> owner_;
    bool close_pending_ = false;
    int last_key_ = 0;
};

// Developer Studio is not on Linux: the link always reports "not found".
void OpenInDevStudio(const std::string &path, unsigned line);
