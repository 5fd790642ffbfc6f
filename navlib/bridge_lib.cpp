// The shell services that the core's message and table layers call, in the
// form of the query libraries: messages go to nav_output_hook; no box is
// shown: a fatal message goes to the host's navlib_host_message when it has
// one, else to standard error.
#include <cstdio>
#include <string>

#include "navlib/navlib.h"
#include "navlib/query.h"
#include "core/bridge.h"

void GuiAddMessage(const char *text)
{
    if (text)
        nav_output_hook(text);
}

int GuiMessageBox(const char *text, const char *title, int kind)
{
    std::string message = std::string(title ? title : "") + ": " + (text ? text : "") + "\n";
    if (navlib_host_message)
        navlib_host_message(message.c_str());
    else
        std::fputs(message.c_str(), stderr);
    return kind == GUI_BOX_YESNO ? GUI_ANSWER_NO : GUI_ANSWER_OK;
}

bool GuiDispatchPending()
{
    return false;
}

void GuiWaitForEvent() {}
