// The browse list view of the window programs: a report list over the
// engine's browse items, files and directories that fills the main window's
// client area during a browse session. Every list, cell, order, text and menu
// comes from ListViewModel; this class turns the control's events into model
// calls, paints the rows and runs the exports' dialogs.
#pragma once
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/views/list_model.h"

class QMenu;
class ListRowsModel;
struct OptionsRecord;

class CVorListView : public QTreeView {
public:
    // As the tree view: main_window is the parent (null: the view stays
    // unshown and empty), owner_slot the main window's browse view field,
    // session_active the session flag cleared when the view ends the session.
    CVorListView(QWidget *main_window, const OptionsRecord *options, const BrowseAdapter &adapter, void **items,
                 uint32_t count, uint32_t view_mode, uint32_t view_kind, QWidget **owner_slot,
                 int *session_active);
    ~CVorListView() override;

    void ResizeToClient(int width, int height);
    // Commands 11300-11344, 10058 (Stop Browse).
    void OnCommand(int id);
    // MSG_CLOSE_BROWSE_VIEW: the program is closing during the session.
    void OnCloseBrowseView();
    // The right-button popup for a click at a viewport point, built (and the
    // model's selection set) without being shown.
    QMenu *BuildPopupMenu(const QPoint &point);
    void OnRButtonDown(const QPoint &point);
    // The column tooltip at a viewport point ("" for none).
    QString OnNeedText(const QPoint &point);
    // The row whose icon or label lies under a viewport point within the
    // first column, -1 for none.
    int HitTest(const QPoint &point) const;
    // Paints one cell of a row (the owner drawing of the rows).
    void DrawCell(QPainter *painter, const QRect &cell, int row, int column, bool selected) const;

    ListViewModel &list() { return model_; }

    std::function<void(const std::string &path, uint32_t line, const OptionsRecord *options)> open_source;
    // Creates the tree view over the same session; it writes itself into the
    // slot.
    std::function<QWidget *(uint32_t kind)> create_tree_view;
    // Called after the tree view took over.
    std::function<void()> switched_to_tree;
    // Dialogs (tests replace them): Source View's file, the export file ("":
    // cancelled), a message box, the file check of Source View.
    std::function<std::string()> choose_source_file;
    std::function<std::string(const std::string &default_name)> choose_export_file;
    std::function<void(const std::string &text, const std::string &caption)> show_box;
    std::function<bool(const std::string &path)> check_file_exists;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void OnInitialUpdate();
    void Refresh();
    void ExportToFile();
    void ExportToClipboard();
    void EndSession();

    ListViewModel model_;
    ListRowsModel *rows_model_ = nullptr;
    const OptionsRecord *options_;
    QWidget *main_window_;
    QWidget **owner_slot_;
    int *session_active_;
    std::vector<QIcon> images_;
    int char_widths_[128] = {};
};
