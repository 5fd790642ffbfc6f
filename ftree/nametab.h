// Name table of the function-tree engine: interned texts, one copy of each.
#pragma once
#include <cstdint>

struct NameEntry {
    NameEntry *next;
    char *text;        // owned copy
    uint32_t id;       // record number given by the database writer
};

constexpr unsigned NAME_BUCKETS = 1021;
extern NameEntry *name_table[NAME_BUCKETS];

NameEntry *nametab_intern(const char *text);
const char *nametab_intern_text(const char *text);
NameEntry *nametab_find(const char *text, NameEntry *chain);
NameEntry *nametab_create_entry(const char *text, NameEntry **head);
void nametab_reset();
void nametab_free();
