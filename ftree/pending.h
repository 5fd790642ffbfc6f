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
// Function database: write it ("-G"); read it before the sources ("-g");
// close its tables.
void ftree_write_database(FunctionEntry **items, uint32_t count);
void ftree_read_database();
void ftree_close_tables();
// Fills the model from the browse-information file that the read base names;
// a failure ends the run.
void ftree_import_browse_info();
