// Function model: entries, records, calls and callers, macro aliases, the
// re-binding of calls to static functions entered after their use, the
// "-funcdef=" and "-calldef=" options, and the checks of repeated
// declarations (further definition places, return type mismatches).
#include "ftree/model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/pointer_table.h"
#include "core/files.h"
#include "core/hash_slots.h"
#include "core/item_blocks.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "core/source.h"
#include "core/stats.h"
#include "core/utils.h"
#include "core/nametab.h"
#include "ftree/settings.h"

FunctionEntry *function_table[FUNCTION_BUCKETS];
uint32_t function_count;
CallDefinition *calldef_list;
StringList library_list;
uint64_t ftree_model_changes;
uint64_t ftree_mark_changes;
uint64_t ftree_record_updates;
ReadingTrace *ftree_reading_trace;

namespace {

// Entries, records, calls and callers live until the run ends; a whole
// kernel makes millions of them, so they come from blocks (a record or
// caller node that goes is taken again before a new one), and the entries'
// names are packed into blocks of text.
ItemBlocks<FunctionEntry> entry_pool;
ItemBlocks<FunctionRecord> record_pool;
ItemBlocks<CallNode> call_pool;
ItemBlocks<CallerNode> caller_pool;

class NameText {
public:
    char *copy(const char *text)
    {
        size_t size = std::strlen(text) + 1;
        if (size > BLOCK / 4) {
            large_.push_back(static_cast<char *>(mem_calloc(size)));
            std::memcpy(large_.back(), text, size);
            return large_.back();
        }
        if (blocks_.empty() || used_ + size > BLOCK) {
            blocks_.push_back(static_cast<char *>(mem_calloc(BLOCK)));
            used_ = 0;
        }
        char *at = blocks_.back() + used_;
        std::memcpy(at, text, size);
        used_ += size;
        return at;
    }
    void free_all()
    {
        for (char *block : blocks_)
            std::free(block);
        for (char *text : large_)
            std::free(text);
        blocks_.clear();
        large_.clear();
        used_ = 0;
    }

private:
    static constexpr size_t BLOCK = 65536;
    std::vector<char *> blocks_;
    std::vector<char *> large_;
    size_t used_ = 0;
};
NameText name_text;

// The entries of the table by name, in the order of their chain (the chain
// of their name's bucket), and the last entry of each chain. Chains only grow
// at their ends until the whole table goes, so the index takes in the new
// entries of a bucket when a name of it is asked for, from the last entry it
// knows on. Most names have one entry: the others of a name are kept apart.
struct NamedEntries {
    FunctionEntry *first = nullptr;
    // Asked for by the million when kept readings are checked: kept here,
    // where the check finds it without a further load.
    uint32_t count = 1;
    uint32_t more_at = 0;   // the others' list in the index (from 1); 0: none
};
static_assert(sizeof(NamedEntries) == 16, "a whole kernel has a million names");

// The hash of a name in the indexes below (eight bytes a step: a byte-wise
// hash waits on a multiplication per character, a million times per hundred
// files), and the tag a slot keeps of it.
uint64_t name_hash(std::string_view name)
{
    return std::hash<std::string_view>()(name);
}
uint32_t name_tag(uint64_t hash)
{
    return static_cast<uint32_t>(hash >> 32);
}

// The entries of each name, in the order names were met, by the name's hash:
// eight bytes a slot for each of the hundreds of thousands of names of a
// whole kernel.
class NameIndex {
public:
    NamedEntries *find(const char *name, uint64_t hash)
    {
        uint32_t place = place_of(name, hash);
        return place ? &owned[place - 1] : nullptr;
    }
    // The entries of the entry's name, the entry first when the name is new:
    // their place (from 1), which stays theirs until the index goes.
    uint32_t add(FunctionEntry *entry, uint64_t hash)
    {
        if (uint32_t place = place_of(entry->name, hash))
            return place;
        owned.emplace_back();
        owned.back().first = entry;
        return slots.add(hash, [&](uint32_t at) { return name_hash(owned[at - 1].first->name); });
    }
    NamedEntries &at(uint32_t place) { return owned[place - 1]; }
    void add_other(NamedEntries &named, FunctionEntry *entry)
    {
        if (!named.more_at) {
            more_lists.emplace_back();
            named.more_at = static_cast<uint32_t>(more_lists.size());
        }
        more_lists[named.more_at - 1].push_back(entry);
        named.count++;
    }
    const std::vector<FunctionEntry *> &more(const NamedEntries &named) const
    {
        static const std::vector<FunctionEntry *> none;
        return named.more_at ? more_lists[named.more_at - 1] : none;
    }

private:
    uint32_t place_of(const char *name, uint64_t hash) const
    {
        return slots.find(hash, [&](uint32_t at) { return std::strcmp(owned[at - 1].first->name, name) == 0; });
    }

    HashSlots slots{4096};
    std::deque<NamedEntries> owned;
    std::deque<std::vector<FunctionEntry *>> more_lists;
};
NameIndex *names_index;
FunctionEntry *last_indexed[FUNCTION_BUCKETS];
bool bucket_grew[FUNCTION_BUCKETS];
FunctionEntry *chain_tails[FUNCTION_BUCKETS];

void forget_name_indexes()
{
    delete names_index;
    names_index = nullptr;
    for (unsigned b = 0; b < FUNCTION_BUCKETS; b++) {
        last_indexed[b] = nullptr;
        bucket_grew[b] = true;
        chain_tails[b] = nullptr;
    }
}

// Indexes the entries added to the bucket since it was last indexed.
void index_bucket(unsigned bucket)
{
    if (!names_index) {
        names_index = new NameIndex();
        for (bool &grew : bucket_grew)
            grew = true;
    }
    if (bucket_grew[bucket]) {
        FunctionEntry *e = last_indexed[bucket] ? last_indexed[bucket]->next : function_table[bucket];
        for (; e; e = e->next) {
            if (e->name) {
                uint32_t place = names_index->add(e, name_hash(e->name));
                NamedEntries &named = names_index->at(place);
                if (named.first != e)
                    names_index->add_other(named, e);
                // The bucket in the low ten bits (FUNCTION_BUCKETS), the
                // place above; too many names for that: none kept.
                e->named_key = place < (1u << 22) ? place << 10 | bucket : 0;
            }
            last_indexed[bucket] = e;
        }
        bucket_grew[bucket] = false;
    }
}

const NamedEntries *entries_named(unsigned bucket, const char *name)
{
    index_bucket(bucket);
    return names_index->find(name, name_hash(name));
}

// The calls made so far, by callee name: the index through which a static
// function entered after its use finds the calls it takes over. The calls
// of a name are chained in the order they were made, through their places
// (from 1) in blocks that keep them to the end of the run.
class CallIndex {
public:
    // Twelve bytes: a whole kernel makes millions. The caller and the call
    // are named by their positions in the model's blocks.
    struct Ref {
        uint32_t caller_at;
        uint32_t node_at;
        uint32_t next;

