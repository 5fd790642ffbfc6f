// The browse views' models over a structure-tree run (see browse_list_main.h).
static const unsigned kToolMask = 2;  // TOOL_ZEB
#include "tools/browse_list_main.h"
