// Stand-ins for the parts of the function-tree engine that are still being
// written. Each is the least that lets a run go on; whoever implements one
// of these names deletes its stand-in here in the same commit.
#include "ftree/pending.h"

#include <cctype>

#include "core/engine.h"
#include "core/scanner.h"
#include "core/stats.h"
#include "ftree/model.h"
#include "ftree/parser.h"
#include "ftree/settings.h"


// Legend of the main text list (stand-in): none yet.
void write_list_legend() {}

// Hypertext pages (stand-in): the main page name for the identical-names
// check; no page is written.
static std::string html_main_page_name;

void ftree_html_set_page_names()
{
    html_main_page_name.clear();
    for (char c : html_prefix)
        html_main_page_name += (char)std::tolower((unsigned char)c);
    html_main_page_name += ".htm";
}

const std::string &ftree_html_main_page()
{
    return html_main_page_name;
}

bool ftree_html_open_pages()
{
    return true;
}

void ftree_html_close_pages() {}
void ftree_html_write_frameset() {}

// Page set of the hypertext output (stand-in): no page is written, so
// nothing links to one.
std::string html_calltree_page;
std::string html_files_page;
std::string html_stat_page;
FILE *html_stat_stream = nullptr;
void html_write_goto_links(FILE *) {}
void rtf_write_contents_links() {}
uint32_t html_file_anchor_number(const FileRecord *) { return 0; }

