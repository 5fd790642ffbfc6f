// "-font@file" in the console form: the colour and style description file is
// read line by line; there is no source view whose colours it could set, so
// the lines of the form key=value are only taken apart.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/options.h"
#include "core/bridge.h"

// Lines read from the last colour description file that held a key, an "="
// and a value.
static unsigned font_setting_lines = 0;

// Reads one line of the description file.
static void read_font_line(FILE *stream)
{
    std::string line;
    int c;
    while ((c = getc(stream)) != EOF && c != '\n') {
        if (line.size() < OPT_WORD_MAX)
            line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    size_t equal = line.find('=');
    if (equal == std::string::npos)
        return;
    size_t key_start = line.find_first_not_of(" \t");
    if (key_start == std::string::npos || key_start >= equal)
        return;
    if (line.find_first_not_of(" \t", equal + 1) == std::string::npos)
        return;
    ++font_setting_lines;
}

void opt_read_font_file(const char *text)
{
    if (!text || strlen(text) < 4 || text[3] != '@') {
        msg_alert("missing modifier for option '-f%s'\n", text ? text : "");
        return;
    }
    font_setting_lines = 0;
    opt_read_command_file(text + 4, read_font_line, "error option '-font@': no file specified\n",
                          "error option '-font@': can't open file %s\n");
}
