// Analysis database of the structure tree: six dBASE III tables (names,
// symbols, definitions, elements, files, includes) with the option and source
// lists beside them. Written with "-G", read back with "-g".
#pragma once
#include <cstdint>
#include "core/dbf.h"

struct TypeEntry;
struct NameEntry;
struct FileRecord;
struct IncludeNode;

// The six open tables of one database (null when closed).
struct AnalysisTables {
    DbfTable *names;        // SN
    DbfTable *symbols;      // SS
    DbfTable *definitions;  // SD
    DbfTable *elements;     // SE
    DbfTable *files;        // SF
    DbfTable *includes;     // SI
};
extern AnalysisTables analysis_tables;

// The reader's temporary array: for each SS record number its ID_D.
extern uint32_t *symbol_definition_ids;
// browse_import_active (core/scanner.h): 1 while the browse-information
// import runs.
// Set and cleared only by dbf_set_database_base (and the run reset).
extern uint8_t database_enabled_flag;

// Field lists of the six tables (end with a null name).
extern const DbfFieldSpec db_fields_names[];
extern const DbfFieldSpec db_fields_symbols[];
extern const DbfFieldSpec db_fields_definitions[];
extern const DbfFieldSpec db_fields_elements[];
extern const DbfFieldSpec db_fields_files[];
extern const DbfFieldSpec db_fields_includes[];

// Writes the whole database from the item array (type_entry_count entries).
bool stree_write_database(TypeEntry **items);
// Rebuilds the model from the database named by database_read_base (or
// imports a ".bsc" file). Any failure ends the run (throws RunAbort).
void stree_read_database();

bool db_open_tables(int mode);
// failed: the database could not be made whole (its tables are removed).
bool db_close_tables(bool failed = false);

TypeEntry *stree_find_type_by_id(uint32_t id, int by_entry_id);
NameEntry *db_find_name_by_id(uint32_t id);
FileRecord *db_find_file_by_id(uint32_t number);
void db_write_include_rows(uint32_t file_number, IncludeNode *node);

// The window shell's switch of database output during browse sessions.
void dbf_set_database_base(int on, const char *path);
int dbf_database_enabled();

// Run state of this module: reset at the start of a run, released at its end
// (closes tables an abort left open, frees symbol_definition_ids).
void database_reset_state();
void database_free_state();
