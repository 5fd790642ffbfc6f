// The browse item adapter of the engine a program links, as the table of
// calls the views make on opaque handles.
#include "core/browse_items.h"
#include "shell/views/browse_adapter_bind.h"

const BrowseAdapter &engine_browse_adapter()
{
    static const BrowseAdapter adapter = browse_bind::make_adapter();
    return adapter;
}