        FunctionEntry *caller() const { return entry_pool.at(caller_at); }
        CallNode *node() const { return call_pool.at(node_at); }
    };
    static_assert(sizeof(Ref) == 12);
    void add(std::string_view callee_name, FunctionEntry *caller, CallNode *node)
    {
        Ref *ref = refs_.take();
        ref->caller_at = entry_pool.position_of(caller);
        ref->node_at = call_pool.position_of(node);
        uint32_t at = refs_.position_of(ref);
        uint64_t hash = name_hash(callee_name);
        if (Chain *chain = find(callee_name, hash)) {
            this->at(chain->last).next = at;
            chain->last = at;
            return;
        }
        if ((chained_ + 1) * 2 > chains_.size())
            grow();
        place(Chain{name_tag(hash), at, at});
        chained_++;
    }
    // The first call of that name (0: none).
    uint32_t first(std::string_view callee_name)
    {
        Chain *chain = find(callee_name, name_hash(callee_name));
        return chain ? chain->first : 0;
    }
    Ref &at(uint32_t at) { return *refs_.at(at); }
    ~CallIndex() { refs_.free_all(); }

private:
    // The calls of one name: the name is that of the callee of its first
    // call (a call is only ever bound again to an entry of the same name).
    struct Chain {
        uint32_t tag;
        uint32_t first, last;   // 0: a free slot
    };
    std::string_view name_of(const Chain &chain) { return std::string_view(at(chain.first).node()->callee->name); }
    Chain *find(std::string_view name, uint64_t hash)
    {
        if (chains_.empty())
            return nullptr;
        uint32_t tag = name_tag(hash);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Chain &chain = chains_[i];
            if (!chain.first)
                return nullptr;
            if (chain.tag == tag && name_of(chain) == name)
                return &chain;
        }
    }
    void place(const Chain &chain)
    {
        uint64_t hash = name_hash(name_of(chain));
        size_t i = hash & mask_;
        while (chains_[i].first)
            i = (i + 1) & mask_;
        chains_[i] = chain;
    }
    void grow()
    {
        std::vector<Chain> old = std::move(chains_);
        chains_.assign(old.empty() ? 4096 : old.size() * 2, Chain{0, 0, 0});
        mask_ = chains_.size() - 1;
        for (const Chain &chain : old)
            if (chain.first)
                place(chain);
    }
    ItemBlocks<Ref> refs_;
    std::vector<Chain> chains_;
    size_t mask_ = 0;
    size_t chained_ = 0;
};
CallIndex *call_index;

// The (callee record, calling record) pairs that were ever given a caller
// node, so that a call from a new caller does not walk the callee's whole
// caller list. A whole kernel makes millions of pairs: each is kept as a
// 32-bit fingerprint. A pair found here is only a hint (its node may have
// gone, or two pairs may share a fingerprint): the list confirms it; a pair
// not found here has no node.
class PairFilter {
public:
    bool contains(const void *callee, const void *caller) const
    {
        if (slots.empty())
            return false;
        uint32_t key = fingerprint(callee, caller);
        for (size_t i = key & mask;; i = (i + 1) & mask) {
            if (slots[i] == key)
                return true;
            if (slots[i] == 0)
                return false;
        }
    }
    void insert(const void *callee, const void *caller)
    {
        if ((used + 1) * 4 > slots.size() * 3)
            grow();
        uint32_t key = fingerprint(callee, caller);
        size_t i = key & mask;
        for (; slots[i]; i = (i + 1) & mask)
            if (slots[i] == key)
                return;
        slots[i] = key;
        used++;
    }

private:
    static uint64_t mix(uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }
    static uint32_t fingerprint(const void *callee, const void *caller)
    {
        uint32_t key = static_cast<uint32_t>(mix(reinterpret_cast<uintptr_t>(callee) ^ mix(reinterpret_cast<uintptr_t>(caller) + 1)));
        return key ? key : 1;
    }
    void grow()
    {
        std::vector<uint32_t> old = std::move(slots);
        slots.assign(old.empty() ? 4096 : old.size() * 2, 0);
        mask = slots.size() - 1;
        for (uint32_t key : old)
            if (key) {
                size_t i = key & mask;
                while (slots[i])
                    i = (i + 1) & mask;
                slots[i] = key;
            }
    }
    std::vector<uint32_t> slots;
    size_t mask = 0;
    size_t used = 0;
};
PairFilter *caller_pairs;

// The entries that hold a record shared by several entries, in the order
// they took it. A list with fewer entries than the record's share_count (a
// record shared when the database was read) is not complete.
std::unordered_map<const FunctionRecord *, std::vector<FunctionEntry *>> *record_holders;

// Gives the record to one more entry; holder is an entry that holds it.
void share_with(FunctionEntry *entry, FunctionRecord *record, FunctionEntry *holder)
{
    if (!record_holders)
        record_holders = new std::unordered_map<const FunctionRecord *, std::vector<FunctionEntry *>>();
    std::vector<FunctionEntry *> &holders = (*record_holders)[record];
    if (holders.empty() && record->share_count == 1)
        holders.push_back(holder);
    holders.push_back(entry);
    entry->record = record;
    record->share_count++;
}

// Every entry that holds the record, when the list is complete.
const std::vector<FunctionEntry *> *listed_holders(const FunctionRecord *record)
{
    if (!record_holders)
        return nullptr;
    auto found = record_holders->find(record);
    return found != record_holders->end() && found->second.size() == record->share_count ? &found->second : nullptr;
}

// The sorted caller list of a function with many callers, sampled: one node
// in every CALLER_SAMPLE, in list order (and so in name order), from which
// a search by name goes on. It holds while nodes are only inserted by
// ftree_add_caller; a removal forgets it.
struct CallerOrder {
    std::vector<CallerNode *> samples;
    CallerNode *head = nullptr;
};
std::unordered_map<const FunctionRecord *, CallerOrder> *caller_orders;

// The records marked in the unit being read, cleared when the next one
// starts; a record's mark is its place here + 1.
std::vector<FunctionRecord *> *unit_marked;

