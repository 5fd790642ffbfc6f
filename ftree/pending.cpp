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

// MASM procedures, critical path, exports (stand-ins): nothing yet.
void ftree_link_masm_procedures() {}
void ftree_write_critical_path(FunctionEntry **, uint32_t) {}
void ftree_write_exports(FunctionEntry **, uint32_t) {}

// Browse views (stand-in): nothing to browse.
void ftree_browse(FunctionEntry **, uint32_t) {}

// Legend of the main text list (stand-in): none yet.
void write_list_legend() {}

// Assembler parser (stand-in): the file is read over.
void ftree_parse_asm_file(const char *)
{
    while (scan_next_token() >= 0) {
    }
}
