// Function model of the function-tree engine: the function table with its
// entries and shared records, calls and callers, further definition places,
// the "-calldef=" pairs and the consistency checks of repeated declarations.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/strlist.h"

struct FileRecord;
struct NameEntry;

// Status bits of a record (and of an entry, which collects every flag it was
// entered with).
constexpr uint32_t FUNC_DEFINED = 0x1;
constexpr uint32_t FUNC_CALLED = 0x2;
constexpr uint32_t FUNC_PROTOTYPE = 0x4;
constexpr uint32_t FUNC_POINTER_RESULT = 0x8;
constexpr uint32_t FUNC_MACRO = 0x10;
constexpr uint32_t FUNC_MACRO_ALIAS = 0x20;
constexpr uint32_t ALIAS_MARK = 0x20;
constexpr uint32_t FUNC_ENTRY_MODE_A = 0x80;
constexpr uint32_t FUNC_ENTRY_MODE_B = 0x100;
constexpr uint32_t FUNC_ENTRY_MODES = 0x180;
constexpr uint32_t FUNC_ASSEMBLER = 0x200;
constexpr uint32_t FUNC_CALLED_FROM_ASM = 0x400;
constexpr uint32_t FUNC_MASM_PROCEDURE = 0x800;
constexpr uint32_t FUNC_MULTIPLE = 0x1000;
constexpr uint32_t FUNC_OVERLOADED = 0x2000;
constexpr uint32_t FUNC_STATIC = 0x4000;
constexpr uint32_t FUNC_LIBRARY = 0x8000;
constexpr uint32_t FUNC_FORCE_NEW = 0x80000000u;

struct FunctionEntry;

struct CallNode {
    CallNode *next;
    FunctionEntry *callee;
    uint32_t line;
    uint32_t duplicate_mark;
};

struct CallerNode {
    CallerNode *next;
    FunctionEntry *caller;
    uint32_t calls_from_caller;
};

// A further place where a defined function is defined again.
struct DefinitionPlace {
    DefinitionPlace *next;
    NameEntry *type_text;
    FileRecord *file;
    uint32_t line;
};

struct FunctionRecord {
    const char *return_type;     // interned
    CallNode *calls;
    CallNode *calls_tail;
    CallerNode *callers;
    FileRecord *file;
    uint32_t line;
    uint32_t physical_line;
    uint32_t calls_to_count;
    uint32_t xref_calls_count;
    uint32_t offset;
    uint32_t bytes;
    uint32_t comment_bytes;
    uint32_t lines;
    uint32_t brace_levels;
    uint32_t control_statements;
    uint32_t calls_made;
    uint32_t share_count;
    uint32_t xref_number;
    uint32_t visited;
    uint32_t status;
    uint32_t overload_count;
    uint32_t nesting_level;
    uint32_t unit_mark;
    uint32_t definition_id;
};

struct FunctionEntry {
    FunctionEntry *next;
    char *name;
    FunctionRecord *record;
    DefinitionPlace *places;
    uint32_t status;
    uint32_t definition_count;
    uint32_t entry_id;
    // Where the index of names keeps the entries of its name (set when it
    // is indexed; 0: not yet): the name need not be hashed to find them.
    uint32_t named_key;
};

struct CallDefinition {
    char *caller;
    char *callee;
    CallDefinition *next;
};

constexpr unsigned FUNCTION_BUCKETS = 1021;
extern FunctionEntry *function_table[FUNCTION_BUCKETS];
extern uint32_t function_count;
extern CallDefinition *calldef_list;
extern StringList library_list;
// Grows with every change of the model (entries, records, calls, callers,
// places, unit marks) and with every new unit: equal values before and after
// a step mean the step changed nothing in it.
extern uint64_t ftree_model_changes;

constexpr const char *FTREE_NONAME = "<possible error?>";
constexpr const char *FTREE_ASM_TYPE = "<assembler procedure>";

