// Console form of the shell's services: messages go to standard output, the
// progress window does not exist, boxes never block.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/bridge.h"


namespace console_bridge {
std::string *capture = nullptr;
int default_answer = GUI_ANSWER_YES;
void (*dispatch_hook)() = nullptr;
void (*browse_hook)(BrowseItem **, uint32_t, bool) = nullptr;
bool messages_on = true;
std::string file_label = "File: ";
std::string line_label = "Line: ";
}

using namespace console_bridge;

void GuiAddMessage(const char *text)
{
    if (!messages_on || !text)
        return;
    if (capture) {
        capture->append(text);
        return;
    }
    // Standard output is flushed at the end of every source file, before a
    // question and before a fatal box, not after every message.
    fputs(text, stdout);
}

void GuiProgressFile(const char *) {}
void GuiGcppProgressFile(const char *) {}
void GuiProgressFileLine(const char *, uint32_t) {}
void GuiProgressLine(uint32_t) {}
void GuiProgressPercent(uint32_t) {}
void GuiProgressLinePercent(uint32_t, uint32_t) {}
void GuiGcppProgressLinePercent(uint32_t, uint32_t) {}
void GuiProgressSetFileLabel(const char *text) { file_label = text ? text : ""; }
void GuiProgressSetLineLabel(const char *text) { line_label = text ? text : ""; }
void GuiProgressResetLabels()
{
    file_label = "File: ";
    line_label = "Line: ";
}
void GuiProgressClear() {}
void GuiDisableStop() {}
// No browse views in the console: a session ends at once, unless a test
// plays one.
void GuiBrowseTree(BrowseItem **items, uint32_t count)
{
    if (browse_hook)
        browse_hook(items, count, false);
}
void GuiBrowseList(BrowseItem **items, uint32_t count)
{
    if (browse_hook)
        browse_hook(items, count, true);
}

int ChangeWorkingDirectory(const char *path)
{
    if (!path)
        return -1;
    if (!*path)
        return 0;
    return chdir(path) == 0 ? 0 : -1;
}

bool GuiDispatchPending()
{
    if (dispatch_hook)
        dispatch_hook();
    return false;
}

void GuiWaitForEvent()
{
    // No event source in the console: a paused run would wait for ever, so a
    // test hook plays the user's Continue or Abort.
    if (dispatch_hook)
        dispatch_hook();
    else
        run_paused = 0;
}

int GuiMessageBox(const char *text, const char *title, int kind)
{
    if (kind == GUI_BOX_YESNO) {
        if (!capture && isatty(STDIN_FILENO)) {
            fflush(stdout);
            int c = getchar();
            int answer = (c == 'y' || c == 'Y') ? GUI_ANSWER_YES : GUI_ANSWER_NO;
            while (c != '\n' && c != EOF)
                c = getchar();
            return answer;
        }
        return default_answer;
    }
    // A fatal box only prints.
    if (!capture) {
        fflush(stdout);
        fprintf(stderr, "%s: %s\n", title, text);
    }
    return GUI_ANSWER_OK;
}
