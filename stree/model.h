// The data-type model of the structure-tree engine: type entries and their
// shared definitions, members, users, base and derived classes, definition
// places, the type table and the name table.
//
// Every record is a plain structure allocated zeroed (mem_calloc) and linked
// by pointers. The model lives for one run: model_reset_state() empties it at
// the start, model_free_state() frees it at the end.
#pragma once
#include "core/nametab.h"
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"  // engine_link_names
#include "core/stats.h"   // multiple_defined_count

struct FileRecord;
struct TypeEntry;
struct TypeDefinition;

// Bucket count of both hash tables (hash_name gives 0..1020).
constexpr unsigned MODEL_BUCKETS = 1021;

// Kind bits of a definition (the `kind` word).
enum : uint32_t {
    TYPE_UNRESOLVED = 0x1,
    TYPE_BASIC = 0x2,
    TYPE_ANONYMOUS = 0x4,
    TYPE_STRUCT = 0x8,
    TYPE_UNION = 0x10,
    TYPE_ENUM = 0x20,
    TYPE_CLASS = 0x40,
    TYPE_INTERFACE = 0x80,
    TYPE_TYPEDEF = 0x100,
    TYPE_HAS_BODY = 0x200,
    TYPE_TEMPLATE = 0x2000,
    // Request flag of stree_intern_type: always make a new entry. Never stored.
    TYPE_FORCE_NEW = 0x4000,
    // struct, union, enum, class, interface
    TYPE_TAG_KINDS = 0xF8,
};

// Status bits of an entry (besides the mirrored kind bits).
enum : uint32_t {
    STATUS_MULTIPLE = 0x400,
    STATUS_LINKED = 0x800,
    STATUS_PLACE_SHOWN = 0x1000,
};

// Member access codes.
enum : uint32_t {
    ACCESS_NONE = 0,
    ACCESS_PRIVATE = 1,
    ACCESS_PROTECTED = 2,
    ACCESS_PUBLIC = 4,
};

// Keyword codes of prefix_kind and contained_kind.
enum : uint8_t {
    NAME_KIND_CLASS = 1,
    NAME_KIND_STRUCT = 2,
    NAME_KIND_UNION = 4,
    NAME_KIND_ENUM = 8,
    NAME_KIND_INTERFACE = 16,
};

struct DefinitionPlace {
    DefinitionPlace *next;
    FileRecord *file;
    uint32_t line;
};

struct TypeMember {
    TypeMember *next;
    const char *name;          // interned text (name table)
    TypeEntry *member_type;
    uint32_t line;
    uint32_t group_count;      // working count of the list reports
    uint32_t access;           // ACCESS_*
    uint32_t param_count;
};

struct TypeUserNode {
    TypeUserNode *next;
    TypeEntry *user;
    uint32_t member_count;
};

struct BaseClassNode {
    BaseClassNode *next;
    const char *access;        // interned text: "public", "virtual public", ""
    TypeEntry *base;
};

struct DerivedClassNode {
    DerivedClassNode *next;
    TypeEntry *entry;
};

// Class metrics of a class definition, in the order the metrics pass keeps them.
struct ClassMetrics {
    uint32_t NPubM;            // public methods
    uint32_t NProtM;           // protected methods
    uint32_t NPrivM;           // private methods
    uint32_t NOOperM;          // methods whose name contains "operator "
    uint32_t NProtA;
    uint32_t NPrivA;
    double MFA, MAA, DAM, OAM;
    uint32_t DOI, NOC, NOA, DAC, NOM, CIS, NOI, NOP, NOD;
    double NPM;
    uint32_t NAD, NRA, NPA, CEC;
};

struct TypeDefinition {
    TypeMember *members;       // declaration order
    TypeUserNode *users;       // sorted by the users' names (byte order)
    void *users_index;         // name -> first and last user node of that name
    BaseClassNode *bases;      // declaration order
    DerivedClassNode *derived; // filled by stree_fill_derived_lists
    FileRecord *file;
    uint32_t line;
    uint32_t used_by_count;
    uint32_t calls_from;
    uint32_t elements;
    uint32_t structured_members;
    uint32_t t_lines;
    uint32_t share_count;
    uint32_t xref_number;
    uint32_t kind;
    uint32_t counted;
    uint32_t used;
    uint32_t nesting_level;
    uint32_t inheritance_depth;
    uint32_t base_depth;
    uint32_t id;
    uint32_t abstract;         // pure virtual member functions
    ClassMetrics class_metrics;
};

struct TypeEntry {
    TypeEntry *next;                 // next entry of the bucket chain
    char *name;                      // owned copy
    char *plain_name;                // points into name behind its first blank
    char *plain_name_stripped;       // owned
    char *stripped_name;             // owned, only when stripping changed name
    TypeDefinition *definition;      // never null
    DefinitionPlace *places;         // further definition places
    FileRecord *file;
    uint32_t line;
    uint32_t status;
    uint32_t mcnt;
    uint32_t id;
    uint32_t visited;
    uint8_t typedef_name;
    uint8_t prefix_kind;
    uint8_t contained_kind;
    uint8_t qualifier_name;
    uint8_t pointer_or_pseudo_name;
    uint8_t from_database;           // read back from an analysis database
};