// Caller lists up to this length are walked.
constexpr size_t CALLER_WALK = 32;
// Nodes between two samples of a long list when they are taken; a search
// that walks more than twice as many takes them again.
constexpr size_t CALLER_SAMPLE = 32;

void forget_caller_order(const FunctionRecord *record)
{
    if (caller_orders)
        caller_orders->erase(record);
}

void sample_callers(CallerOrder &order, CallerNode *head)
{
    order.samples.clear();
    size_t at = 0;
    for (CallerNode *n = head; n; n = n->next, at++)
        if (at % CALLER_SAMPLE == 0)
            order.samples.push_back(n);
    order.head = head;
}

// The record's caller index, null while its list is short.
CallerOrder *caller_order(FunctionRecord *record)
{
    if (!caller_orders)
        caller_orders = new std::unordered_map<const FunctionRecord *, CallerOrder>();
    auto it = caller_orders->find(record);
    if (it != caller_orders->end() && it->second.head == record->callers)
        return &it->second;
    size_t length = 0;
    for (CallerNode *n = record->callers; n && length <= CALLER_WALK; n = n->next)
        length++;
    if (length <= CALLER_WALK) {
        if (it != caller_orders->end())
            caller_orders->erase(it);
        return nullptr;
    }
    CallerOrder &order = (*caller_orders)[record];
    sample_callers(order, record->callers);
    return &order;
}

// The last node of a long list whose caller's name sorts before the name
// (`or_equal`: at or before it), or null when there is none.
CallerNode *last_caller_before(CallerOrder &order, const char *name, bool or_equal)
{
    auto before = [&](const CallerNode *n) {
        int order_of = std::strcmp(n->caller->name, name);
        return order_of < 0 || (or_equal && order_of == 0);
    };
    // The samples are in name order: the last one before the name, if any.
    auto after = std::partition_point(order.samples.begin(), order.samples.end(),
                                      [&](const CallerNode *n) { return before(n); });
    CallerNode *last = nullptr;
    if (after != order.samples.begin())
        last = *std::prev(after);
    else if (order.head && before(order.head))
        last = order.head;
    if (!last)
        return nullptr;
    size_t walked = 0;
    while (last->next && before(last->next)) {
        last = last->next;
        walked++;
    }
    if (walked > 2 * CALLER_SAMPLE)
        sample_callers(order, order.head);
    return last;
}

// The file record of the current path text, kept while the path stays.
std::string cached_path;
FileRecord *cached_file;

FileRecord *current_path_file()
{
    if (!cached_file || cached_path != src_current_path) {
        cached_path = src_current_path;
        cached_file = file_find_or_add(src_current_path.c_str());
    }
    return cached_file;
}

// Files taken as in the unit while a take-over checks the readings nested
// in it (see ftree_assume_in_unit).
PointerTable<char> assumed_in_unit;
bool assuming_in_unit;

// True when the file is the top-level file being scanned or one of the files
// it has included so far.
bool file_in_unit(const FileRecord *file)
{
    if (!main_context || !main_context->file || !file)
        return false;
    FileRecord *top = main_context->file;
    if (file == top)
        return true;
    if (assuming_in_unit && assumed_in_unit.contains(file))
        return true;
    return src_find_include_relation(top, const_cast<FileRecord *>(file)) != nullptr;
}

bool record_in_unit(const FunctionRecord *record)
{
    return record && file_in_unit(record->file);
}

const char *skip_inline(const char *type)
{
    return std::strncmp(type, "inline ", 7) == 0 ? type + 7 : type;
}

void free_record(FunctionRecord *record)
{
    for (CallNode *c = record->calls; c;) {
        CallNode *next = c->next;
        call_pool.give_back(c);
        c = next;
    }
    for (CallerNode *c = record->callers; c;) {
        CallerNode *next = c->next;
        caller_pool.give_back(c);
        c = next;
    }
    forget_caller_order(record);
    if (unit_marked && record->unit_mark) {
        FunctionRecord *last = unit_marked->back();
        (*unit_marked)[record->unit_mark - 1] = last;
        last->unit_mark = record->unit_mark;
        unit_marked->pop_back();
    }
    record_pool.give_back(record);
}

}  // namespace

const char *ftree_status_letters(uint32_t status, char out[8])
{
    char *p = out;
    if (status & FUNC_DEFINED)
        *p++ = 'D';
    if (status & (FUNC_MACRO | FUNC_MACRO_ALIAS))
        *p++ = 'M';
    if (status & FUNC_PROTOTYPE)
        *p++ = 'P';
    if (status & FUNC_CALLED)
        *p++ = 'C';
    if (status & FUNC_ASSEMBLER)
        *p++ = 'A';
    if (status & FUNC_LIBRARY)
        *p++ = 'L';
    *p = '\0';
    return out;
}

bool ftree_is_constructor_name(const char *name)
{
    if (!name)
        return false;
    const char *scope = std::strstr(name, "::");
    const char *head = name;
    while (scope) {
        size_t head_length = (size_t)(scope - head);
        const char *tail = scope + 2;
        if (*tail == '~')
            tail++;
        size_t tail_length = std::strlen(tail);
        if (head_length == tail_length && std::strncmp(head, tail, head_length) == 0)
            return true;
        // Go on inside the tail: the text before the next "::" is the head.
        head = scope + 2;
        scope = std::strstr(head, "::");
    }
    return false;
}

bool ftree_place_in_current_unit(const char *path)
{
    if (!main_context || !main_context->file || !path)
        return false;
    auto same = [path](const FileRecord *f) {
        std::string text = std::string(f->dir ? f->dir : "") + (f->name ? f->name : "");
        return strcasecmp(text.c_str(), path) == 0;
    };
    const FileRecord *top = main_context->file;
    if (same(top))
        return true;
    for (IncludeRelation *r = top->includes; r; r = r->next())
        if (r->file() && same(r->file()))
            return true;
    return false;
}

void ftree_set_record_place(FunctionRecord *record)
{
    record->file = current_path_file();
    record->line = src_current ? src_current->line : 0;
    record->physical_line = src_current ? src_current->input_line : 0;
}

char *ftree_entry_name(const char *name)
{
    return name_text.copy(name);
}

