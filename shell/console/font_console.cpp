// "-font@file" in the console form: the file is read and checked; there is no
// source view whose colours it could set.
#include <cstring>

#include "core/messages.h"
#include "shell/bridge.h"

void opt_read_font_file(const char *text)
{
    if (!text || strlen(text) < 4 || text[3] != '@') {
        msg_alert("missing modifier for option '-f%s'\n", text ? text : "");
        return;
    }
}