// Tables and counters of the run.
extern TypeEntry *type_table[MODEL_BUCKETS];
extern uint32_t type_entry_count;
// Base-class texts ("access words, blank, base name") of the class head being read.
extern std::vector<std::string> pending_base_names;
extern const char *placeholder_name;   // "<possible error?>"
extern const char *user_defined_dir;   // "user defined name"
// Highest number given to an anonymous type (" NONAME_%u") in this run.
extern uint32_t noname_number;

// Run state: empties both tables and the counters / frees the whole model
// (each shared definition once), the name table and the pending base names.
void model_reset_state();
void model_free_state();

// ---- type table ----
// Prefix form: text begins with "struct " etc.; exact form: text equals the
// keyword. Gives TYPE_STRUCT .. TYPE_INTERFACE, else TYPE_UNRESOLVED.
// Every word of a source is looked at here and few are tag keywords: by the
// first letter, inline.
inline uint32_t stree_classify_keyword(const char *text, bool prefix_form)
{
    if (!text)
        return TYPE_UNRESOLVED;
    const char *word;
    size_t length;
    uint32_t kind;
    switch (text[0]) {
    case 's': word = "struct"; length = 6; kind = TYPE_STRUCT; break;
    case 'u': word = "union"; length = 5; kind = TYPE_UNION; break;
    case 'e': word = "enum"; length = 4; kind = TYPE_ENUM; break;
    case 'c': word = "class"; length = 5; kind = TYPE_CLASS; break;
    case 'i': word = "interface"; length = 9; kind = TYPE_INTERFACE; break;
    default: return TYPE_UNRESOLVED;
    }
    for (size_t i = 1; i < length; i++)
        if (text[i] != word[i])
            return TYPE_UNRESOLVED;
    return text[length] == (prefix_form ? ' ' : '\0') ? kind : TYPE_UNRESOLVED;
}
// Finds or creates the entry of a name; ORs the kind into an existing
// definition. "* *" collapses to "**"; an empty name is placeholder_name.
TypeEntry *stree_intern_type(const char *name, uint32_t kind);
// Creates an entry with a new definition at the tail of its bucket chain.
TypeEntry *stree_new_type(const char *name, uint32_t kind);
// The entry of that exact name in a chain, or null (polls first).
TypeEntry *stree_find_type_in_chain(const char *name, TypeEntry *chain);
// hash_name + stree_find_type_in_chain.
TypeEntry *stree_find_type(const char *name);
// A zeroed entry appended at the tail of the chain *head (or made its head).
TypeEntry *stree_alloc_type_entry(TypeEntry **head);
TypeEntry *stree_intern_type_alias(const char *name, TypeEntry *target);
TypeEntry *stree_new_type_alias(const char *name, TypeEntry *target);
TypeEntry *stree_intern_unqualified(const char *name, uint32_t kind);
TypeEntry *stree_add_plain_name_alias(const char *name, TypeEntry *target, uint32_t kind);
void stree_merge_definition(TypeEntry *entry, TypeEntry *target);
void stree_stamp_definition(TypeDefinition *definition);
// Keeps the look-up of anonymous type names current: an entry made or moved
// to another definition, a definition given another place.
void stree_note_type_entry(TypeEntry *entry);
void stree_note_definition_place(TypeDefinition *definition);
// The smallest n for which "<words> NONAME_<n>" names a type (its first
// entry) defined at the file and line; 0 when there is none.
uint32_t stree_find_anonymous_number(const std::string &words, const FileRecord *file, uint32_t line);
void stree_stamp_entry(TypeEntry *entry);
// The place that stamping uses: the record of the current path text and the
// current line of the current source context (0 when there is none).
FileRecord *stree_current_file();
uint32_t stree_current_line();

// ---- members, users, bases ----
TypeMember *stree_add_member(const char *type_text, const char *member_name, TypeEntry *owner,
                             uint32_t access, uint32_t param_count);
TypeMember *stree_find_or_add_member(const char *type_text, const char *member_name,
                                     TypeEntry *owner, uint32_t access, uint32_t param_count);
void stree_add_type_user(TypeEntry *member_type, TypeEntry *user);
void stree_resolve_base_classes(TypeEntry *owner);
BaseClassNode *stree_add_base_class(TypeEntry *owner, const char *base_name, const char *access);
DerivedClassNode *stree_add_derived_class(TypeEntry *base, TypeEntry *derived);
void stree_fill_derived_lists(TypeEntry **sorted, uint32_t count);

// ---- names and places ----
// The name table (nametab_intern ...) is the core's (core/nametab.h).
void stree_note_redefinition(TypeEntry *entry, const char *display_name);
bool stree_add_definition_place(TypeEntry *entry, FileRecord *file);

// ---- name tests and helpers ----
bool stree_is_qualifier_name(const char *text);
bool stree_is_pointer_or_pseudo_name(const char *text);
bool stree_is_ctor_dtor_name(const char *text);
// Base word of a type name, in a buffer valid until the next call.
const char *stree_base_word(const char *name);
// In place; the stripped text, or null when the length did not change.
char *stree_strip_qualifiers(char *text);
void stree_set_name_kinds(TypeEntry *entry);

// ---- seams ----
// engine_link_names (core/engine.h): for "-D name1=name2" name2 becomes an
// alias of name1.
// The definition of the word at a column of a line text (source view).
// Fills the place ("dir" + "name") and line when found.
TypeEntry *engine_find_definition_at(const char *line_text, unsigned column, std::string &place,
                                     uint32_t &line);
