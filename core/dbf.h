// dBASE III table layer: creates, opens, checks, reads and writes the tables
// of the analysis database. Only character ('C') and whole-number ('N')
// fields are known.
//
// This layer stands alone in the library kaldbf: it uses core/messages and
// core/poll and nothing else of the core, so that the navigators and the
// query libraries can link it without the engine.
#pragma once
#include <initializer_list>
#include <string>
#include <cstdint>
#include <cstdio>

// The byte behind the last record.
constexpr uint8_t DBF_END_BYTE = 0x0A;

// Open modes of dbf_open_table.
constexpr int DBF_MODE_OPEN = 0;    // open only
constexpr int DBF_MODE_CHECK = 1;   // open and check the structure (readers)
constexpr int DBF_MODE_CREATE = 2;  // create a new empty file, then open it (writers)

#pragma pack(push, 1)
// The 32-byte file header, as written (little endian).
struct DbfHeader {
    uint8_t version;        // 3
    uint8_t year;           // year of creation modulo 100
    uint8_t month;          // 1 to 12
    uint8_t day;            // 1 to 31
    uint32_t record_count;  // records in the table
    uint16_t header_size;   // 32 * fields + 34
    uint16_t record_size;   // 1 + the sum of the field lengths
    uint8_t reserved[20];
};

// The 32-byte field descriptor. In memory bytes 18-19 hold the field's
// position inside the record (the first field has offset 1).
struct DbfFieldDescriptor {
    char name[11];          // cut to 10 characters, padded with 0 bytes
    char type;              // 'C' or 'N'
    uint8_t reserved1[4];
    uint8_t length;         // 1 to 255
    uint8_t decimals;       // 0 throughout the system
    uint16_t offset;        // in memory only; 0 in the file
    uint8_t reserved2[12];
};
#pragma pack(pop)
static_assert(sizeof(DbfHeader) == 32, "dBASE header is 32 bytes");
static_assert(sizeof(DbfFieldDescriptor) == 32, "dBASE field descriptor is 32 bytes");

// One entry of the field lists with which writers create tables and readers
// check them; a list ends with an entry whose name is null.
struct DbfFieldSpec {
    const char *name;
    char type;
    uint8_t length;
    uint8_t decimals;
};

// One open table.
struct DbfTable {
    char *path;
    FILE *stream;
    DbfHeader header;
    uint32_t field_count;
    uint32_t position_valid;
    uint32_t field_buffer_size;
    uint32_t file_record_count;
    uint32_t current_record;
    DbfFieldDescriptor *fields;
    uint8_t *record_buffer;
    char *field_buffer;
    // 1 while appended records are not yet counted in the file's header and
    // not followed by the end byte; every other access of the table (and its
    // close) writes both first.
    uint32_t header_pending;
};

// The base name that dbf_table_path builds table paths from (owned copy, or
// null), and the base given with "-g".
extern char *database_base;
extern char *database_read_base;

bool dbf_create(const char *path, const DbfFieldSpec *fields);
// read_only: the readers that never write (the navigators) open "rb", so a
// database they may not write can still be read.
DbfTable *dbf_open(const char *path, bool read_only = false);
bool dbf_close(DbfTable *table);
// Closes the tables of one database (each pointer null afterwards). A
// database is left whole or not at all: when it `failed` (a table could not
// be made) or the writing of one of its tables failed, the tables this run
// made are removed, the failed ones named. False on any failure.
bool dbf_close_database(std::initializer_list<DbfTable **> tables, bool failed);
bool dbf_check_structure(DbfTable *table, const DbfFieldSpec *fields);
bool dbf_read_record(DbfTable *table, void *buffer, uint32_t record);
bool dbf_append_record(DbfTable *table, void *buffer);
bool dbf_write_record(DbfTable *table, void *buffer, uint32_t record);
// Writes a header and end byte that appends left pending; false on a failed
// seek or a short write.
bool dbf_flush_header(DbfTable *table);

// The value of the field operations is one machine word: a text pointer for
// a 'C' field, a signed 32-bit number for an 'N' field.
bool dbf_put_field(DbfTable *table, const char *name, intptr_t value);
bool dbf_update_field(DbfTable *table, uint32_t record, const char *name, intptr_t value);
bool dbf_get_field(DbfTable *table, const char *name, void *output, uint32_t size);

// Convenience forms of dbf_put_field.
inline bool dbf_put_text(DbfTable *table, const char *name, const char *text)
{
    return dbf_put_field(table, name, reinterpret_cast<intptr_t>(text));
}
inline bool dbf_put_number(DbfTable *table, const char *name, int32_t value)
{
    return dbf_put_field(table, name, static_cast<intptr_t>(value));
}

DbfTable *dbf_open_table(const DbfFieldSpec *fields, const char *default_name,
                         const char *suffix, int mode);
// The path of a table: the base's directory and name part (at most 6
// characters of it) followed by the suffix, else the default name. The path
// itself is never cut.
std::string dbf_table_path(const char *default_name, const char *suffix);

bool dbf_source_changed(const char *directory, const char *name, uint32_t stored_key,
                        uint32_t stored_size);
void dbf_touch_source_info(DbfTable *table, uint32_t record, const char *directory,
                           const char *name, uint32_t *out_key, uint32_t *out_size);

// Writes the run's option list and file argument list next to the database.
// (It needs the run's option lists, so it lives in kalcore: core/db_arglists.cpp.)
void dbf_write_argument_lists(const char *option_default, const char *option_suffix,
                              const char *source_default, const char *source_suffix);

// --- Numeric field widening -------------------------------------------------
// A number that does not fit its numeric field is never cut to its leading
// digits: dbf_put_field widens that field of the table to the width of the
// value (dbf_widen_field rewrites the file with the wider field, records kept),
// so the table stays a valid dBASE III table. A table whose values fit keeps
// the field lengths of its field list. dbf_check_structure accepts a numeric
// field that is wider than its field list says.
bool dbf_widen_field(DbfTable *table, uint32_t field_index, uint8_t new_length);

// The time key of a broken-down time (not a count of seconds); year in full
// (1999). The table layer defines it, since FTIME stores it and the layer
// needs nothing else of the core; the engines' utilities use the same one.
uint32_t make_time_key(uint32_t sec, uint32_t min, uint32_t hour, uint32_t yday, uint32_t year);

// Opens an existing file for reading and writing: the exact name first, then a
// name in the same directory that differs only in letter case.
FILE *dbf_fopen_any_case(const char *path, const char *mode, char **found_path);