FunctionEntry *ftree_alloc_function_entry(FunctionEntry **chain)
{
    FunctionEntry *entry = entry_pool.take();
    entry->named_key = 0;
    ftree_model_changes++;
    if (chain) {
        FunctionEntry **link = chain;
        FunctionEntry **tail = nullptr;
        if (chain >= function_table && chain < function_table + FUNCTION_BUCKETS)
            tail = &chain_tails[chain - function_table];
        if (tail && *chain && *tail && !(*tail)->next) {
            link = &(*tail)->next;
        } else {
            while (*link)
                link = &(*link)->next;
        }
        *link = entry;
        if (tail) {
            *tail = entry;
            bucket_grew[tail - chain_tails] = true;
        }
    }
    function_count++;
    return entry;
}

namespace {

// How a lookup chooses among the entries of a name: by whether each is
// static and in the unit, and by the kind of lookup.
struct LookupChoices {
    FunctionEntry *in_unit_static = nullptr, *in_unit_other = nullptr, *in_unit_first = nullptr;
    FunctionEntry *outside_nonstatic = nullptr, *outside_first = nullptr;

    void consider(FunctionEntry *e)
    {
        if (!e->record)
            return;
        bool is_static = ftree_is_static_type(e->record->return_type);
        if (record_in_unit(e->record)) {
            if (!in_unit_first)
                in_unit_first = e;
            if (is_static && !in_unit_static)
                in_unit_static = e;
            if (!is_static && !in_unit_other)
                in_unit_other = e;
        } else {
            if (!outside_first)
                outside_first = e;
            if (!is_static && !outside_nonstatic)
                outside_nonstatic = e;
        }
    }
    FunctionEntry *pick(uint8_t kind) const
    {
        if (kind == LOOKUP_CALLED) {
            if (in_unit_static)
                return in_unit_static;
            if (in_unit_other)
                return in_unit_other;
            // A global function of another file before another file's static one.
            return outside_nonstatic ? outside_nonstatic : outside_first;
        }
        if (kind == LOOKUP_STATIC)
            return in_unit_first;
        return in_unit_first ? in_unit_first : outside_nonstatic;
    }
};

uint8_t lookup_kind(const char *type_text, uint32_t mode)
{
    if (mode & FUNC_CALLED)
        return LOOKUP_CALLED;
    return ftree_is_static_type(type_text) ? LOOKUP_STATIC : LOOKUP_OTHER;
}

// `kind`: the kind of the lookup, LOOKUP_ANY on another chain than the
// name's bucket (the name's entries alone do not tell it again).
// The name's bucket may be given (>= 0) where the caller hashed the name.
FunctionEntry *find_function(const char *name, const char *type_text, FunctionEntry *chain, uint32_t mode,
                             uint8_t &kind, int known_bucket = -1)
{
    kind = LOOKUP_ANY;
    if (!name)
        return nullptr;
    uint8_t chosen = lookup_kind(type_text, mode);
    LookupChoices choices;
    // The chain's entries of that name, in order: from the index when the
    // chain is the name's bucket.
    unsigned bucket = known_bucket >= 0 ? (unsigned)known_bucket : hash_name(name);
    if (chain && chain == function_table[bucket]) {
        kind = chosen;
        const NamedEntries *named = entries_named(bucket, name);
        if (!named)
            return nullptr;
        choices.consider(named->first);
        for (FunctionEntry *e : names_index->more(*named))
            choices.consider(e);
    } else {
        for (FunctionEntry *e = chain; e; e = e->next)
            if (std::strcmp(e->name, name) == 0)
                choices.consider(e);
    }
    return choices.pick(chosen);
}

// Definitions met, by place and the entry they were entered for (never
// null). Open addressing on the keys themselves: a whole kernel meets
// millions, and a node for each cost a cache miss or two at every look.
struct DefinitionKey {
    const FileRecord *file = nullptr;
    uint32_t line = 0;
    const FunctionEntry *entry = nullptr;
    bool operator==(const DefinitionKey &) const = default;
};
class DefinitionsMet {
public:
    // True when the key is new (and is added).
    bool insert(const DefinitionKey &key)
    {
        if ((used_ + 1) * 2 > slots_.size())
            grow();
        size_t i = place(key);
        if (slots_[i].entry)
            return false;
        slots_[i] = key;
        used_++;
        return true;
    }

private:
    static size_t hash(const DefinitionKey &k)
    {
        uint64_t h = (reinterpret_cast<uintptr_t>(k.file) * 31 + reinterpret_cast<uintptr_t>(k.entry)) *
                         0x9E3779B97F4A7C15ull +
                     k.line * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h ^ (h >> 29));
    }
    // The key's slot, or the free slot where it would go.
    size_t place(const DefinitionKey &key) const
    {
        size_t i = hash(key) & mask_;
        while (slots_[i].entry && !(slots_[i] == key))
            i = (i + 1) & mask_;
        return i;
    }
    void grow()
    {
        std::vector<DefinitionKey> old = std::move(slots_);
        slots_.assign(old.empty() ? 4096 : old.size() * 2, DefinitionKey{});
        mask_ = slots_.size() - 1;
        for (const DefinitionKey &k : old)
            if (k.entry)
                slots_[place(k)] = k;
    }
    std::vector<DefinitionKey> slots_;
    size_t mask_ = 0;
    size_t used_ = 0;
};
DefinitionsMet *definitions_met;

FunctionEntry *find_traced(const char *name, const char *type_text, FunctionEntry *chain, uint32_t mode,
                           int known_bucket)
{
    // Lookups come by the thousand between tokens: the clock is read at
    // every 64th.
    static unsigned lookups;
    if ((++lookups & 63) == 0)
        poll_gui_events();
    uint8_t kind;
    FunctionEntry *found = find_function(name, type_text, chain, mode, kind, known_bucket);
    if (found && ftree_reading_trace)
        ftree_reading_trace->found.push_back({found, kind});
    return found;
}

}  // namespace

FunctionEntry *ftree_find_function(const char *name, const char *type_text, FunctionEntry *chain, uint32_t mode)
{
    return find_traced(name, type_text, chain, mode, -1);
}

FunctionEntry *ftree_find_in_bucket(const char *name, const char *type_text, unsigned bucket, uint32_t mode)
{
    return find_traced(name, type_text, function_table[bucket], mode, (int)bucket);
}

namespace {

// The types of declarations that readings keep, once each, apart from the
// interned names (which are listed: a type is interned where a record
// takes it).
const char *declared_text(const char *text)
{
    static std::unordered_set<std::string> texts;
    return texts.insert(text).first->c_str();
}

}  // namespace

const char *ftree_declared_type(const char *type, const std::vector<const char *> &declared)
{
    for (const char *t : declared)
        if (t != type && std::strcmp(t, type) != 0 && std::strcmp(skip_inline(t), skip_inline(type)) != 0)
            type = t;
    return type;
}

