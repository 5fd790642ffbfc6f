// The function tree's browse item adapter for the browse views.
#include "ftree/browse.h"
#include "shell/views/browse_adapter_bind.h"

const BrowseAdapter &ftree_browse_adapter()
{
    static const BrowseAdapter adapter = browse_bind::make_adapter();
    return adapter;
}
