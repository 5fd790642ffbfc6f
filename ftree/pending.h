// Calls into parts of the function-tree engine that are still being written
// (report driver, hypertext pages, database, assembler parser). Their
// stand-ins live in ftree/pending.cpp; whoever writes one of them deletes
// its stand-in there.
#pragma once
#include <cstdint>
#include <string>

struct FunctionEntry;
// Boxed legend of the tree notation at the top of the main text list.
void write_list_legend();
// Hypertext pages: page names from the prefix, opening and closing the five
// pages, the frame set.
void ftree_html_set_page_names();
const std::string &ftree_html_main_page();
bool ftree_html_open_pages();
void ftree_html_close_pages();
void ftree_html_write_frameset();
// Function database: write it ("-G"); read it before the sources ("-g");
// close its tables.
void ftree_write_database(FunctionEntry **items, uint32_t count);
void ftree_read_database();
void ftree_close_tables();