bool ftree_first_definition_at(const FunctionEntry *entry, const FileRecord *file, uint32_t line)
{
    if (!definitions_met)
        definitions_met = new DefinitionsMet();
    return definitions_met->insert(DefinitionKey{file, line, entry});
}

bool ftree_file_in_unit(const FileRecord *file)
{
    return file_in_unit(file);
}

void ftree_assume_in_unit(const FileRecord *file)
{
    assumed_in_unit.insert(file);
    assuming_in_unit = true;
}

void ftree_assume_none_in_unit()
{
    if (assuming_in_unit)
        assumed_in_unit.clear();
    assuming_in_unit = false;
}

NamedHandle ftree_named_handle(const char *name)
{
    unsigned bucket = hash_name(name);
    return NamedHandle{bucket, entries_named(bucket, name)};
}

static_assert(FUNCTION_BUCKETS <= 1024, "an entry's named_key keeps its bucket in ten bits");

NamedHandle ftree_entry_named_handle(const FunctionEntry *entry)
{
    if (entry->named_key && names_index)
        return NamedHandle{entry->named_key & 1023u, &names_index->at(entry->named_key >> 10)};
    return ftree_named_handle(entry->name);
}

size_t ftree_named_count(NamedHandle handle)
{
    const auto *named = static_cast<const NamedEntries *>(handle.named);
    if (!named)
        return 0;
    // Entries added to the bucket since are indexed first.
    if (bucket_grew[handle.bucket])
        index_bucket(handle.bucket);
    return named->count;
}

FunctionEntry *ftree_lookup_pick(const std::vector<FunctionEntry *> &entries, uint8_t kind)
{
    LookupChoices choices;
    for (FunctionEntry *e : entries)
        choices.consider(e);
    return choices.pick(kind);
}

void ftree_named_entries(NamedHandle handle, std::vector<FunctionEntry *> &entries)
{
    entries.clear();
    const auto *named = static_cast<const NamedEntries *>(handle.named);
    if (!named)
        return;
    if (bucket_grew[handle.bucket])
        index_bucket(handle.bucket);
    entries.push_back(named->first);
    const std::vector<FunctionEntry *> &more = names_index->more(*named);
    entries.insert(entries.end(), more.begin(), more.end());
}

FunctionEntry *ftree_new_function(const char *name, const char *type_text, FunctionEntry **chain, uint32_t flags)
{
    FunctionEntry *entry = ftree_alloc_function_entry(chain);
    entry->name = ftree_entry_name(name);
    if ((flags & FUNC_MACRO) && !(flags & FUNC_ENTRY_MODES))
        entry->status |= ALIAS_MARK;
    FunctionRecord *record = record_pool.take();
    entry->record = record;
    const char *type;
    if (type_text && *type_text)
        type = type_text;
    else if (flags & FUNC_CALLED_FROM_ASM)
        type = FTREE_ASM_TYPE;
    else if (ftree_is_constructor_name(name))
        type = "";
    else
        type = "int";
    record->return_type = nametab_intern_text(type);
    record->status = flags & ~(FUNC_ENTRY_MODES | FUNC_CALLED_FROM_ASM);
    if (ftree_is_static_type(record->return_type))
        record->status |= FUNC_STATIC;
    record->share_count = 1;
    ftree_set_record_place(record);
    return entry;
}

FunctionEntry *ftree_add_function(const char *name, const char *type_text, uint32_t flags)
{
    bool force_new = (flags & FUNC_FORCE_NEW) != 0;
    flags &= ~FUNC_FORCE_NEW;
    if (!type_text)
        type_text = "";
    bool is_static = ftree_is_static_type(type_text);
    if (!name || !*name)
        name = FTREE_NONAME;
    unsigned bucket = hash_name(name);
    FunctionEntry **chain = &function_table[bucket];
    FunctionEntry *entry = nullptr;
    bool is_new = false;
    if (!*chain) {
        entry = ftree_new_function(name, type_text, chain, flags);
        is_new = true;
    } else {
        if (!force_new)
            entry = ftree_find_in_bucket(name, type_text, bucket, flags & 0x8017);
        if (!entry) {
            entry = ftree_new_function(name, type_text, chain, flags);
            is_new = true;
        }
    }
    if (!is_new) {
        FunctionRecord *record = entry->record;
        FunctionRecord before = *record;
        uint32_t entry_status = entry->status;
        if (!(flags & 0x8015)) {
            record->status |= flags & ~FUNC_ENTRY_MODES;
        } else {
            uint32_t rs = record->status;
            if (ftree_reading_trace && *type_text && !(flags & FUNC_DEFINED) && (flags & (FUNC_PROTOTYPE | FUNC_LIBRARY)))
                ftree_reading_trace->declared.push_back(
                    {entry, std::strcmp(type_text, record->return_type) == 0 ? record->return_type
                                                                            : declared_text(type_text)});
            if (*type_text && std::strcmp(type_text, record->return_type) != 0 &&
                std::strcmp(skip_inline(type_text), skip_inline(record->return_type)) != 0) {
                bool new_type = false, mismatch = false;
                if (flags & FUNC_DEFINED) {
                    if (rs & FUNC_PROTOTYPE) {
                        if (!(flags & FUNC_ASSEMBLER))
                            mismatch = new_type = true;
                    } else if (rs & 0x8632) {
                        if (!(flags & FUNC_ASSEMBLER)) {
                            new_type = true;
                            mismatch = (rs & 0x8005) != 0;
                        }
                    }
                } else if (flags & (FUNC_PROTOTYPE | FUNC_LIBRARY)) {
                    bool library = !(flags & FUNC_PROTOTYPE);
                    bool takes = ftree_types_from_declarations(rs) ||
                                 ((rs & FUNC_DEFINED) && (rs & FUNC_ASSEMBLER) && !(rs & FUNC_PROTOTYPE)) ||
                                 rs == FUNC_CALLED || rs == (library ? FUNC_PROTOTYPE : FUNC_LIBRARY);
                    if (takes)
                        new_type = true;
                    else if ((rs & FUNC_DEFINED) || !(rs & 0x632))
                        mismatch = true;
                }
                if (mismatch)
                    ftree_warn_type_mismatch(entry, type_text, flags);
                if (new_type) {
                    record->return_type = nametab_intern_text(type_text);
                    if (ftree_is_static_type(record->return_type))
                        record->status |= FUNC_STATIC;
                }
            }
            if (flags & (FUNC_DEFINED | FUNC_MACRO)) {
                ftree_set_record_place(record);
                if (ftree_reading_trace)
                    ftree_reading_trace->moved.push_back(record);
            }
            record->status |= flags & ~FUNC_ENTRY_MODES;
        }
        if (record->status != before.status || record->return_type != before.return_type ||
            record->file != before.file || record->line != before.line ||
            record->physical_line != before.physical_line || (entry_status | flags) != entry_status) {
            ftree_model_changes++;
            ftree_record_updates++;
            if (ftree_reading_trace)
                ftree_reading_trace->before.push_back({entry, record, before.return_type, before.file, before.line,
                                                       before.physical_line, before.status, entry_status});
        }
    }
    entry->status |= flags;
    if (is_static && is_new)
        ftree_bind_static_calls(entry);
    // Only a declaration, definition or macro can set the record's place or
    // type; other flags (a call, a macro that forwards to it) add status
    // bits, the same wherever the record stands.
    if (ftree_reading_trace)
        ftree_reading_trace->found.push_back(
            {entry, static_cast<uint8_t>(!(flags & 0x8015) ? 0
                                         : FOUND_ADDED | ((flags & (FUNC_DEFINED | FUNC_MACRO)) ? FOUND_PLACING : 0) |
                                               ((flags & 0x8005) ? FOUND_TYPED : 0))});
    return entry;
}

