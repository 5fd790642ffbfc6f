#include "shell/qtwin/tree_browse_view.h"

#include <QResizeEvent>

#include "shell/qtwin/engine_tree_view.h"
#include "shell/qtwin/source_position.h"

TreeBrowseView::TreeBrowseView(CMainWindow &main, void **items, uint32_t count) : BrowseView(&main), main_(main)
{
    EngineTreeViewHooks hooks;
    hooks.open_source = [&main](const std::string &path, uint32_t line, const OptionsRecord *options) {
        SourcePositionRequest r;
        r.parent = &main;
        r.file = path;
        r.line = static_cast<int>(line);
        r.external = options->option_external_sourceview;
        r.colour = options->option_sourceview_color;
        r.font = options->option_sourceview_courier_font ? 11 : 10;
        r.devstudio = options->option_external_sourceview_devstudio;
        r.application = options->option_external_sourceview_application;
        OpenSourcePosition(r);
    };
    // The tree ends the session itself (Stop Browse among its own commands):
    // the main window's session ends with it.
    CMainWindow *main_window = &main;
    hooks.ended = [main_window] {
        if (main_window->browse_session_active)
            main_window->EndBrowseSession();
    };
    tree_ = MakeEngineTreeView(this, &main.options, items, count, &slot_, &tree_session_, hooks);
}

TreeBrowseView::~TreeBrowseView()
{
    // The tree goes with this view, which may go with the main window: its
    // end no longer ends a session.
    if (tree_) {
        QObject::disconnect(tree_, nullptr, this, nullptr);
        delete tree_.data();
    }
}

void TreeBrowseView::CloseBrowseView()
{
    main_.EndBrowseSession();
}

void TreeBrowseView::resizeEvent(QResizeEvent *event)
{
    BrowseView::resizeEvent(event);
    ResizeEngineTreeView(tree_, event->size().width(), event->size().height());
}

BrowseView *MakeEngineBrowseView(CMainWindow &main, bool tree, void **items, uint32_t count)
{
    if (!tree)
        return nullptr;
    return new TreeBrowseView(main, items, count);
}
