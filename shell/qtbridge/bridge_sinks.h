// What the window form of the bridge reaches of the window: the two panes and
// the main window, each through a small interface so the bridge can be tested
// against recording sinks. A null pointer makes the calls to it do nothing.
#pragma once
#include <cstdint>
#include <string>

struct BrowseItem;

namespace qt_bridge {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual bool OutputOn() const = 0;
    virtual void AddText(const std::string &text, bool tabbed) = 0;
};

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetFile(const std::string &text) = 0;
    virtual void SetLine(uint32_t count) = 0;
    virtual void SetPercent(uint32_t percent) = 0;
    virtual void SetFileLabel(const std::string &text) = 0;
    virtual void SetLineLabel(const std::string &text) = 0;
    virtual void ResetLabels() = 0;
    virtual void ClearValues() = 0;
};

class MainSink {
public:
    virtual ~MainSink() = default;
    virtual void DisableStop() = 0;
    virtual void BrowseTree(BrowseItem **items, uint32_t count) = 0;
    virtual void BrowseList(BrowseItem **items, uint32_t count) = 0;
    // A quit request while a run is on the stack: true when a browse session
    // took it (the session ends and the run is aborted).
    virtual bool QuitDuringBrowse() { return false; }
};

extern MessageSink *message_window;
extern ProgressSink *progress_window;
extern MainSink *main_window;
extern int progress_output_on;

// Makes sure quit requests are watched while a run is on the stack (the
// watcher is otherwise installed by the first dispatch of a poll).
void WatchQuitRequests();

// Yes/no and fatal boxes; tests install an answer.
extern int (*message_box)(const char *text, const char *title, int kind);

}  // namespace qt_bridge