void ftree_add_caller(FunctionEntry *callee, FunctionEntry *caller)
{
    FunctionRecord *record = callee->record;
    if (!caller_pairs)
        caller_pairs = new PairFilter();
    // One caller node per calling record: a macro alias that shares the
    // caller's record (its body calls the same function) is the same caller.
    const FunctionRecord *calling = caller->record;
    auto same_caller = [&](const CallerNode *n) {
        return n->caller == caller || (calling && n->caller->record == calling);
    };
    if (caller_pairs->contains(record, calling)) {
        // Known pair: confirm, the list may have lost the node since. A long
        // list is sorted by name: the caller's own node is among those of its
        // name, which are looked at first.
        if (CallerOrder *order = record->callers ? caller_order(record) : nullptr) {
            CallerNode *before = last_caller_before(*order, caller->name, false);
            for (CallerNode *n = before ? before->next : record->callers;
                 n && std::strcmp(n->caller->name, caller->name) == 0; n = n->next)
                if (same_caller(n))
                    return;
        }
        for (CallerNode *n = record->callers; n; n = n->next)
            if (same_caller(n))
                return;
    }
    caller_pairs->insert(record, calling);
    ftree_model_changes++;
    CallerNode *node = caller_pool.take();
    node->caller = caller;
    // The list stays sorted by caller name; a caller goes after those of its
    // name, or first when its name sorts at or before the first one.
    CallerNode *first = record->callers;
    CallerOrder *order = first ? caller_order(record) : nullptr;
    if (!first || std::strcmp(caller->name, first->caller->name) <= 0) {
        node->next = first;
        record->callers = node;
        if (order)
            order->head = node;
        return;
    }
    CallerNode *prev = first;
    if (order) {
        prev = last_caller_before(*order, caller->name, true);
    } else {
        while (prev->next && std::strcmp(prev->next->caller->name, caller->name) <= 0)
            prev = prev->next;
    }
    node->next = prev->next;
    prev->next = node;
}

CallNode *ftree_add_call(const char *callee_name, FunctionEntry *caller, FunctionEntry *callee, bool again)
{
    if (!caller || !caller->record)
        return nullptr;
    FunctionRecord *record = caller->record;
    uint32_t call_flags = FUNC_CALLED;
    if (record->status & (FUNC_ASSEMBLER | FUNC_CALLED_FROM_ASM))
        call_flags |= FUNC_CALLED_FROM_ASM;
    if (!callee) {
        const char *name = callee_name ? callee_name : "";
        callee = ftree_find_in_bucket(name, nullptr, hash_name(name), FUNC_CALLED);
        if (!callee)
            callee = ftree_add_function(name, "", call_flags);
    }
    if (again) {
        uint32_t line = src_current ? src_current->line : 0;
        for (CallNode *c = record->calls; c; c = c->next)
            if (c->callee == callee && c->line == line)
                return nullptr;
    }
    ftree_model_changes++;
    CallNode *node = call_pool.take();
    if (record->calls_tail)
        record->calls_tail->next = node;
    else
        record->calls = node;
    record->calls_tail = node;
    callee->record->status |= call_flags;
    node->callee = callee;
    node->line = src_current ? src_current->line : 0;
    ftree_add_caller(callee, caller);
    if (!call_index)
        call_index = new CallIndex();
    call_index->add(std::string_view(callee->name), caller, node);
    return node;
}

bool ftree_called_by_others(FunctionRecord *record, FunctionRecord *except_record)
{
    for (unsigned b = 0; b < FUNCTION_BUCKETS; b++)
        for (FunctionEntry *e = function_table[b]; e; e = e->next) {
            if (!e->record || e->record == except_record)
                continue;
            for (CallNode *c = e->record->calls; c; c = c->next)
                if (c->callee && c->callee->record == record)
                    return true;
        }
    return false;
}

// True when the calling record still has a call of a function of that record.
static bool record_calls(const FunctionRecord *calling, const FunctionRecord *record)
{
    for (const CallNode *c = calling->calls; c; c = c->next)
        if (c->callee && c->callee->record == record)
            return true;
    return false;
}

void ftree_remove_caller(FunctionEntry *callee, FunctionEntry *caller)
{
    FunctionRecord *record = callee->record;
    CallerNode **link = &record->callers;
    while (*link && (*link)->caller->record != caller->record)
        link = &(*link)->next;
    if (!*link)
        return;
    ftree_model_changes++;
    // The caller node goes when the caller itself no longer calls the
    // function (its call was just taken over by a static function).
    if (!record_calls(caller->record, record)) {
        forget_caller_order(record);
        CallerNode *node = *link;
        *link = node->next;
        caller_pool.give_back(node);
    }
    if (!record->callers) {
        callee->status &= ~FUNC_CALLED;
        record->status &= ~FUNC_CALLED;
    }
}

