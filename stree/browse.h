// Browse item adapter of the structure tree: the flat operations through which
// the browse views of the window shell enumerate items, walk relations and get
// display texts, icons, list cells and marks. The shell keeps only opaque
// handles: a BrowseItem is a TypeEntry; files and directories are FileRecord
// and DirectoryStats records, whose walks are shared (core/browse_files.h).
#pragma once
#include <cstdint>
#include <string>

#include "core/browse_files.h"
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

// Item enumeration.
void browse_sort_items(BrowseItem **items, uint32_t count);
int browse_next_item(BrowseItem **items, uint32_t count, uint32_t &index, std::string &text,
                     uint32_t &icon, BrowseItem *&item, BrowseViewCode view);
void browse_format_item(BrowseItem *item, const char *suffix, std::string &text, uint32_t &icon);
void browse_cut_display_text(std::string &text);
void browse_get_definition_place(BrowseItem *item, std::string &place, std::string &line);

// Item predicates (0 or 1).
int browse_has_used_items(BrowseItem *item);
int browse_is_enum(BrowseItem *item);
int browse_has_using_items(BrowseItem *item);
int browse_has_derived_classes(BrowseItem *item);
int browse_has_base_classes(BrowseItem *item);
int browse_has_base_interfaces(BrowseItem *item);
int browse_has_derived_interfaces(BrowseItem *item);
int browse_has_functions(BrowseItem *item);

// Item relations. node: the list node last delivered; target: the handle the
// delivered row stands for. An empty text ends the caller's loop.
void browse_first_member(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                         void *&target);
void browse_next_member(std::string &text, uint32_t &icon, void *&node, void *&target);
void browse_first_used_item(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                            void *&target);
void browse_next_used_item(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                           void *&target);
void browse_first_using_item(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                             void *&target);
void browse_next_using_item(std::string &text, uint32_t &icon, void *&node, void *&target);
void browse_first_derived_class(BrowseItem *item, std::string &text, uint32_t &icon,
                                void *&node, void *&target);
void browse_next_derived_class(std::string &text, uint32_t &icon, void *&node, void *&target);
void browse_first_base_class(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                             void *&target);
void browse_next_base_class(std::string &text, uint32_t &icon, void *&node, void *&target);

// Files related through their types.
int browse_first_file_using_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                 uint32_t &index, std::string &text, uint32_t &icon,
                                 void *&node, void *&target);
int browse_next_file_using_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                uint32_t &index, std::string &text, uint32_t &icon,
                                void *&node, void *&target);
int browse_has_file_using_file(FileRecord *file, BrowseItem **items, uint32_t count);
int browse_first_file_used_by_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                   uint32_t &index, std::string &text, uint32_t &icon,
                                   void *&node, void *&target);
int browse_next_file_used_by_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                  uint32_t &index, std::string &text, uint32_t &icon,
                                  void *&node, void *&target);
int browse_has_file_used_by_file(FileRecord *file, BrowseItem **items, uint32_t count);

int browse_get_item_file(BrowseItem *item, std::string &text, uint32_t &icon, FileRecord *&file);
int browse_item_in_file(FileRecord *file, BrowseItem *item, std::string &text, uint32_t &icon);
void browse_first_item_in_file(FileRecord *file, std::string &text, uint32_t &icon,
                               BrowseItem *&item);
void browse_next_item_in_file(FileRecord *file, std::string &text, uint32_t &icon,
                              BrowseItem *&item);
int browse_file_defines_items(const char *path);

// Items in directories.
int browse_item_in_directory(DirectoryStats *directory, BrowseItem *item, std::string &text,
                             uint32_t &icon);
int browse_item_lies_in_directory(BrowseItem *item, DirectoryStats *directory);

// List-view rows.
void browse_get_item_row(BrowseItem *item, std::string cells[10]);
void browse_get_kind_letter(TypeDefinition *definition, std::string &text);
void browse_get_class_metrics_row(BrowseItem *item, std::string cells[26]);

// Marks and sorting.
void browse_set_mark(void *handle, int is_file);
uint32_t browse_get_mark(void *handle, int is_file);
void browse_reset_marks(int is_file);
int browse_compare_items(BrowseItem *a, BrowseItem *b, int column);
