// Name table of the engines.
#include "core/nametab.h"

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/poll.h"
#include "core/utils.h"

NameEntry *name_table[NAME_BUCKETS];
const char *nametab_empty_text = nullptr;

NameEntry *nametab_append_node(NameEntry **head)
{
    auto *entry = static_cast<NameEntry *>(mem_calloc(sizeof(NameEntry)));
    if (head) {
        NameEntry **link = head;
        while (*link)
            link = &(*link)->next;
        *link = entry;
    }
    return entry;
}

NameEntry *nametab_create_entry(const char *text, NameEntry **head)
{
    NameEntry *entry = nametab_append_node(head);
    entry->text = mem_strdup(text);
    return entry;
}

NameEntry *nametab_find(const char *text, NameEntry *chain)
{
    for (NameEntry *n = chain; n; n = n->next)
        if (std::strcmp(n->text, text) == 0)
            return n;
    return nullptr;
}

NameEntry *nametab_intern(const char *text)
{
    if (!text || !*text)
        text = nametab_empty_text ? nametab_empty_text : "";
    NameEntry **head = &name_table[hash_name(text)];
    NameEntry *n = nametab_find(text, *head);
    return n ? n : nametab_create_entry(text, head);
}

const char *nametab_intern_text(const char *text)
{
    return nametab_intern(text)->text;
}

void nametab_reset()
{
    for (auto &head : name_table)
        head = nullptr;
}

void nametab_free()
{
    for (auto &head : name_table) {
        poll_gui_events();
        for (NameEntry *n = head; n;) {
            NameEntry *next = n->next;
            std::free(n->text);
            std::free(n);
            n = next;
        }
        head = nullptr;
    }
}