void ftree_bind_static_calls(FunctionEntry *entry)
{
    if (!call_index || !src_current)
        return;
    FunctionRecord *record = entry->record;
    FileRecord *file = src_current->file;
    for (uint32_t at = call_index->first(std::string_view(entry->name)); at; at = call_index->at(at).next) {
        const CallIndex::Ref &ref = call_index->at(at);
        FunctionEntry *caller = ref.caller();
        FunctionRecord *calling = caller->record;
        if (!calling || calling == record || calling->file != file || calling->line > record->line)
            continue;
        CallNode *call = ref.node();
        if (!call->callee || call->callee == entry || std::strcmp(call->callee->name, entry->name) != 0)
            continue;
        FunctionEntry *old_callee = call->callee;
        ftree_model_changes++;
        call->callee = entry;
        ftree_remove_caller(old_callee, caller);
        entry->status |= FUNC_CALLED;
        record->status |= FUNC_CALLED;
        ftree_add_caller(entry, caller);
    }
}

void ftree_share_record(FunctionEntry *old_entry, FunctionEntry *target_entry)
{
    FunctionRecord *old_record = old_entry->record;
    FunctionRecord *target = target_entry->record;
    if (!old_record || old_record == target || old_record->calls)
        return;
    ftree_model_changes++;
    bool moved = false;
    // share_count is the number of entries that hold the record: with one,
    // old_entry is the only one to move.
    std::vector<FunctionEntry *> holders;
    if (old_record->share_count == 1) {
        holders.push_back(old_entry);
    } else if (const std::vector<FunctionEntry *> *known = listed_holders(old_record)) {
        holders = *known;
    } else {
        for (unsigned b = 0; b < FUNCTION_BUCKETS; b++)
            for (FunctionEntry *e = function_table[b]; e; e = e->next) {
                poll_gui_events();
                if (e->record == old_record)
                    holders.push_back(e);
            }
    }
    for (FunctionEntry *e : holders)
        if (e != target_entry && e->record == old_record) {
            share_with(e, target, target_entry);
            moved = true;
        }
    if (record_holders)
        record_holders->erase(old_record);
    CallerNode *callers = old_record->callers;
    old_record->callers = nullptr;
    forget_caller_order(old_record);
    for (CallerNode *c = callers; c;) {
        CallerNode *next = c->next;
        ftree_add_caller(target_entry, c->caller);
        caller_pool.give_back(c);
        c = next;
    }
    if (moved)
        free_record(old_record);
}

FunctionEntry *ftree_add_macro_alias(const char *target_name, const char *alias_name, uint32_t flags, uint32_t line)
{
    uint32_t saved_line = 0;
    if (src_current) {
        saved_line = src_current->line;
        src_current->line = line;
    }
    FunctionEntry *target = ftree_add_function(target_name, "int", (flags & ~0x90u) | FUNC_MACRO_ALIAS);
    if (src_current)
        src_current->line = saved_line;
    if (!alias_name || !*alias_name)
        alias_name = FTREE_NONAME;
    unsigned bucket = hash_name(alias_name);
    FunctionEntry **chain = &function_table[bucket];
    FunctionEntry *alias = ftree_find_in_bucket(alias_name, nullptr, bucket, FUNC_DEFINED);
    if (!alias) {
        alias = ftree_alloc_function_entry(chain);
        alias->name = ftree_entry_name(alias_name);
        share_with(alias, target->record, target);
        if (!(flags & FUNC_ENTRY_MODE_A))
            alias->status |= ALIAS_MARK;
    } else if (alias->record != target->record) {
        FunctionRecord *a = alias->record;
        FunctionRecord *t = target->record;
        if (!(a->status & FUNC_DEFINED) && (!a->calls || !t->calls)) {
            if (!a->calls) {
                ftree_model_changes++;
                t->status |= a->status;
                ftree_share_record(alias, target);
            }
        } else if (warning_mask & 1) {
            char letters[8];
            msg_warning("macro name '%s' already declared, first declaration in <%s, %u>, status <%s>\n", alias_name,
                        a->file && a->file->name ? a->file->name : "", a->line, ftree_status_letters(a->status, letters));
        }
    }
    return target;
}

// "-funcdef=type name<file,line>"
FunctionEntry *ftree_add_funcdef(const char *text)
{
    if (!text || !*text)
        return nullptr;
    const char *open = std::strchr(text, '<');
    if (!open)
        return nullptr;
    const char *comma = std::strchr(open, ',');
    if (!comma)
        return nullptr;
    std::string file(open + 1, comma);
    str_trim_collapse(file);
    for (char &c : file)
        if (c == '\\')
            c = '/';
    uint32_t line = 0;
    const char *digits = comma + 1;
    while (*digits == ' ')
        digits++;
    for (const char *p = digits; *p >= '0' && *p <= '9'; p++)
        line = line * 10 + (uint32_t)(*p - '0');
    std::string head(text, open);
    str_trim_collapse(head);
    size_t blank = head.rfind(' ');
    std::string name = blank == std::string::npos ? head : head.substr(blank + 1);
    std::string type = blank == std::string::npos ? std::string() : head.substr(0, blank);
    str_trim_collapse(name);
    str_trim_collapse(type);
    if (name.empty())
        return nullptr;
    src_current_path = file;
    ftree_model_changes++;
    FunctionEntry *entry = ftree_add_function(name.c_str(), type.c_str(), FUNC_DEFINED);
    entry->record->line = line;
    entry->record->physical_line = line;
    if (entry->record->file)
        entry->record->file->flags |= FILE_SCANNED;
    return entry;
}

// "-calldef=caller,callee"
void ftree_add_calldef(const char *text)
{
    if (!text || !*text)
        return;
    const char *comma = std::strchr(text, ',');
    if (!comma)
        return;
    std::string caller(text, comma), callee(comma + 1);
    str_trim_collapse(caller);
    str_trim_collapse(callee);
    if (caller.empty() || callee.empty())
        return;
    CallDefinition **link = &calldef_list;
    for (; *link; link = &(*link)->next)
        if (caller == (*link)->caller && callee == (*link)->callee)
            return;
    auto *pair = static_cast<CallDefinition *>(mem_calloc(sizeof(CallDefinition)));
    pair->caller = mem_strdup(caller.c_str());
    pair->callee = mem_strdup(callee.c_str());
    *link = pair;
}

void ftree_apply_calldefs()
{
    for (CallDefinition *d = calldef_list; d; d = d->next) {
        FunctionEntry *caller = ftree_add_function(d->caller, "", FUNC_DEFINED);
        ftree_add_call(d->callee, caller, nullptr);
    }
}

void ftree_mark_entry_in_unit(FunctionEntry *entry)
{
    if (ftree_reading_trace)
        ftree_reading_trace->marked.push_back(entry);
    ftree_mark_in_unit(entry->record);
}

