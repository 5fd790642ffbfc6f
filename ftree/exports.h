// Outputs of the function tree for other tools and the critical call path:
// tab-separated tables, metrics limits list, Rose petal files, VCG, GML, DOT
// and daVinci graphs, TAGS and CTAGS files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct FunctionEntry;

// Critical call path of the main list ("-n", "-na").
void ftree_write_critical_path(FunctionEntry **items, uint32_t count);

// Every selected export in its fixed order (also in a "-N" run): tables,
// scanned file list, petal files, VCG, GML, DOT, daVinci, TAGS, CTAGS,
// limits list.
void ftree_write_exports(FunctionEntry **items, uint32_t count);

// "-e": ZOKITEMS.TXT, ZOKFILES.TXT, ZOKDIRS.TXT.
void ftree_write_tables(FunctionEntry **items, uint32_t count);
// ZOKLIMIT.LST for the metrics limits given.
void ftree_write_limits(FunctionEntry **items, uint32_t count);

// "-RATIONAL": ZOK.PTL and ZOK_FSM.PTL.
void ftree_write_petal_class(FunctionEntry **items, uint32_t count);
void ftree_write_petal_fsm(FunctionEntry **items, uint32_t count);
// Graph files and their node writers.
void ftree_write_vcg(FunctionEntry **items, uint32_t count);
void ftree_write_gml(FunctionEntry **items, uint32_t count);
void ftree_write_dot(FunctionEntry **items, uint32_t count);
void ftree_write_davinci(FunctionEntry **items, uint32_t count);
void ftree_write_vcg_node(FunctionEntry *entry, FILE *stream);
void ftree_write_gml_node(FunctionEntry *entry, FILE *stream);
void ftree_write_dot_node(FunctionEntry *entry, FILE *stream);
void ftree_write_davinci_node(FunctionEntry *entry, FILE *stream);
// True when the supplier is among the client's callers (they call each other).
bool ftree_calls_back(const FunctionEntry *client, const FunctionEntry *supplier);

// "-TAGS" and "-CTAGS".
void ftree_write_tags(FunctionEntry **items, uint32_t count);
void ftree_write_ctags(FunctionEntry **items, uint32_t count);
// The search pattern of a definition at a byte offset of a source file,
// with "/^" or "/" before and "$/" or "/" behind it; false when the file
// cannot be opened.
bool ftree_ctags_pattern(const char *path, uint32_t offset, std::string &pattern);