FunctionEntry *ftree_add_function(const char *name, const char *type_text, uint32_t flags);
FunctionEntry *ftree_new_function(const char *name, const char *type_text, FunctionEntry **chain, uint32_t flags);
FunctionEntry *ftree_alloc_function_entry(FunctionEntry **chain);
// A copy of an entry's name that lives as long as the model.
char *ftree_entry_name(const char *name);
FunctionEntry *ftree_find_function(const char *name, const char *type_text, FunctionEntry *chain, uint32_t mode);
// The same lookup in the name's bucket, hashed by the caller (hash_name).
FunctionEntry *ftree_find_in_bucket(const char *name, const char *type_text, unsigned bucket, uint32_t mode);
// A call of the callee (found by name when null) by the caller at the
// current line. With again (a definition read again), none when the caller
// has that call already.
CallNode *ftree_add_call(const char *callee_name, FunctionEntry *caller, FunctionEntry *callee, bool again = false);
void ftree_add_caller(FunctionEntry *callee, FunctionEntry *caller);
FunctionEntry *ftree_add_macro_alias(const char *target_name, const char *alias_name, uint32_t flags, uint32_t line);
void ftree_share_record(FunctionEntry *old_entry, FunctionEntry *target_entry);
void ftree_bind_static_calls(FunctionEntry *entry);
void ftree_remove_caller(FunctionEntry *callee, FunctionEntry *caller);
bool ftree_called_by_others(FunctionRecord *record, FunctionRecord *except_record);
bool ftree_place_in_current_unit(const char *path);
void ftree_set_record_place(FunctionRecord *record);
FunctionEntry *ftree_add_funcdef(const char *text);
void ftree_add_calldef(const char *text);
void ftree_apply_calldefs();
// Clears the unit mark of every record (before each top-level file).
void ftree_clear_unit_marks();
// Marks the record as declared or called in the unit being read.
void ftree_mark_in_unit(FunctionRecord *record);
// "D", "M", "P", "C", "A", "L" in this order for the bits present.
const char *ftree_status_letters(uint32_t status, char out[8]);
bool ftree_is_constructor_name(const char *name);

// Consistency checks of repeated declarations.
void ftree_add_definition_place(FunctionEntry *entry, const char *type);
bool ftree_new_definition_place(FunctionEntry *entry, FileRecord *file, NameEntry *type);
void ftree_warn_type_mismatch(FunctionEntry *entry, const char *type, uint32_t status);


