// Fills a BrowseAdapter from the browse item operations (core/browse_items.h,
// included before this one), which the engine linked defines.
#pragma once
#include "shell/views/browse_adapter.h"

namespace browse_bind {

// Adapts the typed browse functions of the engine to the untyped pointers of a BrowseAdapter, so
// that a view can work on items without knowing their types. The small cast helpers turn a void
// pointer back into the item, file or directory type, and make_adapter wraps the browse functions
// with them and returns the filled table. None of the wrappers captures anything, so the table
// carries no state of its own. The casts are unchecked: a handle must come back as the kind it was
// handed out as.
inline BrowseItem *I(void *p) { return static_cast<BrowseItem *>(p); }
// Views the caller's array in place rather than copying it, so a sort through the adapter reorders
// the array the caller holds. Its elements must really be BrowseItem pointers.
inline BrowseItem **A(void **p) { return reinterpret_cast<BrowseItem **>(p); }
inline FileRecord *F(void *p) { return static_cast<FileRecord *>(p); }
inline DirectoryStats *D(void *p) { return static_cast<DirectoryStats *>(p); }

inline BrowseAdapter make_adapter()
{
    // Value-initialised, so an entry that is left unassigned starts out empty instead of holding
    // garbage.
    BrowseAdapter a{};
    a.sort_items = [](void **items, uint32_t count) { browse_sort_items(A(items), count); };
    a.next_item = [](void **items, uint32_t count, uint32_t &index, std::string &text, uint32_t &icon,
                     void *&item, BrowseViewCode view) {
        // A void *& cannot bind to a BrowseItem *, so the result lands in a typed local first. The
        // copy back happens whatever the return value is, so item becomes null when the call
        // leaves got alone.
        BrowseItem *got = nullptr;
        int r = browse_next_item(A(items), count, index, text, icon, got, view);
        item = got;
        return r;
    };
    a.cut_display_text = [](std::string &text) { browse_cut_display_text(text); };
    a.get_definition_place = [](void *item, std::string &place, std::string &line) {
        browse_get_definition_place(I(item), place, line);
    };
    a.format_item = [](void *item, const char *suffix, std::string &text, uint32_t &icon) {
        browse_format_item(I(item), suffix, text, icon);
    };
    // The array bound in the parameter is not enforced by the language, as it decays to a pointer.
    // The caller must supply room for 10 cells here and 26 in the class metrics row.
    a.get_item_row = [](void *item, std::string cells[10]) { browse_get_item_row(I(item), cells); };
    a.get_class_metrics_row = [](void *item, std::string cells[26]) { browse_get_class_metrics_row(I(item), cells); };
    a.compare_items = [](void *x, void *y, int column) { return browse_compare_items(I(x), I(y), column); };
    a.has_used_items = [](void *item) { return browse_has_used_items(I(item)); };
    a.has_using_items = [](void *item) { return browse_has_using_items(I(item)); };
    a.has_derived_classes = [](void *item) { return browse_has_derived_classes(I(item)); };
    a.first_member = [](void *item, std::string &t, uint32_t &i, void *&n, void *&g) {
        browse_first_member(I(item), t, i, n, g);
    };
    // Assigned directly because its parameters hold no item pointer to cast; the walk goes on from
    // the node that first_member filled.
    a.next_member = browse_next_member;
    a.first_used_item = [](void *item, std::string &t, uint32_t &i, void *&n, void *&g) {
        browse_first_used_item(I(item), t, i, n, g);
    };
    // Unlike next_using_item, this step takes the item again, so a caller must keep it for the
    // whole walk.
    a.next_used_item = [](void *item, std::string &t, uint32_t &i, void *&n, void *&g) {
        browse_next_used_item(I(item), t, i, n, g);
    };
    a.first_using_item = [](void *item, std::string &t, uint32_t &i, void *&n, void *&g) {
        browse_first_using_item(I(item), t, i, n, g);
    };
    a.next_using_item = browse_next_using_item;
    a.first_derived_class = [](void *item, std::string &t, uint32_t &i, void *&n, void *&g) {
        browse_first_derived_class(I(item), t, i, n, g);
    };
    a.next_derived_class = browse_next_derived_class;
    a.first_base_class = [](void *item, std::string &t, uint32_t &i, void *&n, void *&g) {
        browse_first_base_class(I(item), t, i, n, g);
    };
    a.next_base_class = browse_next_base_class;
    // Walks of this family search the item array, so the caller passes the same array and count to
    // the first and next calls and keeps x, which is updated by reference, between them.
    a.first_file_using_file = [](void *f, void **items, uint32_t c, uint32_t &x, std::string &t, uint32_t &i,
                                 void *&n, void *&g) {
        return browse_first_file_using_file(F(f), A(items), c, x, t, i, n, g);
    };
    a.next_file_using_file = [](void *f, void **items, uint32_t c, uint32_t &x, std::string &t, uint32_t &i,
                                void *&n, void *&g) {
        return browse_next_file_using_file(F(f), A(items), c, x, t, i, n, g);
    };
    a.has_file_using_file = [](void *f, void **items, uint32_t c) {
        return browse_has_file_using_file(F(f), A(items), c);
    };
    a.first_file_used_by_file = [](void *f, void **items, uint32_t c, uint32_t &x, std::string &t,
                                   uint32_t &i, void *&n, void *&g) {
        return browse_first_file_used_by_file(F(f), A(items), c, x, t, i, n, g);
    };
    a.next_file_used_by_file = [](void *f, void **items, uint32_t c, uint32_t &x, std::string &t, uint32_t &i,
                                  void *&n, void *&g) {
        return browse_next_file_used_by_file(F(f), A(items), c, x, t, i, n, g);
    };
    a.has_file_used_by_file = [](void *f, void **items, uint32_t c) {
        return browse_has_file_used_by_file(F(f), A(items), c);
    };
    // Uses a typed local for the same reason as next_item: the file comes back by reference and
    // needs its own type during the call.
    a.get_item_file = [](void *item, std::string &t, uint32_t &i, void *&file) {
        FileRecord *got = nullptr;
        int r = browse_get_item_file(I(item), t, i, got);
        file = got;
        return r;
    };
    a.item_in_file = [](void *f, void *item, std::string &t, uint32_t &i) {
        return browse_item_in_file(F(f), I(item), t, i);
    };
    a.item_in_directory = [](void *d, void *item, std::string &t, uint32_t &i) {
        return browse_item_in_directory(D(d), I(item), t, i);
    };
    a.item_lies_in_directory = [](void *item, void *d) { return browse_item_lies_in_directory(I(item), D(d)); };
    a.set_mark = browse_set_mark;
    a.get_mark = browse_get_mark;
    a.reset_marks = browse_reset_marks;
    return a;
}

}  // namespace browse_bind
