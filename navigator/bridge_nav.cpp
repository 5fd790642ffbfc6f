// The shell services that the core's message and table layers call, in the
// form of the console navigators: a message (the fatal ones: out of memory)
// goes to standard error and the output stream, no box is shown, there is
// no window to poll.
#include "navigator/navigator.h"
#include "core/bridge.h"

void GuiAddMessage(const char *text)
{
    if (text)
        nav_print_error("%s", text);
}

int GuiMessageBox(const char *, const char *, int kind)
{
    return kind == GUI_BOX_YESNO ? GUI_ANSWER_NO : GUI_ANSWER_OK;
}

bool GuiDispatchPending()
{
    return false;
}

void GuiWaitForEvent() {}
