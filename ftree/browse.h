// Browse item adapter of the function tree: the flat operations through which
// the browse views of the window shell list functions, walk their calls and
// callers and get display texts, icons, list cells and marks. A BrowseItem is
// a FunctionEntry; entries without a record give empty texts and false
// results. The walks over files, include relations and directories are the
// shared ones of core/browse_files.h.
#pragma once
#include <cstdint>
#include <string>

#include "core/browse_files.h"
#include "core/browse_items.h"
#include "ftree/model.h"

struct FunctionEntry;
struct FileRecord;
struct DirectoryStats;

// The shell holds items as opaque BrowseItem handles; in this engine a
// handle is a FunctionEntry.
struct BrowseItem : FunctionEntry {};
inline BrowseItem *browse_handle(FunctionEntry *entry)
{
    return static_cast<BrowseItem *>(entry);
}
inline BrowseItem **browse_handles(FunctionEntry **entries)
{
    return reinterpret_cast<BrowseItem **>(entries);
}

// The view codes of the function lists.
enum : uint32_t {
    BROWSE_VIEW_DEFINED_FUNCTIONS = 2,
    BROWSE_VIEW_TOPMOST_FUNCTIONS = 3,
    BROWSE_VIEW_BARE_NAMES = 5,
    BROWSE_VIEW_TOPMOST_FUNCTIONS2 = 12,
    BROWSE_VIEW_USED_FUNCTIONS = 16,
    BROWSE_VIEW_UNUSED_FUNCTIONS = 17,
    BROWSE_VIEW_UNDEFINED_FUNCTIONS = 18,
    BROWSE_VIEW_MAX_NESTED_FUNCTIONS = 19,
    BROWSE_VIEW_UNDEFINED_USED = 20,
    BROWSE_VIEW_UNUSED_DEFINED = 21,
    BROWSE_VIEW_PROTOTYPE_ONLY = 22,
    BROWSE_VIEW_MULTIPLE_DEFINED = 26,
    BROWSE_VIEW_BARE_NAMES2 = 29,
    BROWSE_VIEW_CONSTRUCTORS = 31,
    BROWSE_VIEW_OPERATORS = 32,
};

// The report driver's hand-off: the views browse the sorted item array until
// the session ends.
void ftree_browse(FunctionEntry **items, uint32_t count);

