// Services of the window shell that the engines and the core call during a run.
// Two forms link against this header: the window form (Qt) and the console form
// (shell/console), which prints messages to standard output and shows no progress.
#pragma once
#include <cstdint>
#include <string>

// The engine's item array of a browse session. The shell never looks inside an
// item: the views give each one back to the engine's browse adapter.
struct BrowseItem;

// The bridge functions have C linkage, so one shell serves both engines.
extern "C" {
void GuiAddMessage(const char *text);
void GuiProgressFile(const char *text);
void GuiGcppProgressFile(const char *text);
void GuiProgressFileLine(const char *text, uint32_t line);
void GuiProgressLine(uint32_t line);
void GuiProgressPercent(uint32_t percent);
void GuiProgressLinePercent(uint32_t count, uint32_t percent);
void GuiGcppProgressLinePercent(uint32_t count, uint32_t percent);
void GuiProgressSetFileLabel(const char *text);
void GuiProgressSetLineLabel(const char *text);
void GuiProgressResetLabels();
void GuiProgressClear();
void GuiDisableStop();

void GuiBrowseTree(BrowseItem **items, uint32_t count);
void GuiBrowseList(BrowseItem **items, uint32_t count);

// 0 on success or for an empty path, -1 for a null path or when the directory
// cannot be made current.
int ChangeWorkingDirectory(const char *path);

// Reads a source-view colour file named by "-font@file"; text is the option
// word behind its first letter ("ont@file").
void opt_read_font_file(const char *text);

// Dispatches pending window events once. Returns true when a quit request was
// taken from the queue (it is not dispatched). The console form has no queue.
bool GuiDispatchPending();
// Blocks until at least one event arrives (used while a run is paused).
void GuiWaitForEvent();

// Run-control flags, owned by the shell, zeroed before and after every run.
extern int32_t run_paused;
extern int32_t run_stop_requested;
extern int32_t run_abort_requested;
extern int32_t run_abort_lock;

// Browse requests for one run.
extern int32_t browse_tree_requested;
extern int32_t browse_list_requested;
extern int32_t browse_database_only;

// While 1 the message pane keeps tab characters.
extern int32_t msg_tabbed_output;

// Message boxes. kind: the buttons and icon asked for.
enum GuiBoxKind { GUI_BOX_FATAL = 1, GUI_BOX_YESNO = 2 };
enum GuiBoxAnswer { GUI_ANSWER_OK = 1, GUI_ANSWER_YES = 6, GUI_ANSWER_NO = 7 };
int GuiMessageBox(const char *text, const char *title, int kind);
}

// Console form only: hooks for tests and drivers.
namespace console_bridge {
// When set, messages are appended here instead of being printed.
extern std::string *capture;
// Answer a yes/no box takes when standard input is not a terminal
// (default: yes, which does what the command line asked).
extern int default_answer;
// Called by every GuiDispatchPending, so a test can play the user's commands.
extern void (*dispatch_hook)();
// Called by GuiBrowseTree (list false) and GuiBrowseList (list true) with the
// engine's item array, so a test can play a browse session.
extern void (*browse_hook)(BrowseItem **items, uint32_t count, bool list);
// Message output on/off (the shell's message flag).
extern bool messages_on;
// Last texts shown in the progress window fields (progress is off in the
// console form, but the labels are kept).
extern std::string file_label, line_label;
}
