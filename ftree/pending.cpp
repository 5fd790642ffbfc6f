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

