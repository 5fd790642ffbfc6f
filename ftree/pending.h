// Calls into parts of the function-tree engine that are still being written
// (report driver, hypertext pages, database, assembler parser). Their
// stand-ins live in ftree/pending.cpp; whoever writes one of them deletes
// its stand-in there.
#pragma once
#include <cstdint>
#include <string>

struct FunctionEntry;
// MASM procedure names joined with their calls.
void ftree_link_masm_procedures();
// Critical call path ("-n").
void ftree_write_critical_path(FunctionEntry **items, uint32_t count);
// Tables, scanned file list, graph files, tag files and limits list.
void ftree_write_exports(FunctionEntry **items, uint32_t count);
// Boxed legend of the tree notation at the top of the main text list.
void write_list_legend();
// Hands the item array to the browse views.
void ftree_browse(FunctionEntry **items, uint32_t count);
// Function database: write it ("-G"); read it before the sources ("-g");
// close its tables.
void ftree_write_database(FunctionEntry **items, uint32_t count);
void ftree_read_database();
void ftree_close_tables();
// Assembler sources (.ASM, .S).
void ftree_parse_asm_file(const char *extension);
