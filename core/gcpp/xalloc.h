// Allocation tracker of the GNU-derived preprocessor. Every block the
// preprocessor takes is recorded, so that the clean-up after a preprocessing
// run (x_free_all) returns whatever the run left behind.
#pragma once
#include <cstddef>
#include <cstdint>

struct XmemRecord {
    uint32_t size;
    uint32_t alloc_nr;
    uint32_t free_nr;
    void *pointer;
    void *copy;
    const char *caller;
};

struct XmemNode {
    XmemNode *next;
    uint32_t count;
    XmemRecord *records;   // 16 records
    // Bookkeeping that keeps the tracker's cost flat: the chain's previous
    // node, and the bucket's list of nodes with free records.
    XmemNode *prev = nullptr;
    XmemNode *room_next = nullptr;
    XmemNode *room_prev = nullptr;
    bool has_room_link = false;
};

enum { XMEM_BUCKETS = 61, XMEM_RECORDS_PER_NODE = 16 };

// 0 off, 1 record and free (default), 2 record and keep copies of freed blocks.
extern int xmem_mode;
// No allocation may make the blocks held exceed this many bytes (1 GiB by
// default; tests lower it).
extern uint64_t xmem_limit;
// Test hook: when non-zero, the allocation whose number equals it fails.
extern uint32_t xmem_fail_at;

void *x_malloc(size_t size);
void *x_calloc(size_t count, size_t size);
void *x_realloc(void *pointer, size_t size);
void x_free(void *pointer);
void *x_alloc(size_t size, const char *caller);
void x_dealloc(void *pointer, const char *caller);
void *x_record(void *pointer, size_t size, const char *caller);
void x_release_record(void *pointer, const char *caller);
XmemRecord *x_find_record(void *pointer);
void test_null(void *pointer, size_t size);
[[noreturn]] void x_bail_out();
void x_set_mode(int mode);
void x_free_all();
void x_chkfree(int free_flag);
void x_print_statistics();
int x_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void x_free_hook(void *pointer, uint32_t size, uint32_t alloc_nr, uint32_t free_nr, const char *caller);
bool x_check_hook(size_t value);
void x_compare_shadow(const unsigned char *block, const unsigned char *copy, uint32_t size);

// Observation for tests: live records, their bytes, the preprocessor's
// allocation count, and the number of nodes in a bucket.
uint32_t x_live_blocks();
uint64_t x_live_bytes();
uint32_t x_alloc_count();
uint32_t x_bucket_nodes(uint32_t bucket);
uint32_t x_bucket_of(const void *pointer);
