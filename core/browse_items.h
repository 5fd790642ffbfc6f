// The browse item adapter: the flat operations through which the browse views
// of the window shell list the items of the model, walk their relations and
// get display texts, icons, list cells and marks. Declared here once and
// defined by the engine a program links (stree/browse.cpp, ftree/browse.cpp),
// so the views are compiled once for both engines. The views hold items as
// opaque BrowseItem handles; each engine defines a handle over its own entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/browse_files.h"

struct BrowseItem;
struct FileRecord;
struct DirectoryStats;

// Item enumeration.
void browse_sort_items(BrowseItem **items, uint32_t count);
int browse_next_item(BrowseItem **items, uint32_t count, uint32_t &index, std::string &text,
                     uint32_t &icon, BrowseItem *&item, BrowseViewCode view);
void browse_format_item(BrowseItem *item, const char *suffix, std::string &text, uint32_t &icon);
void browse_cut_display_text(std::string &text);
void browse_get_definition_place(BrowseItem *item, std::string &place, std::string &line);
// The item defined by the word at a column of a line of source text (the
// source view's look-up): place (directory and name) and line of its
// definition when found; null otherwise.
BrowseItem *browse_find_definition_at(const char *line_text, size_t column, std::string &place, uint32_t &line);

// Item predicates (0 or 1).
int browse_has_used_items(BrowseItem *item);
int browse_is_enum(BrowseItem *item);
int browse_has_using_items(BrowseItem *item);
int browse_has_derived_classes(BrowseItem *item);
int browse_has_base_classes(BrowseItem *item);
int browse_has_base_interfaces(BrowseItem *item);
int browse_has_derived_interfaces(BrowseItem *item);
int browse_has_functions(BrowseItem *item);

// Item relations (members, used and using items, derived and base classes;
// in the function tree calls and callers). node: the list node last
// delivered; target: the handle the delivered row stands for. An empty text
// ends the caller's loop.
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

// Files related through the items: files using items defined in the given
// file, and files defining items that the given file uses.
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

// Items and their files.
int browse_get_item_file(BrowseItem *item, std::string &text, uint32_t &icon, FileRecord *&file);
int browse_item_in_file(FileRecord *file, BrowseItem *item, std::string &text, uint32_t &icon);
void browse_first_item_in_file(FileRecord *file, std::string &text, uint32_t &icon,
                               BrowseItem *&item);
void browse_next_item_in_file(FileRecord *file, std::string &text, uint32_t &icon,
                              BrowseItem *&item);
int browse_file_defines_items(const char *path);
int browse_item_in_directory(DirectoryStats *directory, BrowseItem *item, std::string &text,
                             uint32_t &icon);
int browse_item_lies_in_directory(BrowseItem *item, DirectoryStats *directory);

// List-view rows.
void browse_get_item_row(BrowseItem *item, std::string cells[10]);
void browse_get_class_metrics_row(BrowseItem *item, std::string cells[26]);

// Marks and sorting.
void browse_set_mark(void *handle, int is_file);
uint32_t browse_get_mark(void *handle, int is_file);
void browse_reset_marks(int is_file);
int browse_compare_items(BrowseItem *a, BrowseItem *b, int column);
