// Makes the tree view control of shell/views over the engine's items, for the
// main window's browse session (kept apart from the main window's header,
// whose command names the views' header also defines).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class QWidget;
struct OptionsRecord;

struct EngineTreeViewHooks {
    // Opens a source position (path, line) with the options' settings.
    std::function<void(const std::string &path, uint32_t line, const OptionsRecord *options)> open_source;
    // The tree ended the session itself and is going away.
    std::function<void()> ended;
};

// The control, a child of parent filling it; resize it with ResizeEngineTreeView.
QWidget *MakeEngineTreeView(QWidget *parent, const OptionsRecord *options, void **items, uint32_t count,
                            QWidget **slot, int *session_active, const EngineTreeViewHooks &hooks);
void ResizeEngineTreeView(QWidget *view, int width, int height);
