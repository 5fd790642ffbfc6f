/*
 * Hosts the browse tree or list inside the main window and routes the control's requests back to
 * that window. MakeControl bundles these callbacks and builds either kind. The control receives
 * the addresses of slot_ and session_, which later calls read to find the current control and to
 * tell whether a session is still open. Closing and switching are sent as numbered commands to the
 * control in slot_.
 */
#include "shell/qtwin/tree_browse_view.h"

#include <QResizeEvent>

#include "shell/qtwin/engine_tree_view.h"
#include "shell/qtwin/source_position.h"
#include "shell/run/run_model.h"

// The items pointer and count are kept because MakeControl passes them on again for the other
// kind, so the array must stay valid while a switch is possible.
EngineBrowseView::EngineBrowseView(CMainWindow &main, bool tree, void **items, uint32_t count)
    : BrowseView(&main), main_(main), items_(items), count_(count)
{
    MakeControl(tree, 1);
}

QWidget *EngineBrowseView::MakeControl(bool tree, uint32_t kind)
{
    EngineTreeViewHooks hooks;
    CMainWindow *main = &main_;
    // The options come with the call, not from main_.options, and are copied into the request
    // before the source opens.
    hooks.open_source = [main](const std::string &path, uint32_t line, const OptionsRecord *options) {
        SourcePositionRequest r;
        r.parent = main;
        r.file = path;
        r.line = static_cast<int>(line);
        r.external = options->option_external_sourceview;
        r.colour = options->option_sourceview_color;
        r.font = options->option_sourceview_courier_font ? 11 : 10;
        r.devstudio = options->option_external_sourceview_devstudio;
        r.application = options->option_external_sourceview_application;
        OpenSourcePosition(r);
    };
    // A control that ends the session itself (Stop Browse among its own
    // commands) ends the main window's session with it; one that goes
    // because the other kind took over does not.
    hooks.ended = [this] {
        // A session_ still set means another control carries the session on, so the main window's
        // session stays.
        if (!session_ && main_.browse_session_active)
            main_.EndBrowseSession();
    };
    hooks.make_other = [this](bool to_tree, uint32_t k) { return MakeControl(to_tree, k); };
    hooks.switched = [this](bool) { main_.BrowseViewSwitched(); };
    hooks.show_box = [main](const std::string &text, const std::string &caption) {
        if (main->show_box)
            main->show_box(text, caption);
    };
    hooks.check_file_exists = [main](const std::string &path) {
        std::string caption = FileCheckCaption(path);
        // An empty caption means the file passes. Otherwise the box shows the path under that
        // caption, and the result is false even when no show_box is set.
        if (caption.empty())
            return true;
        if (main->show_box)
            main->show_box(path, caption);
        return false;
    };
    QWidget *control = tree ? MakeEngineTreeView(this, &main_.options, items_, count_, &slot_, &session_, hooks, kind)
                            : MakeEngineListView(this, &main_.options, items_, count_, &slot_, &session_, hooks, kind);
    control->setGeometry(rect());
    return control;
}

// QWidget deletes the children after this class's members are gone, so a handler still connected
// to this view would run too late.
EngineBrowseView::~EngineBrowseView()
{
    // The controls go with this view, which may go with the main window:
    // their end no longer ends a session.
    for (QObject *child : children())
        QObject::disconnect(child, nullptr, this, nullptr);
}

bool EngineBrowseView::IsTreeView() const
{
    return IsEngineTreeView(slot_);
}

// With slot_ null no command runs, but the main window's session still ends.
void EngineBrowseView::CloseBrowseView()
{
    if (slot_)
        RunEngineViewCommand(slot_, 10059);
    main_.EndBrowseSession();
}

void EngineBrowseView::SwitchView()
{
    // The current kind picks the command: a tree gets 11200, a list 11300.
    if (slot_)
        RunEngineViewCommand(slot_, IsTreeView() ? 11200 : 11300);
}

// Resizes each child widget, not just the one in slot_; an 800 by 600 event gives them all 800 and
// 600.
void EngineBrowseView::resizeEvent(QResizeEvent *event)
{
    BrowseView::resizeEvent(event);
    for (QObject *child : children())
        if (child->isWidgetType())
            ResizeEngineTreeView(static_cast<QWidget *>(child), event->size().width(), event->size().height());
}

BrowseView *MakeEngineBrowseView(CMainWindow &main, bool tree, void **items, uint32_t count)
{
    return new EngineBrowseView(main, tree, items, count);
}
