/*
 * Keeps a record of the heap blocks the preprocessor holds, so that one clean-up can return those
 * left behind. In the recording modes x_malloc and x_calloc pass through x_alloc to x_record,
 * which files the block in a node of its bucket; x_free passes through x_dealloc to release, which
 * finds that record and drops it. The bucket chains, the room lists and the pointer index describe
 * the same nodes and must change together. x_free_all walks the chains, frees the blocks and
 * empties all three, after which x_record starts afresh. The state is global without a lock, so
 * calls must not overlap.
 */
#include "core/gcpp/xalloc.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/gcpp/gcpp.h"

int xmem_mode = 1;
uint64_t xmem_limit = uint64_t(1) << 30;
uint32_t xmem_fail_at = 0;

namespace {
// The node of each block: open addressing with linear probing in one array,
// so that recording a block takes no heap block of its own (with hundreds of
// thousands of live blocks, a map with a heap node per entry cost more than
// the preprocessor's own allocations).
class NodeIndex {
public:
    bool active() const { return slots_ != nullptr; }
    // False when the first table cannot be had.
    bool start()
    {
        return active() || grow();
    }
    // The table must exist and p must not be null, since a null key marks an empty slot. The loop
    // ends because put leaves at least half the slots empty.
    XmemNode *find(const void *p) const
    {
        for (size_t i = home(p);; i = (i + 1) & mask_) {
            if (slots_[i].key == p)
                return slots_[i].node;
            if (!slots_[i].key)
                return nullptr;
        }
    }
    // Enters or replaces the node of p; false when the table cannot grow.
    bool put(const void *p, XmemNode *node)
    {
        // Grows before more than half the slots are in use: with 1024 slots the 513th entry
        // doubles the table. Without a table mask_ and used_ are 0, so 2 > 1 leads to grow as
        // well.
        if ((used_ + 1) * 2 > mask_ + 1 && !grow())
            return false;
        size_t i = home(p);
        while (slots_[i].key && slots_[i].key != p)
            i = (i + 1) & mask_;
        if (!slots_[i].key)
            ++used_;
        slots_[i] = {p, node};
        return true;
    }
    // A pointer that was never entered ends the search at the first empty slot and changes
    // nothing.
    void erase(const void *p)
    {
        size_t i = home(p);
        while (slots_[i].key != p) {
            if (!slots_[i].key)
                return;
            i = (i + 1) & mask_;
        }
        // Moves later entries of the same run back so that no look-up stops
        // early at the hole.
        for (size_t j = (i + 1) & mask_; slots_[j].key; j = (j + 1) & mask_) {
            size_t h = home(slots_[j].key);
            // An entry may fill the hole only if its home is not after the hole. With the hole at
            // 5, an entry at 7 whose home is 5 moves (2 >= 2), while one whose home is 6 stays (1
            // < 2), because its look-up never passes slot 5.
            if (((j - h) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {};
        --used_;
    }
    // Goes back to the state before start. The nodes themselves belong to the pool and are not
    // touched.
    void clear()
    {
        std::free(slots_);
        slots_ = nullptr;
        mask_ = used_ = 0;
        shift_ = 64;
    }

private:
    struct Slot {
        const void *key;
        XmemNode *node;
    };
    // Blocks of one 1 KiB stretch of memory keep their order in a run of 64
    // slots, so that blocks taken one after another are entered next to
    // each other; the stretches themselves are spread over the table.
    size_t home(const void *p) const
    {
        uint64_t a = reinterpret_cast<uintptr_t>(p);
        // With 1024 slots shift_ is 54, so the top 4 bits of the product pick one of 16 groups of
        // 64 slots, and address bits 4 to 9 pick the slot in it: 0x1230 gets slot 35 of its group
        // and 0x1240 slot 36. The table needs more than 64 slots, or the shift would reach the
        // full 64 bits.
        return static_cast<size_t>((((a >> 10) * 0x9E3779B97F4A7C15ull) >> (shift_ + 6) << 6) | ((a >> 4) & 63));
    }
    bool grow()
    {
        // The size must stay a power of two, because mask_ replaces the modulo and shift_ is taken
        // from its trailing zeros.
        size_t size = slots_ ? (mask_ + 1) * 2 : 1024;
        Slot *old = slots_;
        size_t old_size = slots_ ? mask_ + 1 : 0;
        // calloc gives null keys, that is, empty slots. When it fails the old table is still in
        // place and whole.
        auto *fresh = static_cast<Slot *>(std::calloc(size, sizeof(Slot)));
        if (!fresh)
            return false;
        slots_ = fresh;
        mask_ = size - 1;
        shift_ = 64 - __builtin_ctzll(size);
        // put counts the entries again while they are moved. The doubled size keeps those calls
        // from coming back into grow.
        used_ = 0;
        for (size_t i = 0; i < old_size; ++i)
            if (old[i].key)
                put(old[i].key, old[i].node);
        std::free(old);
        return true;
    }
    Slot *slots_ = nullptr;
    size_t mask_ = 0, used_ = 0;
    unsigned shift_ = 64;
};

// Nodes with their records, taken from chunks of many at a time and kept
// on a free list when emptied, so that the bookkeeping adds no heap blocks
// of its own to the program's (the free chunks are returned by the clean-up).
class NodePool {
public:
    XmemNode *take()
    {
        if (!free_) {
            auto *chunk = static_cast<Chunk *>(std::malloc(sizeof(Chunk)));
            if (!chunk)
                return nullptr;
            chunk->next = chunks_;
            chunks_ = chunk;
            // Each slot is pushed at the head of the free list, so the last of the 64 is handed
            // out first.
            for (Slot &slot : chunk->slots) {
                new (&slot.node) XmemNode{};
                slot.node.next = free_;
                free_ = &slot.node;
            }
        }
        XmemNode *n = free_;
        free_ = n->next;
        auto *slot = reinterpret_cast<Slot *>(n);
        // Clears the links and count of an earlier use. The records keep their old contents; only
        // those below count are valid.
        new (n) XmemNode{};
        n->records = slot->records;
        return n;
    }
    // The node must already be out of its chain, its room list and the index, since next now links
    // the free list.
    void give_back(XmemNode *n)
    {
        n->next = free_;
        free_ = n;
    }
    // Every node handed out becomes invalid here, so the chains, room lists and index have to be
    // emptied along with it.
    void clear()
    {
        while (chunks_) {
            Chunk *next = chunks_->next;
            std::free(chunks_);
            chunks_ = next;
        }
        free_ = nullptr;
    }

private:
    struct Slot {
        // Must stay the first member: take casts the address of a node to that of its slot to
        // reach the records.
        XmemNode node;
        XmemRecord records[XMEM_RECORDS_PER_NODE];
    };
    struct Chunk {
        Chunk *next;
        Slot slots[64];
    };
    Chunk *chunks_ = nullptr;
    XmemNode *free_ = nullptr;
};

// The heads of the bucket chains; null until x_record first needs them and again after a freeing
// clean-up.
XmemNode **table = nullptr;
// Each bucket's nodes that have a free record, and the node of each block.
XmemNode *room[XMEM_BUCKETS];
NodeIndex node_of;
NodePool nodes;
// Counters (all reset by the clean-up).
uint64_t held_bytes, peak_bytes;
uint32_t prog_allocs, prog_frees;
// Unlike held_bytes, the totals also take in the tracker's own table and nodes.
uint64_t total_bytes;
uint32_t total_allocs, total_frees;
uint32_t calls_malloc, calls_calloc, calls_realloc, calls_free, calls_realloc_null, calls_alloc, calls_dealloc;
uint32_t calls_new, calls_delete, calls_strdup;
bool trace_alloc, trace_free;
uint32_t trace_alloc_nr, trace_free_nr;
uint32_t live_records;

void reset_counters()
{
    held_bytes = peak_bytes = 0;
    prog_allocs = prog_frees = 0;
    total_bytes = 0;
    total_allocs = total_frees = 0;
    calls_malloc = calls_calloc = calls_realloc = calls_free = calls_realloc_null = calls_alloc = calls_dealloc = 0;
    calls_new = calls_delete = calls_strdup = 0;
    live_records = 0;
}

uint32_t bucket_of(const void *p)
{
    // Only the low 32 bits count. As 61 is prime, addresses in steps of 16 do not gather in a few
    // buckets: 16, 32, 48 and 64 give 16, 32, 48 and 3.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)) % XMEM_BUCKETS;
}

// True when a block of this size may be taken now.
bool within_limit(size_t size)
{
    // prog_allocs is the number already counted, so with xmem_fail_at at 3 the request made after
    // two allocations is refused.
    if (xmem_fail_at && prog_allocs + 1 == xmem_fail_at)
        return false;
    return held_bytes + size <= xmem_limit;
}

// The flag tells whether the node is linked, which lets callers add a node without knowing if it
// is there already.
void room_add(uint32_t b, XmemNode *n)
{
    if (n->has_room_link)
        return;
    n->has_room_link = true;
    n->room_prev = nullptr;
    n->room_next = room[b];
    if (room[b])
        room[b]->room_prev = n;
    room[b] = n;
}

// Does nothing for a node that is not linked; otherwise its null room_prev would be taken for the
// head of the list.
void room_remove(uint32_t b, XmemNode *n)
{
    if (!n->has_room_link)
        return;
    n->has_room_link = false;
    if (n->room_prev)
        n->room_prev->room_next = n->room_next;
    else
        room[b] = n->room_next;
    if (n->room_next)
        n->room_next->room_prev = n->room_prev;
    n->room_next = n->room_prev = nullptr;
}

// Removes the record at index i of node n (previous node prev) in bucket b.
void drop_record(uint32_t b, XmemNode *prev, XmemNode *n, uint32_t i)
{
    // Has to come first, as the pointer is read from the record that is overwritten further down.
    if (node_of.active())
        node_of.erase(n->records[i].pointer);
    --n->count;
    --live_records;
    // An empty node leaves both its chain and its room list before the pool takes it, since the
    // pool reuses next.
    if (n->count == 0) {
        if (prev)
            prev->next = n->next;
        else
            table[b] = n->next;
        if (n->next)
            n->next->prev = prev;
        room_remove(b, n);
        nodes.give_back(n);
    } else {
        // The last record fills the hole, so the records stay packed but not in order, and a
        // pointer to a record may afterwards show another block. The index needs no change,
        // because it names the node and not the place in it.
        if (i != n->count)
            n->records[i] = n->records[n->count];
        // A node that was full has a free record again.
        room_add(b, n);
    }
}

// The index leads straight to the node, leaving at most 16 records to compare. The outputs may be
// used only when the result is true.
bool locate(void *p, uint32_t &b, XmemNode *&prev, XmemNode *&node, uint32_t &index)
{
    if (!table || !p || !node_of.active())
        return false;
    node = node_of.find(p);
    if (!node)
        return false;
    b = bucket_of(p);
    prev = node->prev;
    for (uint32_t i = 0; i < node->count; ++i)
        if (node->records[i].pointer == p) {
            index = i;
            return true;
        }
    return false;
}
} // namespace

// Discards its arguments, so the reports made through it in this module print nothing.
int x_message(const char *, ...)
{
    return 0;
}

void x_free_hook(void *, uint32_t, uint32_t, uint32_t, const char *) {}

bool x_check_hook(size_t)
{
    return false;
}

void x_set_mode(int mode)
{
    xmem_mode = mode;
}

// Declared as not returning, so gcpp_exit must not come back. Blocks still recorded are freed
// first and cannot be used afterwards.
void x_bail_out()
{
    x_free_all();
    gcpp_exit(1);
}

void test_null(void *pointer, size_t size)
{
    // With tracking on, the addresses 1 to 3 count as a failed allocation just like null.
    if (xmem_mode && pointer && reinterpret_cast<uintptr_t>(pointer) < 4) {
        x_message("\nWARNING: test_null(): probably use of illegal pointer %08lx", (unsigned long)(uintptr_t)pointer);
        pointer = nullptr;
    }
    if (!pointer) {
        x_message("\nOUT OF MEMORY: %lu bytes", (unsigned long)size);
        x_free_all();
        gcpp_exit(1);
    }
}

// The pointer must not be null, as the index uses null for an empty slot. The block is taken over
// as it is; only bookkeeping is allocated here.
void *x_record(void *pointer, size_t size, const char *caller)
{
    if (!table) {
        table = static_cast<XmemNode **>(std::calloc(XMEM_BUCKETS, sizeof(XmemNode *)));
        if (!table)
            x_bail_out();
        total_bytes += XMEM_BUCKETS * sizeof(XmemNode *);
        ++total_allocs;
    }
    if (!node_of.start())
        x_bail_out();
    uint32_t b = bucket_of(pointer);
    // A node with a free record, else a new one at the head of the chain.
    XmemNode *node = room[b];
    if (!node) {
        node = nodes.take();
        if (!node)
            x_bail_out();
        node->count = 0;
        node->prev = nullptr;
        node->next = table[b];
        if (table[b])
            table[b]->prev = node;
        table[b] = node;
        room_add(b, node);
        total_bytes += sizeof(XmemNode) + XMEM_RECORDS_PER_NODE * sizeof(XmemRecord);
        // The node and its record array count as two allocations, although the pool hands them out
        // as one slot.
        total_allocs += 2;
    }
    if (!node_of.put(pointer, node))
        x_bail_out();
    XmemRecord &r = node->records[node->count++];
    // The 16th record fills the node, and a full node must leave the room list, or the next block
    // would be written past its records.
    if (node->count == XMEM_RECORDS_PER_NODE)
        room_remove(b, node);
    ++live_records;
    r.pointer = pointer;
    r.size = static_cast<uint32_t>(size);
    r.copy = nullptr;
    r.caller = caller;
    r.free_nr = 0;
    // Numbers start at 1 and start again after each clean-up.
    r.alloc_nr = ++prog_allocs;
    held_bytes += size;
    if (held_bytes > peak_bytes)
        peak_bytes = held_bytes;
    total_bytes += size;
    ++total_allocs;
    return pointer;
}

// The result holds only until a record of the same node is dropped, since dropping moves the last
// record into the gap.
XmemRecord *x_find_record(void *pointer)
{
    if (!table || !pointer || reinterpret_cast<uintptr_t>(pointer) < 4)
        return nullptr;
    uint32_t b, i;
    XmemNode *prev, *n;
    if (!locate(pointer, b, prev, n, i))
        return nullptr;
    return &n->records[i];
}

// Removes the record of a block; give_back: C free of the block too.
static void release(void *pointer, bool give_back)
{
    // A pointer without a record is left alone: it is neither freed nor counted.
    uint32_t b, i;
    XmemNode *prev, *n;
    if (!locate(pointer, b, prev, n, i))
        return;
    XmemRecord &r = n->records[i];
    // In mode 2 a first free only saves the contents and keeps block and record, so the clean-up
    // can detect later writes and a second free is recognised by its copy. The bytes stay in
    // held_bytes.
    if (xmem_mode == 2 && give_back) {
        ++prog_frees;
        if (r.copy) {
            x_message("\nWARNING: freeing free pointer %08lx, alloc_nr %lu, free_nr %lu",
                      (unsigned long)(uintptr_t)pointer, (unsigned long)r.alloc_nr, (unsigned long)r.free_nr);
            return;
        }
        r.copy = std::malloc(r.size ? r.size : 1);
        if (!r.copy)
            x_bail_out();
        std::memcpy(r.copy, pointer, r.size);
        r.free_nr = prog_frees;
        return;
    }
    x_free_hook(pointer, r.size, r.alloc_nr, prog_frees, "free");
    if (give_back) {
        std::free(pointer);
        ++prog_frees;
        ++total_frees;
    }
    // r refers into the node, so its size must be used before drop_record overwrites or gives back
    // that record.
    held_bytes -= r.size;
    total_bytes -= r.size;
    drop_record(b, prev, n, i);
}

void x_release_record(void *pointer, const char *caller)
{
    if (!table || !pointer)
        return;
    if (reinterpret_cast<uintptr_t>(pointer) < 4) {
        x_message("\nWARNING: probably freeing illegal pointer %08lx, freeing requested by %s()",
                  (unsigned long)(uintptr_t)pointer, caller);
        return;
    }
    release(pointer, true);
}

// A size of 0 takes one byte but is recorded as 0. On failure test_null ends the run, so callers
// get a usable pointer back.
void *x_alloc(size_t size, const char *caller)
{
    ++calls_alloc;
    void *p = nullptr;
    if (xmem_mode == 0) {
        p = std::malloc(size ? size : 1);
    } else if (within_limit(size)) {
        p = std::malloc(size ? size : 1);
        if (p)
            x_record(p, size, caller);
    }
    test_null(p, size);
    return p;
}

void *x_malloc(size_t size)
{
    ++calls_malloc;
    return x_alloc(size, "malloc");
}

void *x_calloc(size_t count, size_t size)
{
    ++calls_calloc;
    if (xmem_mode == 0) {
        void *p = std::calloc(count, size);
        test_null(p, count * size);
        return p;
    }
    // The 128-bit product cannot wrap. 65536 * 65536 is 4294967296, one above the largest size
    // accepted, and gives null without ending the run.
    unsigned __int128 product = (unsigned __int128)count * size;
    if (product > 0xFFFFFFFFu) {
        x_message("\nWARNING: calloc(cnt, size): cnt * size (%lu * %lu) exceeds 2^32-1, no allocation",
                  (unsigned long)count, (unsigned long)size);
        return nullptr;
    }
    size_t n = static_cast<size_t>(product);
    void *p = x_alloc(n, "calloc");
    std::memset(p, 0, n);
    test_null(p, n);
    return p;
}

// Unlike the standard function, in the recording modes a failure also releases the old block if it
// has a record, so the caller must not use the old pointer after a null result.
void *x_realloc(void *pointer, size_t size)
{
    ++calls_realloc;
    if (xmem_mode == 0)
        return std::realloc(pointer, size ? size : 1);
    XmemRecord *old = nullptr;
    if (!pointer) {
        x_message("\nREMARK: realloc(%08lx, %lu) with NULL pointer (-> malloc)", 0ul, (unsigned long)size);
        ++calls_realloc_null;
    } else {
        old = x_find_record(pointer);
        if (!old)
            x_message("\nWARNING: realloc(%08lx, %lu) with illegal pointer", (unsigned long)(uintptr_t)pointer,
                      (unsigned long)size);
        else if (std::strcmp(old->caller, "alloca") == 0)
            x_message("\nWARNING: realloc(%08lx, %lu) with \"alloca\" pointer", (unsigned long)(uintptr_t)pointer,
                      (unsigned long)size);
    }
    uint64_t old_size = old ? old->size : 0;
    void *p = nullptr;
    // The old size is taken off before the limit test, because the new block replaces the old one:
    // with 100 bytes held, growing a block from 40 to 60 is tested as 120.
    if (held_bytes - old_size + size <= xmem_limit && !(xmem_fail_at && prog_allocs + 1 == xmem_fail_at))
        p = std::realloc(pointer, size ? size : 1);
    if (p) {
        // The old record goes before the new one is entered, as realloc may return the same
        // address and the release would then drop the new record. The block itself already belongs
        // to realloc, hence false.
        if (pointer)
            release(pointer, false);
        x_record(p, size, "realloc");
        // Undoes the count made by x_record, since resizing is not a new allocation. After five
        // allocations the resized block is numbered 6 and the counter returns to 5.
        --prog_allocs;
        if (!pointer)
            ++prog_allocs;   // a realloc of null is an allocation
        return p;
    }
    if (old)
        release(pointer, true);
    return nullptr;
}

void x_free(void *pointer)
{
    ++calls_free;
    x_dealloc(pointer, "free");
}

void x_dealloc(void *pointer, const char *caller)
{
    ++calls_dealloc;
    if (!pointer) {
        x_message("\nWARNING: freeing NULL pointer");
        return;
    }
    if (xmem_mode == 0) {
        std::free(pointer);
        return;
    }
    x_release_record(pointer, caller);
}

// Reports each run of differing bytes: differences at 4, 5 and 6 give offset 4...6, a single one
// at 9 gives offset 9.
void x_compare_shadow(const unsigned char *block, const unsigned char *copy, uint32_t size)
{
    uint32_t i = 0;
    while (i < size) {
        if (block[i] == copy[i]) {
            ++i;
            continue;
        }
        uint32_t start = i;
        while (i < size && block[i] != copy[i])
            ++i;
        x_message(" offset %ld", (long)start);
        if (i - start > 1)
            x_message("...%ld ", (long)(i - 1));
    }
}

void x_print_statistics()
{
    x_message("\n\nmemory statistics");
    x_message("\ntotal: bytes allocated: %lu, allocs: %lu, frees: %lu", (unsigned long)total_bytes,
              (unsigned long)total_allocs, (unsigned long)total_frees);
    x_message("\nfrom program: bytes allocated: %lu/%lu, allocs: %lu, frees: %lu", (unsigned long)held_bytes,
              (unsigned long)peak_bytes, (unsigned long)prog_allocs, (unsigned long)prog_frees);
    x_message("\ntotal function-calls: allocs: %lu, reallocs: %lu (%lu), frees: %lu", (unsigned long)calls_alloc,
              (unsigned long)calls_realloc, (unsigned long)calls_realloc_null, (unsigned long)calls_dealloc);
    x_message("\nmalloc:   %lu\ncalloc:   %lu\nrealloc:  %lu\nfree:     %lu\nnew:      %lu\ndelete:   %lu",
              (unsigned long)calls_malloc, (unsigned long)calls_calloc, (unsigned long)calls_realloc,
              (unsigned long)calls_free, (unsigned long)calls_new, (unsigned long)calls_delete);
    x_message("\nstrdup:   %lu", (unsigned long)calls_strdup);
    x_message("\nmemtrace %u: memory trace %s", (unsigned)xmem_mode,
              xmem_mode == 0 ? "off" : xmem_mode == 1 ? "on" : "on, with alloc buffer copying");
    x_message("\nallocation overhead: %d (front %d, end %d)", 0, 0, 0);
    x_message("\n\n");
}

// Reports the records found and, when free_flag is set, also frees the blocks, their copies and
// the bookkeeping. The counters are reset with either flag.
void x_chkfree(int free_flag)
{
    trace_alloc = trace_free = false;
    trace_alloc_nr = trace_free_nr = 0;
    x_message("\n******** XMEM CLEAN-UP (freeing %sabled) ********", free_flag ? "en" : "dis");
    x_print_statistics();
    uint32_t unfreed = 0;
    uint64_t unfreed_bytes = 0;
    if (table) {
        for (uint32_t b = 0; b < XMEM_BUCKETS; ++b) {
            XmemNode *n = table[b];
            while (n) {
                XmemNode *next = n->next;
                for (uint32_t i = 0; i < n->count; ++i) {
                    XmemRecord &r = n->records[i];
                    // Without a copy the block was never freed. With one it was freed in mode 2
                    // but is still allocated, so its bytes can be compared with those saved then.
                    if (!r.copy) {
                        x_message("\nWARNING: %s unfreed block %08lx, alloc_nr %lu, size %lu (+%lu)",
                                  free_flag ? "freeing" : "", (unsigned long)(uintptr_t)r.pointer,
                                  (unsigned long)r.alloc_nr, (unsigned long)r.size, 0ul);
                        x_message(", allocated with '%s'", r.caller);
                        ++unfreed;
                        unfreed_bytes += r.size;
                    } else {
                        if (xmem_mode == 2 && std::memcmp(r.pointer, r.copy, r.size) != 0) {
                            x_message("\nWARNING: block %08lx changed after freeing", (unsigned long)(uintptr_t)r.pointer);
                            x_compare_shadow(static_cast<unsigned char *>(r.pointer),
                                             static_cast<unsigned char *>(r.copy), r.size);
                        }
                        if (free_flag)
                            std::free(r.copy);
                    }
                    x_free_hook(r.pointer, r.size, r.alloc_nr, 0, "x_chkfree");
                    if (free_flag)
                        std::free(r.pointer);
                }
                n = next;
            }
        }
        // Only after the walk, because the records just read lie in the pool's chunks. The null
        // table makes the next x_record build a new one.
        if (free_flag) {
            std::free(table);
            table = nullptr;
            for (XmemNode *&r : room)
                r = nullptr;
            node_of.clear();
            nodes.clear();
        }
    }
    if (unfreed)
        x_message("\n!!!! %lu unfreed blocks with %lu (+%lu) bytes found !!!!\n", (unsigned long)unfreed,
                  (unsigned long)unfreed_bytes, 0ul);
    reset_counters();
}

void x_free_all()
{
    x_chkfree(1);
}

// In mode 2 this includes blocks already freed, whose records stay until the clean-up.
uint32_t x_live_blocks()
{
    return live_records;
}
uint64_t x_live_bytes()
{
    return held_bytes;
}
uint32_t x_alloc_count()
{
    return prog_allocs;
}
// The bucket must be below XMEM_BUCKETS; it is not checked. Before the first record the answer is
// 0.
uint32_t x_bucket_nodes(uint32_t bucket)
{
    uint32_t k = 0;
    if (table)
        for (XmemNode *n = table[bucket]; n; n = n->next)
            ++k;
    return k;
}
uint32_t x_bucket_of(const void *pointer)
{
    return bucket_of(pointer);
}
