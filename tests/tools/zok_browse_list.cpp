// The browse views' models over a function-tree run (see browse_list_main.h).
static const unsigned kToolMask = 1;  // TOOL_ZOK
#include "tools/browse_list_main.h"