// What reading a header did to the model besides changing it: the entries
// its declarations and macros found and the entries it marked in the unit;
// the state an entry had before the reading changed its record's type,
// status or place; the entries with a definition met again at their
// record's place.
// While a trace is set, the model notes these in it.
struct ReadingTrace {
    // An entry with what its record was then.
    struct Before {
        FunctionEntry *entry;
        FunctionRecord *record;
        const char *type;
        FileRecord *file;
        uint32_t line;
        uint32_t physical_line;
        uint32_t status;
        uint32_t entry_status;
    };
    static Before state_of(FunctionEntry *e)
    {
        const FunctionRecord *r = e->record;
        return Before{e, e->record, r->return_type, r->file, r->line, r->physical_line, r->status, e->status};
    }
    // An entry found, with the kind of lookup that found it (or
    // FOUND_ADDED).
    struct Found {
        FunctionEntry *entry;
        uint8_t kind;
    };
    std::vector<Found> found;
    std::vector<FunctionEntry *> marked;
    std::vector<Before> before;
    std::vector<FunctionEntry *> placed;   // definitions met again at the record's own place
    std::vector<FunctionRecord *> moved;   // records the reading gave a place
    std::vector<FunctionRecord *> offset_set;   // records the reading gave a definition's offset
    // Declarations with a type met, in order: on a record that holds a
    // macro and no definition, each gives the record its type where the
    // two differ (see ftree_declared_type). A null type stands for
    // declarations of the entry's record that are not known one by one.
    struct Declared {
        FunctionEntry *entry;
        const char *type;   // kept for the run
    };
    std::vector<Declared> declared;
};
extern ReadingTrace *ftree_reading_trace;
// A record that holds a macro and no definition takes the type of each
// declaration met that differs from its own.
inline bool ftree_types_from_declarations(uint32_t status)
{
    return (status & FUNC_MACRO) && !(status & FUNC_DEFINED);
}
// The type of a record that holds a macro and no definition after
// declarations of these types, in order, from the type it has: each one
// that differs from the type it finds (but for inline words) replaces it.
// The type given back is `type` itself or one of `declared`, not interned.
const char *ftree_declared_type(const char *type, const std::vector<const char *> &declared);
// Grow with every unit mark set and with every change of a record's type,
// status or place (ftree_model_changes grows with them).
extern uint64_t ftree_mark_changes;
extern uint64_t ftree_record_updates;
// Marks the entry's record as declared or called in the unit.
void ftree_mark_entry_in_unit(FunctionEntry *entry);
// True the first time a definition at that place is entered for the entry:
// a definition read again (the same header in a later unit, or again inside
// a body) adds its calls only once. (Read where its name stands for another
// entry, it is a definition of that one.)
bool ftree_first_definition_at(const FunctionEntry *entry, const FileRecord *file, uint32_t line);
// True when the file is the unit's top-level file or one it included.
bool ftree_file_in_unit(const FileRecord *file);
// While the readings nested in a header's reading are checked before it is
// taken over: the files the take-over brings into the unit ahead of the one
// checked count as in the unit, as they will be where its reading stands.
void ftree_assume_in_unit(const FileRecord *file);
// Nothing is taken as in the unit any longer.
void ftree_assume_none_in_unit();
// The entries of a name as a handle that counts them later without looking
// the name up again (valid until the model is reset).
struct NamedHandle {
    unsigned bucket;
    const void *named;
};
NamedHandle ftree_named_handle(const char *name);
// The same for an entry of the function table's chains.
NamedHandle ftree_entry_named_handle(const FunctionEntry *entry);
size_t ftree_named_count(NamedHandle handle);
// The entries of the handle's name, in table order, into `entries`.
void ftree_named_entries(NamedHandle handle, std::vector<FunctionEntry *> &entries);
// The kinds of lookup of a name: each chooses among the name's entries by
// whether they are static and in the unit. LOOKUP_ANY: one that the name's
// entries alone do not tell.
constexpr uint8_t LOOKUP_CALLED = 1, LOOKUP_STATIC = 2, LOOKUP_OTHER = 4, LOOKUP_ANY = 8;
constexpr uint8_t LOOKUP_KINDS = LOOKUP_CALLED | LOOKUP_STATIC | LOOKUP_OTHER | LOOKUP_ANY;
// A reading trace's kind, besides those of lookups, of an entry that
// ftree_add_function found or made as a declaration, definition or macro
// (one whose place or type it may set).
constexpr uint8_t FOUND_ADDED = 0x10;
// Besides FOUND_ADDED: made or found as a definition or macro (one whose
// place it sets), not only declared.
constexpr uint8_t FOUND_PLACING = 0x20;
// Besides FOUND_ADDED: made or found as a definition or declaration (one
// whose type it compares with the record's), not only as a macro.
constexpr uint8_t FOUND_TYPED = 0x40;
// True for a type text of a static function ("static ..."). Compared byte
// by byte: a shorter text stops the comparison at its end.
inline bool ftree_is_static_type(const char *type)
{
    static constexpr char word[] = "static ";
    if (!type)
        return false;
    for (int i = 0; i < 7; i++)
        if (type[i] != word[i])
            return false;
    return true;
}
// The entry a lookup of that kind finds among a name's entries (in table
// order) as they stand now.
FunctionEntry *ftree_lookup_pick(const std::vector<FunctionEntry *> &entries, uint8_t kind);

// Run state of the model.
// After the last unit: the index of the calls by callee name only served to
// bind calls to static functions entered after them, and goes.
void ftree_forget_call_index();
void ftree_model_reset_state();
void ftree_model_free_state();
