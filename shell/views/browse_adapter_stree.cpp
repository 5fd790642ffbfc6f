// The structure tree's browse item adapter for the browse views.
#include "stree/browse.h"
#include "shell/views/browse_adapter_bind.h"

const BrowseAdapter &stree_browse_adapter()
{
    static const BrowseAdapter adapter = browse_bind::make_adapter();
    return adapter;
}
