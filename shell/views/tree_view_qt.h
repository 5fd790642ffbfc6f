// The browse tree view of the window programs: a tree control over the
// engine's browse items that fills the main window's client area during a
// browse session. Every list, relation, text and menu comes from
// TreeViewModel; this class only turns the control's events into model calls.
// The control reads the model's nodes through TreeNodeModel, which makes no
// object per node: a list of 50,000 nodes costs the control only the rows it
// lays out and paints.
#pragma once
#include <QAbstractItemModel>
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/views/tree_model.h"

class QMenu;
struct OptionsRecord;

// The 13 images of the browse views (0 item, 1 function, 2 class, 3 struct,
// 4 union, 5 enum, 6 interface, 8 file, 9 scanned file, 10 include-only
// file, 11 directory list marker, 12 directory).
std::vector<QIcon> BrowseViewImages();
// Adds a popup description to a menu; a chosen command calls run with its id
// (the information lines have no command).
void AddMenuEntries(QMenu *menu, const std::vector<MenuEntry> &entries, QObject *owner,
                    const std::function<void(int)> &run);

// The file dialog of Source View ("" when cancelled).
std::string ChooseSourceFileDialog(QWidget *parent);

// The nodes of a TreeViewModel as an item model of one column: a row's
// internal pointer is its TreeNode. The model's walks poll window events
// while nodes are replaced, so the control must not reach nodes then: the
// whole tree is withdrawn (no rows) before a list or an explosion replaces
// it, and a node being expanded or collapsed shows no children until its
// new ones are in place.
class TreeNodeModel : public QAbstractItemModel {
public:
    TreeNodeModel(const TreeViewModel &nodes, const std::vector<QIcon> &images, QObject *parent);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of a node (invalid while withdrawn or below the shown depth).
    QModelIndex IndexOf(const TreeNode *node) const;
    static TreeNode *NodeOf(const QModelIndex &index);

    // The whole tree leaves the control, and comes back.
    void Withdraw();
    void Restore();
    bool withdrawn() const { return withdrawn_; }
    // A node's children leave the control while they are replaced, and the
    // new ones join it.
    void BeginChildren(const TreeNode *node);
    void EndChildren(const TreeNode *node);

private:
    int ShownChildren(const TreeNode *node) const;

    const TreeViewModel &nodes_;
    const std::vector<QIcon> &images_;
    bool withdrawn_ = false;
    const TreeNode *emptied_ = nullptr;
};

class CVorTreeView : public QTreeView {
public:
    // main_window: parent of the control (null: the view stays unshown and
    // empty); owner_slot: the main window's browse view field, holding the
    // view while it lives; session_active: the main window's session flag,
    // cleared when the view ends the session.
    CVorTreeView(QWidget *main_window, const OptionsRecord *options, const BrowseAdapter &adapter,
                 void **items, uint32_t count, uint32_t view_mode, uint32_t view_kind, QWidget **owner_slot,
                 int *session_active);
    ~CVorTreeView() override;

    void ResizeToClient(int width, int height);
    // Commands 11200-11249, 10058 (Stop Browse).
    void OnCommand(int id);
    // MSG_CLOSE_BROWSE_VIEW: the program is closing during the session.
    void OnCloseBrowseView();
    // The right-button popup for a click at a point of the view: built (and
    // the selection of the model set) without being shown.
    QMenu *BuildPopupMenu(const QPoint &point);
    void OnRButtonDown(const QPoint &point);
    // The tooltip text of the node at a point ("" for none).
    QString OnNeedText(const QPoint &point);

    TreeViewModel &model() { return model_; }
    // The control's row of a model node, and the reverse.
    QModelIndex IndexOf(const TreeNode *node) const { return nodes_->IndexOf(node); }
    static TreeNode *NodeOf(const QModelIndex &index) { return TreeNodeModel::NodeOf(index); }

    // Opening a source position (path, line) with the options' source-view
    // settings: the source view's entry, supplied by the main window.
    std::function<void(const std::string &path, uint32_t line, const OptionsRecord *options)> open_source;
    // Creates the list view over the same session (kind: BROWSE_ITEMS,
    // BROWSE_FILES or BROWSE_DIRECTORIES); it writes itself into the slot.
    std::function<QWidget *(uint32_t kind)> create_list_view;
    // Called after the list view took over (the main window enables
    // Browse > Tree View and greys Browse > List View).
    std::function<void()> switched_to_list;
    // The file dialog of Source View (tests replace it).
    std::function<std::string()> choose_source_file;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void OnInitialUpdate();
    void OnItemExpanding(const QModelIndex &index, bool expand);
    void ExpandDirectory(TreeNode *node);
    // Shows the model's nodes again after a change: the expanded nodes and
    // the selected node.
    void Rebuild();
    TreeNode *HitTest(const QPoint &point) const;
    void EndSession();

    TreeViewModel model_;
    TreeNodeModel *nodes_ = nullptr;
    const OptionsRecord *options_;
    QWidget *main_window_;
    QWidget **owner_slot_;
    int *session_active_;
    bool rebuilding_ = false;
    std::vector<QIcon> images_;
};