void ftree_mark_in_unit(FunctionRecord *record)
{
    if (record->unit_mark)
        return;
    ftree_model_changes++;
    ftree_mark_changes++;
    if (!unit_marked)
        unit_marked = new std::vector<FunctionRecord *>();
    unit_marked->push_back(record);
    record->unit_mark = static_cast<uint32_t>(unit_marked->size());
}

void ftree_clear_unit_marks()
{
    ftree_model_changes++;
    if (!unit_marked)
        return;
    for (FunctionRecord *record : *unit_marked)
        record->unit_mark = 0;
    unit_marked->clear();
}

// ---------------------------------------------------------------- checks

bool ftree_new_definition_place(FunctionEntry *entry, FileRecord *file, NameEntry *type)
{
    uint32_t line = src_current ? src_current->line : 0;
    DefinitionPlace **link = &entry->places;
    for (; *link; link = &(*link)->next)
        if ((*link)->file == file && (*link)->line == line)
            return true;
    ftree_model_changes++;
    auto *place = static_cast<DefinitionPlace *>(mem_calloc(sizeof(DefinitionPlace)));
    place->file = file;
    place->line = line;
    if (type && !*type->text && entry->record && entry->record->return_type && *entry->record->return_type)
        type = nametab_intern(entry->record->return_type);
    place->type_text = type;
    *link = place;
    return false;
}

void ftree_add_definition_place(FunctionEntry *entry, const char *type)
{
    FileRecord *file = current_path_file();
    NameEntry *name = nametab_intern(type ? type : "");
    FunctionRecord *record = entry->record;
    uint32_t line = src_current ? src_current->line : 0;
    if (record->file == file && record->line == line) {
        // Known as a further place it would be known whatever the record's
        // place; this one holds while the record stays here.
        if (ftree_reading_trace)
            ftree_reading_trace->placed.push_back(entry);
        return;
    }
    if (ftree_new_definition_place(entry, file, name))
        return;
    ftree_model_changes++;
    if (option_word_a & FOPT_CPLUSPLUS) {
        record->overload_count = record->overload_count ? record->overload_count + 1 : 2;
        record->status |= FUNC_OVERLOADED;
        return;
    }
    if (warning_mask & 1)
        msg_warning("function '%s' redefinition, first definition in <%s%s, %u>", entry->name,
                    record->file && record->file->dir ? record->file->dir : "",
                    record->file && record->file->name ? record->file->name : "", record->line);
    if (!(entry->status & FUNC_MULTIPLE)) {
        multiple_defined_count++;
        entry->status |= FUNC_MULTIPLE;
    }
    entry->definition_count = entry->definition_count ? entry->definition_count + 1 : 2;
    if (src_current && src_current->file)
        src_current->file->multi_defs++;
}

void ftree_warn_type_mismatch(FunctionEntry *entry, const char *type, uint32_t status)
{
    if (!(warning_mask & 1) || (option_word_a & FOPT_CPLUSPLUS))
        return;
    FunctionRecord *record = entry->record;
    const char *old_type = record->return_type ? record->return_type : "";
    if (!type)
        type = "";
    uint32_t line = src_current ? src_current->line : 0;
    if (src_current && record->file == current_path_file() && record->line == line)
        return;
    if ((ftree_is_static_type(old_type) && std::strcmp(old_type + 7, type) == 0) ||
        (ftree_is_static_type(type) && std::strcmp(type + 7, old_type) == 0))
        return;
    if (record->file && record->file->dir && std::strcmp(record->file->dir, FILE_PSEUDO_DIR) == 0)
        return;
    if (std::strcmp(old_type, FTREE_ASM_TYPE) == 0)
        return;
    char old_letters[8], new_letters[8];
    msg_warning("function '%s' - return type mismatch, first declaration in <%s%s, %u> with type '%s%s' <%s>, "
                "type found here '%s%s' <%s>",
                entry->name, record->file && record->file->dir ? record->file->dir : "",
                record->file && record->file->name ? record->file->name : "", record->line, old_type,
                (record->status & FUNC_POINTER_RESULT) ? "())()" : "",
                ftree_status_letters(record->status, old_letters), type,
                (status & FUNC_POINTER_RESULT) ? "())()" : "", ftree_status_letters(status, new_letters));
}

// ---------------------------------------------------------------- run state

void ftree_forget_call_index()
{
    delete call_index;
    call_index = nullptr;
}

void ftree_model_reset_state()
{
    for (auto &head : function_table)
        head = nullptr;
    forget_name_indexes();
    function_count = 0;
    calldef_list = nullptr;
    library_list = nullptr;
    multiple_defined_count = 0;
    delete call_index;
    call_index = nullptr;
    delete caller_pairs;
    caller_pairs = nullptr;
    delete record_holders;
    record_holders = nullptr;
    delete caller_orders;
    caller_orders = nullptr;
    delete unit_marked;
    unit_marked = nullptr;
    delete definitions_met;
    definitions_met = nullptr;
    ftree_reading_trace = nullptr;
    cached_path.clear();
    cached_file = nullptr;
    ftree_model_changes = 0;
}

void ftree_model_free_state()
{
    forget_name_indexes();
    // Records, calls, callers, entries and names go with their blocks.
    for (unsigned b = 0; b < FUNCTION_BUCKETS; b++) {
        FunctionEntry *e = function_table[b];
        while (e) {
            poll_gui_events();
            FunctionEntry *next = e->next;
            for (DefinitionPlace *p = e->places; p;) {
                DefinitionPlace *n = p->next;
                std::free(p);
                p = n;
            }
            e = next;
        }
        function_table[b] = nullptr;
    }
    entry_pool.free_all();
    record_pool.free_all();
    call_pool.free_all();
    caller_pool.free_all();
    name_text.free_all();
    for (CallDefinition *d = calldef_list; d;) {
        CallDefinition *next = d->next;
        std::free(d->caller);
        std::free(d->callee);
        std::free(d);
        d = next;
    }
    calldef_list = nullptr;
    strlist_free(&library_list);
    delete call_index;
    call_index = nullptr;
    delete caller_pairs;
    caller_pairs = nullptr;
    delete record_holders;
    record_holders = nullptr;
    delete caller_orders;
    caller_orders = nullptr;
    delete unit_marked;
    unit_marked = nullptr;
    delete definitions_met;
    definitions_met = nullptr;
    ftree_reading_trace = nullptr;
    cached_path.clear();
    cached_file = nullptr;
    function_count = 0;
}
