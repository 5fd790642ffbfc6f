// Makes the browse view controls of shell/views (the tree view and the list
// view) over the engine's items, for the main window's browse session (kept
// apart from the main window's header, whose command names the views' header
// also defines).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class QWidget;
struct OptionsRecord;

struct EngineTreeViewHooks {
    // Opens a source position (path, line) with the options' settings.
    std::function<void(const std::string &path, uint32_t line, const OptionsRecord *options)> open_source;
    // The control ended the session itself and is going away.
    std::function<void()> ended;
    // Makes the other control over the same session (tree: a tree view;
    // kind: BROWSE_ITEMS 1, BROWSE_FILES 2 or BROWSE_DIRECTORIES 0x20000).
    std::function<QWidget *(bool tree, uint32_t kind)> make_other;
    // The other control took over.
    std::function<void(bool to_tree)> switched;
    // A message box (text, caption) and the file check of Source View.
    std::function<void(const std::string &text, const std::string &caption)> show_box;
    std::function<bool(const std::string &path)> check_file_exists;
};

// A control, a child of parent filling it; slot receives it while it lives.
QWidget *MakeEngineTreeView(QWidget *parent, const OptionsRecord *options, void **items, uint32_t count,
                            QWidget **slot, int *session_active, const EngineTreeViewHooks &hooks,
                            uint32_t kind = 1);
QWidget *MakeEngineListView(QWidget *parent, const OptionsRecord *options, void **items, uint32_t count,
                            QWidget **slot, int *session_active, const EngineTreeViewHooks &hooks,
                            uint32_t kind = 1);
void ResizeEngineTreeView(QWidget *view, int width, int height);
// True for a tree view control.
bool IsEngineTreeView(const QWidget *view);
// Runs a command of a control (List View 11200 of a tree, Tree View 11300
// of a list, Stop Browse 10058, the close message 10059).
void RunEngineViewCommand(QWidget *view, int id);
