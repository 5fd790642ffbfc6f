// The option list and the source list written beside an analysis database.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/dbf.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/outputs.h"
#include "core/strlist.h"
#include "core/utils.h"

namespace {

// Writes two string lists to text files, one node per line, at paths derived from the database
// base or a default name. Both go through one helper; if opening one file yields null, that list
// is skipped and the other is still tried.
void write_list(const char *default_name, const char *suffix, StringNode *list, const char *format)
{
    // With database_base "out/project.dbf" and suffix ".opt" this gives "out/projec.opt"; the
    // default name serves only when the base yields no name.
    std::string name = dbf_table_path(default_name, suffix);
    // Points into name, which must stay unchanged until the close below has used it.
    const char *path = name.c_str();
    FILE *stream = output_open_reported(path, "w", "error opening %s: %s\n");
    if (!stream)
        return;
    // A null text still yields a line, "-" for options or an empty one for sources, because %s
    // needs a valid string.
    for (StringNode *node = list; node; node = node->next)
        checked_fprintf(stream, format, node->text ? node->text : "");
    output_close_reported(stream, path);
}

}  // namespace

void dbf_write_argument_lists(const char *option_default, const char *option_suffix,
                              const char *source_default, const char *source_suffix)
{
    write_list(option_default, option_suffix, option_list, "-%s\n");
    write_list(source_default, source_suffix, file_argument_list, "%s\n");
}
