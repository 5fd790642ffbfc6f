#include "shell/qtwin/engine_tree_view.h"

#include <QObject>

#include "shell/views/browse_adapter.h"
#include "shell/views/tree_model.h"
#include "shell/views/tree_view_qt.h"

QWidget *MakeEngineTreeView(QWidget *parent, const OptionsRecord *options, void **items, uint32_t count,
                            QWidget **slot, int *session_active, const EngineTreeViewHooks &hooks)
{
    auto *tree = new CVorTreeView(parent, options, engine_browse_adapter(), items, count, BROWSE_ITEMS, 0, slot,
                                  session_active);
    tree->open_source = hooks.open_source;
    if (hooks.ended)
        QObject::connect(tree, &QObject::destroyed, parent, hooks.ended);
    return tree;
}

void ResizeEngineTreeView(QWidget *view, int width, int height)
{
    if (auto *tree = dynamic_cast<CVorTreeView *>(view))
        tree->ResizeToClient(width, height);
    else if (view)
        view->setGeometry(0, 0, width, height);
}
