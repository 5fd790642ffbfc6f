// Browse item adapter of the structure tree: the flat operations through which
// the browse views of the window shell enumerate items, walk relations and get
// display texts, icons, list cells and marks. The shell keeps only opaque
// handles: a BrowseItem is a TypeEntry; files and directories are FileRecord
// and DirectoryStats records, whose walks are shared (core/browse_files.h).
#pragma once
#include <cstdint>
#include <string>

#include "core/browse_files.h"
#include "core/browse_items.h"
#include "stree/model.h"

struct TypeEntry;
struct TypeDefinition;
struct FileRecord;
struct DirectoryStats;

// The shell holds items as opaque BrowseItem handles; in this engine a
// handle is a TypeEntry.
struct BrowseItem : TypeEntry {};
inline BrowseItem *browse_handle(TypeEntry *entry)
{
    return static_cast<BrowseItem *>(entry);
}
inline BrowseItem **browse_handles(TypeEntry **entries)
{
    return reinterpret_cast<BrowseItem **>(entries);
}

// The view codes of the structure tree's item lists (the file codes are in
// core/browse_files.h).
enum : uint32_t {
    BROWSE_VIEW_ALL = 1,
    BROWSE_VIEW_DEFINED = 2,
    BROWSE_VIEW_TOPMOST = 3,
    BROWSE_VIEW_CLASSES = 4,
    BROWSE_VIEW_INHERITANCE = 5,
    BROWSE_VIEW_STRUCTS = 6,
    BROWSE_VIEW_UNIONS = 7,
    BROWSE_VIEW_ENUMS = 8,
    BROWSE_VIEW_TOPMOST2 = 12,
    BROWSE_VIEW_USED = 16,
    BROWSE_VIEW_UNUSED = 17,
    BROWSE_VIEW_UNDEFINED = 18,
    BROWSE_VIEW_MAX_NESTED = 19,
    BROWSE_VIEW_MULTIPLE = 26,
    BROWSE_VIEW_MAX_INHERITANCE = 28,
};

// List-view kind letter of a definition.
void browse_get_kind_letter(TypeDefinition *definition, std::string &text);
