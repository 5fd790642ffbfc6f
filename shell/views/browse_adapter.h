// The engine's browse item adapter as seen by the browse views: the item
// operations of stree/browse.h or ftree/browse.h behind one table of calls on
// opaque handles, so the views are built once for every generator program.
// The file, include and directory walks are the shared ones of
// core/browse_files.h and are called directly.
#pragma once
#include <cstdint>
#include <string>

#include "core/browse_files.h"

struct BrowseAdapter {
    using Walk = void (*)(std::string &text, uint32_t &icon, void *&node, void *&target);
    using First = void (*)(void *item, std::string &text, uint32_t &icon, void *&node, void *&target);
    using FileWalk = int (*)(void *file, void **items, uint32_t count, uint32_t &index, std::string &text,
                             uint32_t &icon, void *&node, void *&target);

    void (*sort_items)(void **items, uint32_t count);
    int (*next_item)(void **items, uint32_t count, uint32_t &index, std::string &text, uint32_t &icon,
                     void *&item, BrowseViewCode view);
    void (*cut_display_text)(std::string &text);
    void (*get_definition_place)(void *item, std::string &place, std::string &line);
    void (*format_item)(void *item, const char *suffix, std::string &text, uint32_t &icon);
    // List rows: 10 cells of an item, 26 of a class with its metrics.
    void (*get_item_row)(void *item, std::string cells[10]);
    void (*get_class_metrics_row)(void *item, std::string cells[26]);
    int (*compare_items)(void *a, void *b, int column);

    int (*has_used_items)(void *item);
    int (*has_using_items)(void *item);
    int (*has_derived_classes)(void *item);

    First first_member;
    Walk next_member;
    First first_used_item;
    void (*next_used_item)(void *parent, std::string &text, uint32_t &icon, void *&node, void *&target);
    First first_using_item;
    Walk next_using_item;
    First first_derived_class;
    Walk next_derived_class;
    First first_base_class;
    Walk next_base_class;

    FileWalk first_file_using_file, next_file_using_file;
    int (*has_file_using_file)(void *file, void **items, uint32_t count);
    FileWalk first_file_used_by_file, next_file_used_by_file;
    int (*has_file_used_by_file)(void *file, void **items, uint32_t count);

    int (*get_item_file)(void *item, std::string &text, uint32_t &icon, void *&file);
    int (*item_in_file)(void *file, void *item, std::string &text, uint32_t &icon);
    int (*item_in_directory)(void *directory, void *item, std::string &text, uint32_t &icon);
    int (*item_lies_in_directory)(void *item, void *directory);

    void (*set_mark)(void *handle, int is_file);
    uint32_t (*get_mark)(void *handle, int is_file);
    void (*reset_marks)(int is_file);
};

// The adapter of the engine the program links (its browse_ operations,
// declared in core/browse_items.h).
const BrowseAdapter &engine_browse_adapter();
