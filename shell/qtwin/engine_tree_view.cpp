/*
 * Builds the tree and the list view over the engine's browse items and connects them to the
 * caller's hooks, then lets the caller drive either one through a plain QWidget pointer. Each view
 * gets a way to create and announce its counterpart; the flag passed to those hooks is true for
 * the tree and false for the list. The later functions find the kind of view by dynamic_cast.
 */
#include "shell/qtwin/engine_tree_view.h"

#include <QObject>

#include "shell/views/browse_adapter.h"
#include "shell/views/list_view_qt.h"
#include "shell/views/tree_model.h"
#include "shell/views/tree_view_qt.h"

QWidget *MakeEngineTreeView(QWidget *parent, const OptionsRecord *options, void **items, uint32_t count,
                            QWidget **slot, int *session_active, const EngineTreeViewHooks &hooks, uint32_t kind)
{
    auto *tree =
        new CVorTreeView(parent, options, engine_browse_adapter(), items, count, kind, 0, slot, session_active);
    tree->open_source = hooks.open_source;
    if (hooks.make_other)
        tree->create_list_view = [make = hooks.make_other](uint32_t k) { return make(false, k); };
    if (hooks.switched)
        tree->switched_to_list = [switched = hooks.switched] { switched(false); };
    if (hooks.ended)
        QObject::connect(tree, &QObject::destroyed, parent, hooks.ended);
    return tree;
}

QWidget *MakeEngineListView(QWidget *parent, const OptionsRecord *options, void **items, uint32_t count,
                            QWidget **slot, int *session_active, const EngineTreeViewHooks &hooks, uint32_t kind)
{
    auto *list =
        new CVorListView(parent, options, engine_browse_adapter(), items, count, kind, 0, slot, session_active);
    list->open_source = hooks.open_source;
    list->show_box = hooks.show_box;
    list->check_file_exists = hooks.check_file_exists;
    if (hooks.make_other)
        list->create_tree_view = [make = hooks.make_other](uint32_t k) { return make(true, k); };
    if (hooks.switched)
        list->switched_to_tree = [switched = hooks.switched] { switched(true); };
    if (hooks.ended)
        QObject::connect(list, &QObject::destroyed, parent, hooks.ended);
    return list;
}

// Another kind of widget is simply stretched over the area. Null fails both casts and the last
// test, so nothing happens.
void ResizeEngineTreeView(QWidget *view, int width, int height)
{
    if (auto *tree = dynamic_cast<CVorTreeView *>(view))
        tree->ResizeToClient(width, height);
    else if (auto *list = dynamic_cast<CVorListView *>(view))
        list->ResizeToClient(width, height);
    else if (view)
        view->setGeometry(0, 0, width, height);
}

bool IsEngineTreeView(const QWidget *view)
{
    return dynamic_cast<const CVorTreeView *>(view) != nullptr;
}

// The close command has its own method in both views and does not reach OnCommand. Null or another
// kind of widget ignores the command.
void RunEngineViewCommand(QWidget *view, int id)
{
    if (auto *tree = dynamic_cast<CVorTreeView *>(view)) {
        if (id == MSG_CLOSE_BROWSE_VIEW)
            tree->OnCloseBrowseView();
        else
            tree->OnCommand(id);
    } else if (auto *list = dynamic_cast<CVorListView *>(view)) {
        if (id == MSG_CLOSE_BROWSE_VIEW)
            list->OnCloseBrowseView();
        else
            list->OnCommand(id);
    }
}
