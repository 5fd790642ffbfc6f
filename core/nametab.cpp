// Name table of the engines.
#include "core/nametab.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/messages.h"
#include "core/poll.h"
#include "core/utils.h"

NameEntry *name_table[NAME_BUCKETS];
const char *nametab_empty_text = nullptr;

NameEntry *nametab_append_node(NameEntry **head)
{
    auto *entry = static_cast<NameEntry *>(mem_calloc(sizeof(NameEntry)));
    run_additions++;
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

// Every text interned in this run, and the last entry of each chain, so that
// neither a look-up nor an append walks a chain. The chains keep their order
// (the database numbers names in it). Entries that others append to a chain
// (the database reader) are taken into the index when their chain is next
// used.
static std::unordered_map<std::string_view, NameEntry *> name_index;
static NameEntry *name_tails[NAME_BUCKETS];

static void forget_name_index()
{
    name_index.clear();
    for (auto &tail : name_tails)
        tail = nullptr;
}

NameEntry *nametab_intern(const char *text)
{
    if (!text || !*text)
        text = nametab_empty_text ? nametab_empty_text : "";
    auto found = name_index.find(std::string_view(text));
    if (found != name_index.end())
        return found->second;
    unsigned bucket = hash_name(text);
    NameEntry **head = &name_table[bucket];
    NameEntry *&tail = name_tails[bucket];
    if (!*head)
        tail = nullptr;
    if (!tail || tail->next) {
        tail = nullptr;
        for (NameEntry *n = *head; n; n = n->next) {
            name_index.emplace(std::string_view(n->text), n);
            tail = n;
        }
        found = name_index.find(std::string_view(text));
        if (found != name_index.end())
            return found->second;
    }
    NameEntry *n = nametab_create_entry(text, nullptr);
    if (tail)
        tail->next = n;
    else
        *head = n;
    tail = n;
    name_index.emplace(std::string_view(n->text), n);
    return n;
}

const char *nametab_intern_text(const char *text)
{
    return nametab_intern(text)->text;
}

void nametab_reset()
{
    forget_name_index();
    for (auto &head : name_table)
        head = nullptr;
}

void nametab_free()
{
    forget_name_index();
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
