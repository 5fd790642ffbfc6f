// Name table of the engines: interned texts, each stored once, in 1021
// hash chains. Records keep the stored text, so equal texts share a pointer.
#pragma once
#include <cstdint>

struct NameEntry {
    NameEntry *next;
    char *text;        // owned copy
    uint32_t id;       // record number given by the database writer
};

constexpr unsigned NAME_BUCKETS = 1021;
extern NameEntry *name_table[NAME_BUCKETS];
// The text that an empty text is interned as; null (the function tree)
// keeps "" as a name of its own, the structure tree sets its placeholder.
extern const char *nametab_empty_text;

// The entry of the text, appended at its chain's tail when new (exact
// comparison).
NameEntry *nametab_intern(const char *text);
const char *nametab_intern_text(const char *text);
// The entry of the text in one chain, or null.
NameEntry *nametab_find(const char *text, NameEntry *chain);
// A new entry with a copy of the text at the chain's tail.
NameEntry *nametab_create_entry(const char *text, NameEntry **head);
// A zeroed entry at the chain's tail (the database reader fills it).
NameEntry *nametab_append_node(NameEntry **head);
// Empty heads (run start) / every entry freed (run end).
void nametab_reset();
void nametab_free();
